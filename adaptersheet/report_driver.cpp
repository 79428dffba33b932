#include "report_driver.h"
#include "report_writer.h"

#include "line_file.h"

#include <ostream>
#include <string>

namespace vexil::adaptersheet {
namespace {

constexpr std::string_view banner = "AdapterSheet 1.0\n\n";
constexpr std::string_view createdMessage = "DeviceCaps.html has been created.\n\n";
constexpr std::string_view noDirect3DMessage =
    "Error creating Direct3D8 object. You need to have DirectX 8 installed!\n\n";
constexpr std::string_view identifierMessage = "Error retrieving adapter identifier form D3DADAPTER_IDENTIFIER8\n\n";
constexpr std::string_view capsMessage = "Error retrieving caps form D3DCAPS8 using D3DDEVTYPE_HAL\n\n";
constexpr std::string_view reportNotWrittenMessage = "Error writing DeviceCaps.html\n\n";
constexpr std::string_view deletionFailedLine = "Error deleting DeviceCaps.html";

// The SDK release the tool was built against.
constexpr UINT sdkVersion = 120;

std::string withCrLf(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 4);
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

}  // namespace

ReportDriver::ReportDriver(std::ostream& console, d3d::Direct3DApi& direct3d) : console_(console), direct3d_(direct3d)
{
}

int ReportDriver::run()
{
    say(banner);

    direct3D_ = d3d::ComPtr<IDirect3D8>::adopt(direct3d_.Direct3DCreate8(sdkVersion));
    if (!direct3D_)
        return ReportFailure(noDirect3DMessage, exitNoDirect3D);

    const UINT adapterCount = direct3D_->GetAdapterCount();

    // A report that cannot be created or grown is a failure, never announced as created.
    switch (StartReport()) {
    case ReportStart::started:
        break;
    case ReportStart::notOpened:
        // What is there (an earlier run's read-only report, say) is not this run's partial report.
        keepReport_ = true;
        return ReportFailure(reportNotWrittenMessage, exitReportNotWritten);
    case ReportStart::notWritten:
        return ReportFailure(reportNotWrittenMessage, exitReportNotWritten);
    }

    for (UINT adapter = 0; adapter < adapterCount; ++adapter) {
        identifier_ = {};
        // Flags 0: the WHQL level is wanted. Success codes other than D3D_OK count as failures too.
        if (direct3D_->GetAdapterIdentifier(adapter, 0, &identifier_) != D3D_OK)
            return ReportFailure(identifierMessage, exitIdentifierFailed);
        caps_ = {};
        if (direct3D_->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &caps_) != D3D_OK)
            return ReportFailure(capsMessage, exitCapsFailed);
        if (!WriteAdapterTables(identifier_, caps_))
            return ReportFailure(reportNotWrittenMessage, exitReportNotWritten);
    }

    if (!FinishReport())
        return ReportFailure(reportNotWrittenMessage, exitReportNotWritten);

    say(createdMessage);
    ReleaseDirect3D();
    return exitReportWritten;
}

int ReportDriver::ReportFailure(std::string_view message, int code)
{
    say(message);
    // When the report could not be written the disk may be full of it: it goes first, so that
    // the message fits into "error.txt".
    const bool reportFirst = code == exitReportNotWritten;
    bool deleted = reportFirst && deleteReport();
    // An error file that cannot be written must not stop the rest of the clean-up.
    (void)writeFile(errorFileName, withCrLf(message), WriteMode::Replace);
    if (!reportFirst)
        deleted = deleteReport();
    if (!deleted)
        (void)writeFile(errorFileName, deletionFailedLine, WriteMode::Append);
    ReleaseDirect3D();
    return code;
}

bool ReportDriver::deleteReport()
{
    // A report this run never opened is left alone, and counts as not deleted.
    return !keepReport_ && deleteFile(reportFileName);
}

void ReportDriver::say(std::string_view text)
{
    // Each message reaches the terminal or pipe as it is printed. A console that cannot be written
    // to (a closed pipe, a full disk) is no failure of the run: the next message is tried anew.
    console_.clear();
    console_ << text << std::flush;
}

void ReportDriver::ReleaseDirect3D()
{
    direct3D_.reset();
}

int runAdapterSheet(std::ostream& console, d3d::Direct3DApi& direct3d)
{
    ReportDriver driver(console, direct3d);
    return driver.run();
}

}  // namespace vexil::adaptersheet
