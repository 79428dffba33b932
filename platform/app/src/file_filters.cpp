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

}  // namespace vexil::app
