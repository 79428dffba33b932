/*
 * Translates filter strings of the form "label|patterns|label|patterns" into Qt's name filters,
 * and completes file names with an extension. Each pair gives one list entry, so an entry's index
 * in the Qt list is also its pair number in the original string.
 */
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
        // "Images|*.png;*.bmp" becomes "Images (*.png *.bmp)"; a label already ending in that
        // exact text is left alone.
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
    // The search starts after the last slash, so "/a.b/shot" still gets an extension, while
    // "shot." and ".shot" keep their names.
    if (extension.empty() || fileName.find('.', nameStart) != std::string::npos)
        return fileName;
    return fileName + "." + extension;
}

std::string extensionForFilter(std::string_view filter, std::size_t selected, const std::string& defaultExtension)
{
    const QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split(u'|');
    const qsizetype at = qsizetype(selected) * 2 + 1;
    // The first test keeps a huge index from overflowing the doubling; index 1 reads part 3.
    if (selected > std::size_t(parts.size()) || at >= parts.size())
        return defaultExtension;
    const QString pattern = parts[at].section(u';', 0, 0).trimmed();
    if (!pattern.startsWith(QStringLiteral("*.")))
        return defaultExtension;
    const QString extension = pattern.mid(2);
    if (extension.isEmpty() || extension.contains(u'*') || extension.contains(u'?'))
        return defaultExtension;
    // When only the case differs, the caller's spelling wins.
    if (extension.compare(QString::fromStdString(defaultExtension), Qt::CaseInsensitive) == 0)
        return defaultExtension;
    return extension.toStdString();
}

}  // namespace vexil::app
