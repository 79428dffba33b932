#pragma once

#include <QStringList>

#include <string>
#include <string_view>

namespace vexil::app {

// A file dialog filter in the form files' syntax, "description|patterns" pairs joined by '|' with
// patterns separated by ';', as Qt name filters: "description (patterns)", one per pair. A
// description that already ends with its patterns in parentheses is taken as it is.
QStringList qtNameFilters(std::string_view filter);

// What a file-save dialog returns for a name typed without an extension: `fileName` with
// ".extension" appended when its last path element has no dot and an extension is given.
std::string withDefaultExtension(const std::string& fileName, const std::string& extension);

// The extension a save dialog adds to a name typed without one, so that the file type the user
// chose decides: that of the selected filter entry (0 is the first), when its first pattern is
// "*.extension"; spelled as `defaultExtension` where the two agree but for case, and
// `defaultExtension` itself where the entry names no single extension.
std::string extensionForFilter(std::string_view filter, std::size_t selected, const std::string& defaultExtension);

}  // namespace vexil::app
