#pragma once

// The caps report "DeviceCaps.html": an HTML document with an identity table and a capability
// table per adapter, written line by line into the current directory (or the file named).
//
// The writer keeps no file open and no state between lines: each line is appended by opening the
// file, writing the line and CR LF, and closing it again, so the file on disk is always a whole
// prefix of the document. A call returns false at the first line that could not be written and
// writes nothing after it; the caller decides what a lost report means.

#include "report_fields.h"

#include <vexil/d3d/caps.h>

#include <span>
#include <string>
#include <string_view>

namespace vexil::adaptersheet {

inline constexpr char reportFileName[] = "DeviceCaps.html";

enum class ReportStart {
    started,     // the head is written
    notOpened,   // the file could not be opened for writing: whatever is there was left as it was
    notWritten,  // the file was created or emptied, but the head did not reach it all
};

// Creates the report, or empties an old one, and writes the document's head. An existing report
// that is read-only (no write bit, for root too) is not opened.
[[nodiscard]] ReportStart StartReport(const char* file = reportFileName);

// Appends the identity table and the capability table of one adapter.
[[nodiscard]] bool WriteAdapterTables(const D3DADAPTER_IDENTIFIER8& identifier, const D3DCAPS8& caps,
                                      const char* file = reportFileName);

// Appends the footer and closes the document.
[[nodiscard]] bool FinishReport(const char* file = reportFileName);

// Appends `text` and CR LF as one line. The report must already exist.
[[nodiscard]] bool AppendReportLine(std::string_view text, const char* file = reportFileName);

// The whole document for these adapters, as the file would hold it.
std::string reportDocument(std::span<const AdapterRecord> adapters);

// The footer line, linking to `homePage` and showing it without its scheme and final file name.
std::string footerLine(std::string_view homePage);

}  // namespace vexil::adaptersheet
