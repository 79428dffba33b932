#include "dialogs.h"

namespace vexil::glowsmith {

std::string withDefaultExtension(const std::string& fileName, const std::string& extension)
{
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (extension.empty() || fileName.find('.', nameStart) != std::string::npos)
        return fileName;
    return fileName + "." + extension;
}

std::string qtNameFilters(const std::string& filter)
{
    std::string result;
    std::size_t at = 0;
    while (at < filter.size()) {
        std::size_t bar = filter.find('|', at);
        const std::string description = filter.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        std::string patterns;
        if (bar != std::string::npos) {
            const std::size_t next = filter.find('|', bar + 1);
            patterns = filter.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
            at = next == std::string::npos ? filter.size() : next + 1;
        } else {
            at = filter.size();
        }
        // Qt reads the patterns from the last parentheses and separates them by spaces.
        for (char& ch : patterns)
            if (ch == ';')
                ch = ' ';
        std::string entry = description;
        const std::string shown = "(" + patterns + ")";
        if (!patterns.empty() && (entry.size() < shown.size() || entry.compare(entry.size() - shown.size(), shown.size(), shown) != 0))
            entry += " " + shown;
        if (!result.empty())
            result += ";;";
        result += entry;
    }
    return result;
}

}  // namespace vexil::glowsmith
