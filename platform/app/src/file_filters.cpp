#include <vexil/app/file_filters.h>

namespace vexil::app {

QStringList qtNameFilters(std::string_view filter)
{
    const QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split(u'|');
    QStringList result;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString entry = parts[i];
        // Qt reads the patterns from the last parentheses and separates them by spaces.
        QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString();
        patterns.replace(u';', u' ');
        const QString shown = u'(' + patterns + u')';
        if (!patterns.isEmpty() && !entry.endsWith(shown))
            entry += u' ' + shown;
        result << entry;
    }
    return result;
}

std::string withDefaultExtension(const std::string& fileName, const std::string& extension)
{
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (extension.empty() || fileName.find('.', nameStart) != std::string::npos)
        return fileName;
    return fileName + "." + extension;
}

}  // namespace vexil::app
