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

}  // namespace vexil::app
