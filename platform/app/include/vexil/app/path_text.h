#pragma once

// File names as the system holds them: bytes, mostly UTF-8. Qt's own conversion
// (QFile::decodeName) turns each byte that is not UTF-8 into U+FFFD, and the name is lost. These
// keep every such byte as a lone surrogate U+DC80 to U+DCFF, so a name comes back byte for byte
// and can be written and reported as it was given. Valid UTF-8 converts as QFile does.

#include <QString>

#include <string>
#include <string_view>

namespace vexil::app {

QString decodePath(std::string_view bytes);
std::string encodePath(const QString& text);

}  // namespace vexil::app
