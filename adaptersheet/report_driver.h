#pragma once

// AdapterSheet's run: it asks Direct3D for every adapter's identity and HAL capabilities and has
// the report writer put them into "DeviceCaps.html". On a failure it says so on the console and
// in "error.txt", removes the report and ends with a negative exit code.

#include "report_writer.h"

#include <vexil/d3d/d3d8.h>
#include <vexil/d3d/direct3d_api.h>

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexil::adaptersheet {

inline constexpr char errorFileName[] = "error.txt";

enum ExitCode : int {
    exitReportWritten = 0,
    exitNoDirect3D = -1,
    exitCapsFailed = -2,
    exitIdentifierFailed = -3,
    exitReportNotWritten = -4,
};

// Where the report goes and in which form.
// Writes the records as one document in another form than the report's HTML.
using DocumentWriter = std::string (*)(std::span<const AdapterRecord> adapters);

struct ReportRequest {
    std::string output = reportFileName;  // a file, or "-" for standard output
    // The JSON document's writer (reportJson, report_json.h) when JSON is asked for; the command
    // line sets it, so that the driver's tests can hand in another.
    DocumentWriter json = nullptr;
    // The user named the file (--output): the document is written whole and renamed over the old
    // file, so a run that fails leaves that as it was. The report's own file is written line by
    // line, and a failed run deletes it.
    bool chosenOutput = false;
};

class ReportDriver {
public:
    // Console texts go to `console`; files land in the current directory, or as `request` says,
    // with the error file beside the report. Direct3D is asked through `direct3d`, which must
    // outlive the driver.
    ReportDriver(std::ostream& console, d3d::Direct3DApi& direct3d, ReportRequest request = {},
                 std::ostream* standardOutput = nullptr);
    ReportDriver(const ReportDriver&) = delete;
    ReportDriver& operator=(const ReportDriver&) = delete;

    // One whole run; returns the exit code.
    int run();

    // The single failure routine: console, "error.txt", report deleted, Direct3D released.
    // Returns `code`.
    int ReportFailure(std::string_view message, int code);

    // Releases the Direct3D object if one is held; safe to call again.
    void ReleaseDirect3D();

private:
    // The HTML report, written line by line into its file.
    int runIntoFile();
    // The records first, then the whole document at once: JSON, or either form on standard output.
    int runWhole();
    void say(std::string_view text);
    // Deletes this run's report; false when that failed or the file there is not this run's.
    bool deleteReport();

    std::ostream& console_;
    d3d::Direct3DApi& direct3d_;
    ReportRequest request_;
    std::ostream* standardOutput_;
    std::string errorFile_;  // beside the report
    bool keepReport_ = false;
    bool nothingWritten_ = false;  // a whole-document run before its write
    vexil::d3d::ComPtr<IDirect3D8> direct3D_;
    D3DADAPTER_IDENTIFIER8 identifier_{};
    D3DCAPS8 caps_{};
};

// The program: one run, reading nothing but what Direct3D reports.
int runAdapterSheet(std::ostream& console, d3d::Direct3DApi& direct3d, const ReportRequest& request = {},
                    std::ostream* standardOutput = nullptr);

}  // namespace vexil::adaptersheet
