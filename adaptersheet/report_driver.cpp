#include "report_driver.h"
#include "report_writer.h"

#include "line_file.h"

#include <ostream>
#include <string>

namespace vexil::adaptersheet {
namespace {

constexpr std::string_view banner = "AdapterSheet 1.0\n\n";
constexpr std::string_view noDirect3DMessage =
    "Error creating Direct3D8 object. You need to have DirectX 8 installed!\n\n";
constexpr std::string_view identifierMessage = "Error retrieving adapter identifier form D3DADAPTER_IDENTIFIER8\n\n";
constexpr std::string_view capsMessage = "Error retrieving caps form D3DCAPS8 using D3DDEVTYPE_HAL\n\n";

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

bool toStandardOutput(const ReportRequest& request)
{
    return request.output == "-";
}

// "error.txt" in the report's folder: the name up to its last separator (on Windows also a
// backslash, or the colon of "C:caps.html"). Kept to the bytes, as a path's narrow form on Windows
// depends on the code page.
std::string errorFileBeside(const std::string& report)
{
#ifdef _WIN32
    const std::size_t end = report.find_last_of("/\\:");
#else
    const std::size_t end = report.rfind('/');
#endif
    return end == std::string::npos ? std::string(errorFileName) : report.substr(0, end + 1) + errorFileName;
}

}  // namespace

ReportDriver::ReportDriver(std::ostream& console, d3d::Direct3DApi& direct3d, ReportRequest request,
                           std::ostream* standardOutput)
    : console_(console),
      direct3d_(direct3d),
      request_(std::move(request)),
      standardOutput_(standardOutput),
      errorFile_(errorFileBeside(request_.output))
{
}

int ReportDriver::run()
{
    say(banner);

    // A document written whole puts nothing into its file before the write: a failure before
    // that, Direct3D's own included, leaves an earlier file of that name alone.
    const bool whole = request_.json || request_.chosenOutput || toStandardOutput(request_);
    nothingWritten_ = whole;
    direct3D_ = d3d::ComPtr<IDirect3D8>::adopt(direct3d_.Direct3DCreate8(sdkVersion));
    if (!direct3D_)
        return ReportFailure(noDirect3DMessage, exitNoDirect3D);
    return whole ? runWhole() : runIntoFile();
}

int ReportDriver::runIntoFile()
{
    const char* file = request_.output.c_str();
    const std::string notWritten = "Error writing " + request_.output + "\n\n";

    const UINT adapterCount = direct3D_->GetAdapterCount();

    // A report that cannot be created or grown is a failure, never announced as created.
    switch (StartReport(file)) {
    case ReportStart::started:
        break;
    case ReportStart::notOpened:
        // What is there (an earlier run's read-only report, say) is not this run's partial report.
        keepReport_ = true;
        return ReportFailure(notWritten, exitReportNotWritten);
    case ReportStart::notWritten:
        return ReportFailure(notWritten, exitReportNotWritten);
    }

    for (UINT adapter = 0; adapter < adapterCount; ++adapter) {
        identifier_ = {};
        // Flags 0: the WHQL level is wanted. Success codes other than D3D_OK count as failures too.
        if (direct3D_->GetAdapterIdentifier(adapter, 0, &identifier_) != D3D_OK)
            return ReportFailure(identifierMessage, exitIdentifierFailed);
        caps_ = {};
        if (direct3D_->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &caps_) != D3D_OK)
            return ReportFailure(capsMessage, exitCapsFailed);
        if (!WriteAdapterTables(identifier_, caps_, file))
            return ReportFailure(notWritten, exitReportNotWritten);
    }

    if (!FinishReport(file))
        return ReportFailure(notWritten, exitReportNotWritten);

    say(request_.output + " has been created.\n\n");
    ReleaseDirect3D();
    return exitReportWritten;
}

int ReportDriver::runWhole()
{
    std::vector<AdapterRecord> adapters(direct3D_->GetAdapterCount());
    for (UINT adapter = 0; adapter < adapters.size(); ++adapter) {
        if (direct3D_->GetAdapterIdentifier(adapter, 0, &adapters[adapter].identifier) != D3D_OK)
            return ReportFailure(identifierMessage, exitIdentifierFailed);
        if (direct3D_->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &adapters[adapter].caps) != D3D_OK)
            return ReportFailure(capsMessage, exitCapsFailed);
    }
    const std::string document = request_.json ? request_.json(adapters) : reportDocument(adapters);
    const std::string notWritten =
        "Error writing " + (toStandardOutput(request_) ? std::string("to standard output") : request_.output) + "\n\n";
    if (toStandardOutput(request_)) {
        std::ostream& out = *standardOutput_;
        out << document << std::flush;
        if (!out)
            return ReportFailure(notWritten, exitReportNotWritten);
        ReleaseDirect3D();
        return exitReportWritten;
    }
    // Nothing but a whole document replaces the old file: a write that fails leaves that alone.
    if (writeFile(request_.output.c_str(), document, WriteMode::ReplaceWhole) != WriteResult::written)
        return ReportFailure(notWritten, exitReportNotWritten);
    say(request_.output + " has been created.\n\n");
    ReleaseDirect3D();
    return exitReportWritten;
}

int ReportDriver::ReportFailure(std::string_view message, int code)
{
    say(message);
    // Standard output has no folder to put an error file in: the console has said it all.
    if (toStandardOutput(request_)) {
        ReleaseDirect3D();
        return code;
    }
    // When the report could not be written the disk may be full of it: it goes first, so that
    // the message fits into "error.txt".
    const bool reportFirst = code == exitReportNotWritten;
    bool deleted = reportFirst && deleteReport();
    // An error file that cannot be written must not stop the rest of the clean-up.
    (void)writeFile(errorFile_.c_str(), withCrLf(message), WriteMode::Replace);
    if (!reportFirst)
        deleted = deleteReport();
    if (!deleted && !nothingWritten_)
        (void)writeFile(errorFile_.c_str(), "Error deleting " + request_.output, WriteMode::Append);
    ReleaseDirect3D();
    return code;
}

bool ReportDriver::deleteReport()
{
    // A report this run never opened is left alone, and counts as not deleted.
    return !keepReport_ && !nothingWritten_ && deleteFile(request_.output.c_str());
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

int runAdapterSheet(std::ostream& console, d3d::Direct3DApi& direct3d, const ReportRequest& request,
                    std::ostream* standardOutput)
{
    ReportDriver driver(console, direct3d, request, standardOutput);
    return driver.run();
}

}  // namespace vexil::adaptersheet
