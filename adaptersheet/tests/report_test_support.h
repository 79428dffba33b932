#pragma once

// Shared by the writer and driver tests: a fresh working folder per test, a fake Direct3D handed
// to the run, and a reader that splits the report into its rows.

#include <vexil/d3d/d3d8.h>
#include <vexil/d3d/direct3d_api.h>
#include <vexil/testing/fake_direct3d.h>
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

using vexil::testing::fake::sampleCaps;
using vexil::testing::fake::sampleIdentifier;

// What the fake Direct3D object reports and where it fails.
using FakeAdapters = vexil::testing::fake::Adapters;

// The shared fake Direct3D set up with `adapters`; without them it makes no object at all.
// Hand api() to the run.
class FakeDirect3D {
public:
    explicit FakeDirect3D(std::optional<FakeAdapters> adapters);
    FakeDirect3D(const FakeDirect3D&) = delete;
    FakeDirect3D& operator=(const FakeDirect3D&) = delete;

    d3d::Direct3DApi& api() { return api_; }
    int created() const { return world_.created; }
    UINT askedSdk() const { return world_.askedSdk; }

private:
    vexil::testing::fake::World world_;
    vexil::testing::fake::Direct3DApi api_{world_};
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
