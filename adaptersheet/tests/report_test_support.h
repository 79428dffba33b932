#pragma once

// Shared by the writer and driver tests: a fresh working folder per test, a fake Direct3D object
// put in place through the factory seam, and a reader that splits the report into its rows.

#include <vexil/d3d/d3d8.h>
#include <vexil/d3d/factory.h>
#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexil::adaptersheet::testing {

// Runs each test in a new empty folder, goes back afterwards and checks that every Direct3D
// object created during the test was released.
class ReportFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::filesystem::path& folder() const { return folder_.path(); }

private:
    std::filesystem::path original_;
    vexil::testing::TempDir folder_;
    long liveBefore_ = 0;
};

// The report's lines without their CR LF; flags a line end other than CR LF and blank lines.
std::vector<std::string> reportLines();

struct Row {
    std::string name;
    std::string cell;
};
struct Section {
    std::string name;
    std::vector<Row> rows;
};
struct ParsedReport {
    std::vector<Row> values;        // value rows outside any flag section, in order
    std::vector<Section> sections;  // flag sections, in order
};
ParsedReport parseReport(const std::vector<std::string>& lines);
// The value cell of the first value row called `name`; empty when there is none.
std::string valueCell(const ParsedReport& report, const std::string& name);

D3DADAPTER_IDENTIFIER8 sampleIdentifier(UINT ordinal = 0);
D3DCAPS8 sampleCaps(UINT ordinal = 0);

// What the fake Direct3D object reports and where it fails.
struct FakeAdapters {
    UINT count = 1;
    std::optional<UINT> identifierFailsAt;
    HRESULT identifierResult = E_FAIL;
    std::optional<UINT> capsFailsAt;
    HRESULT capsResult = E_FAIL;
    std::function<void(UINT ordinal)> beforeCaps;  // runs at each caps query
};

// Puts a factory in place for the test's lifetime: it hands out a fake with `adapters`,
// or no object at all.
class ScopedFakeDirect3D {
public:
    explicit ScopedFakeDirect3D(std::optional<FakeAdapters> adapters);
    ~ScopedFakeDirect3D();
    ScopedFakeDirect3D(const ScopedFakeDirect3D&) = delete;
    ScopedFakeDirect3D& operator=(const ScopedFakeDirect3D&) = delete;

    int created() const { return created_; }
    UINT askedSdk() const { return askedSdk_; }

private:
    d3d::Direct3DFactory previous_;
    int created_ = 0;
    UINT askedSdk_ = 0;
};

// What the program prints, as the driver tests expect it on the console.
inline const std::string banner = "AdapterSheet 1.0\n\n";
inline const std::string created = "DeviceCaps.html has been created.\n\n";
inline const std::string noObject = "Error creating Direct3D8 object. You need to have DirectX 8 installed!\n\n";
inline const std::string noIdentifier = "Error retrieving adapter identifier form D3DADAPTER_IDENTIFIER8\n\n";
inline const std::string noCaps = "Error retrieving caps form D3DCAPS8 using D3DDEVTYPE_HAL\n\n";
inline const std::string notWritten = "Error writing DeviceCaps.html\n\n";
inline const std::string deletionFailed = "Error deleting DeviceCaps.html";

}  // namespace vexil::adaptersheet::testing
