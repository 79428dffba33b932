#include "report_test_support.h"

#include "report_writer.h"

#include <cstring>
#include <sstream>

namespace vexil::adaptersheet::testing {

void ReportFolderTest::SetUp()
{
    original_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    liveBefore_ = d3d::Unknown::liveObjects();
}

void ReportFolderTest::TearDown()
{
    std::filesystem::current_path(original_);
    EXPECT_EQ(d3d::Unknown::liveObjects(), liveBefore_) << "a Direct3D object was not released";
}

std::vector<std::string> reportLines()
{
    const std::string text = vexil::testing::readFile(reportFileName);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the report ends without CR LF after: " << text.substr(start);
            break;
        }
        std::string line = text.substr(start, end - start);
        if (line.find_first_of("\r\n") != std::string::npos)
            ADD_FAILURE() << "a bare CR or LF in line " << lines.size() + 1;
        if (line.empty())
            ADD_FAILURE() << "blank line " << lines.size() + 1;
        lines.push_back(std::move(line));
        start = end + 2;
    }
    return lines;
}

ParsedReport parseReport(const std::vector<std::string>& lines)
{
    const std::string sectionStart = "<th colspan=2><div align=\"left\">";
    ParsedReport report;
    Section* section = nullptr;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] ==
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\" bgcolor=\"#EEEEEE\" "
            "bordercolor=\"#B4B4B4\" bordercolorlight=\"#D8D8D8\" bordercolordark=\"#8A8A8A\">") {
            section = nullptr;
        } else if (lines[i] == "<tr bgcolor=\"#DDDDDD\">" && lines[i + 1].starts_with(sectionStart)) {
            const std::string& title = lines[i + 1];
            const std::string sectionEnd = "</div></th>";
            EXPECT_TRUE(title.ends_with(sectionEnd)) << title;
            report.sections.push_back(
                {title.substr(sectionStart.size(), title.size() - sectionStart.size() - sectionEnd.size()), {}});
            section = &report.sections.back();
        } else if (lines[i] == "<tr>" && i + 3 < lines.size()) {
            const std::string& nameCell = lines[i + 1];
            EXPECT_TRUE(nameCell.starts_with("<td>") && nameCell.ends_with("</td>")) << nameCell;
            EXPECT_EQ(lines[i + 3], "</tr>");
            Row row{nameCell.substr(4, nameCell.size() - 9), lines[i + 2]};
            (section ? section->rows : report.values).push_back(std::move(row));
            i += 3;
        }
    }
    return report;
}

std::string valueCell(const ParsedReport& report, const std::string& name)
{
    for (const Row& row : report.values)
        if (row.name == name)
            return row.cell;
    return {};
}

D3DADAPTER_IDENTIFIER8 sampleIdentifier(UINT ordinal)
{
    D3DADAPTER_IDENTIFIER8 id{};
    std::strcpy(id.Driver, "fake.dll");
    std::strcpy(id.Description, ("Fake adapter " + std::to_string(ordinal)).c_str());
    id.VendorId = 0x1234;
    return id;
}

D3DCAPS8 sampleCaps(UINT ordinal)
{
    D3DCAPS8 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = ordinal;
    caps.MaxTextureWidth = 2048;
    return caps;
}

namespace {

class FakeDirect3D final : public IDirect3D8 {
public:
    explicit FakeDirect3D(FakeAdapters adapters) : adapters_(std::move(adapters)) {}

    UINT GetAdapterCount() override { return adapters_.count; }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        EXPECT_EQ(flags, 0u) << "the WHQL level must be asked for";
        if (adapter == adapters_.identifierFailsAt)
            return adapters_.identifierResult;
        if (adapter >= adapters_.count)
            return D3DERR_INVALIDCALL;
        *identifier = sampleIdentifier(adapter);
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) override { return D3DERR_NOTAVAILABLE; }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override
    {
        EXPECT_EQ(type, D3DDEVTYPE_HAL);
        if (adapters_.beforeCaps)
            adapters_.beforeCaps(adapter);
        if (adapter == adapters_.capsFailsAt)
            return adapters_.capsResult;
        if (adapter >= adapters_.count)
            return D3DERR_INVALIDCALL;
        *caps = sampleCaps(adapter);
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice8**) override
    {
        return D3DERR_NOTAVAILABLE;
    }

private:
    FakeAdapters adapters_;
};

}  // namespace

ScopedFakeDirect3D::ScopedFakeDirect3D(std::optional<FakeAdapters> adapters)
{
    previous_ = d3d::setDirect3DFactory([this, adapters](UINT sdk) -> IDirect3D8* {
        askedSdk_ = sdk;
        if (!adapters)
            return nullptr;
        ++created_;
        return new FakeDirect3D(*adapters);
    });
}

ScopedFakeDirect3D::~ScopedFakeDirect3D()
{
    d3d::setDirect3DFactory(previous_);
}

}  // namespace vexil::adaptersheet::testing
