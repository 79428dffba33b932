#include "hive_data.h"
#include "unicode.h"

#include <algorithm>
#include <chrono>

namespace vexil::registry {

namespace {

std::u16string_view trimSeparators(std::u16string_view path)
{
    while (!path.empty() && path.front() == u'\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == u'\\')
        path.remove_suffix(1);
    return path;
}

// Wine keeps subkeys sorted by name and saves them depth first: a parent before its children.
int compareKeyPaths(std::u16string_view a, std::u16string_view b)
{
    std::vector<std::u16string_view> left = splitKeyPath(a), right = splitKeyPath(b);
    for (size_t i = 0; i < std::min(left.size(), right.size()); ++i)
        if (int c = compareNames(left[i], right[i]); c != 0)
            return c;
    return static_cast<int>(left.size()) - static_cast<int>(right.size());
}

bool isOptionLine(const HiveLine& line)
{
    if (line.kind == HiveLine::Kind::time)
        return true;
    size_t first = line.raw.find_first_not_of(" \t");
    return line.kind == HiveLine::Kind::other && first != std::string::npos && line.raw[first] == '#';
}

}  // namespace

std::vector<std::uint8_t> stringData(std::u16string_view text)
{
    std::vector<std::uint8_t> data(text.size() * 2 + 2);  // the final 0 included
    for (size_t i = 0; i < text.size(); ++i) {
        data[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        data[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    return data;
}

std::vector<std::u16string_view> splitKeyPath(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    path = trimSeparators(path);
    while (!path.empty()) {
        size_t separator = path.find(u'\\');
        parts.push_back(path.substr(0, separator));
        if (separator == std::u16string_view::npos)
            break;
        path.remove_prefix(separator + 1);
    }
    return parts;
}

FileTime fileTimeNow()
{
    using namespace std::chrono;
    auto ticks = duration_cast<duration<std::int64_t, std::ratio<1, fileTimeTicksPerSecond>>>(
        system_clock::now().time_since_epoch());
    return fileTimeUnixEpoch + static_cast<FileTime>(ticks.count());
}

namespace {
constexpr size_t kIndexFrom = 16;  // below this many lines a scan is as quick
}

void HiveSection::buildIndex() const
{
    index_.clear();
    duplicates_ = false;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == HiveLine::Kind::value && !index_.try_emplace(foldName(lines[i].value.name), i).second)
            duplicates_ = true;
    indexed_ = true;
}

size_t HiveSection::findValue(std::u16string_view name) const
{
    if (lines.size() < kIndexFrom) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == HiveLine::Kind::value && compareNames(lines[i].value.name, name) == 0)
                return i;
        return lines.size();
    }
    if (!indexed_)
        buildIndex();
    auto it = index_.find(foldName(name));
    return it == index_.end() ? lines.size() : it->second;
}

void HiveSection::insertValue(size_t at, HiveLine line)
{
    std::u16string folded = foldName(line.value.name);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    if (!indexed_)
        return;
    for (auto& [name, i] : index_)
        if (i >= at)
            ++i;
    if (!index_.try_emplace(std::move(folded), at).second)
        indexed_ = false;  // a second value of that name: start afresh when next asked
}

void HiveSection::eraseValue(size_t at)
{
    HiveLine& line = lines[at];
    if (indexed_ && !duplicates_)
        index_.erase(foldName(line.value.name));
    else
        indexed_ = false;  // another value of that name may now be the first
    line = HiveLine{HiveLine::Kind::erased, {}, {}};
}

void Hive::Data::addToIndex(size_t i)
{
    const std::u16string& path = sections[i].path;
    index.emplace(foldName(path), i);
    for (size_t end = path.rfind(u'\\'); end != std::u16string::npos && end > 0; end = path.rfind(u'\\', end - 1)) {
        std::u16string parent = path.substr(0, end);
        if (!implied.emplace(foldName(parent), parent).second)
            break;  // its parents are known already
    }
}

Hive::Hive() : d(std::make_unique<Data>()) {}
Hive::Hive(Hive&&) noexcept = default;
Hive& Hive::operator=(Hive&&) noexcept = default;
Hive::~Hive() = default;

namespace {

HiveSection* findSection(Hive::Data& d, std::u16string_view path)
{
    auto it = d.index.find(foldName(trimSeparators(path)));
    return it == d.index.end() ? nullptr : &d.sections[it->second];
}

// A section for a key that so far existed only as the parent of others.
HiveSection& addSection(Hive::Data& d, std::u16string_view path)
{
    std::u16string spelling(trimSeparators(path));
    if (auto it = d.implied.find(foldName(spelling)); it != d.implied.end())
        spelling = it->second;
    auto place = std::find_if(d.sections.begin(), d.sections.end(),
                              [&](const HiveSection& section) { return compareKeyPaths(section.path, spelling) > 0; });
    HiveSection section;
    section.path = spelling;
    section.header = "[" + escapeKeyPath(spelling) + "]";
    section.headerEnd = "\n";
    section.lines.push_back(HiveLine{HiveLine::Kind::time, {}, {}});
    if (place == d.sections.end())
        section.leading = d.sections.empty() ? "" : "\n";
    else
        section.lines.push_back(HiveLine{HiveLine::Kind::other, "\n", {}});
    size_t at = static_cast<size_t>(place - d.sections.begin());
    d.sections.insert(place, std::move(section));
    for (auto& [folded, index] : d.index)
        if (index >= at)
            ++index;
    d.addToIndex(at);
    return d.sections[at];
}

}  // namespace

bool Hive::is64Bit() const
{
    return d->win64;
}

bool Hive::keyExists(std::u16string_view path) const
{
    std::u16string folded = foldName(trimSeparators(path));
    return folded.empty() || d->index.count(folded) || d->implied.count(folded);
}

std::vector<const HiveValue*> Hive::values(std::u16string_view path) const
{
    std::vector<const HiveValue*> result;
    if (const HiveSection* section = findSection(*d, path))
        for (const HiveLine& line : section->lines)
            if (line.kind == HiveLine::Kind::value)
                result.push_back(&line.value);
    return result;
}

const HiveValue* Hive::findValue(std::u16string_view path, std::u16string_view name) const
{
    const HiveSection* section = findSection(*d, path);
    if (!section)
        return nullptr;
    size_t at = section->findValue(name);
    return at == section->lines.size() ? nullptr : &section->lines[at].value;
}

void Hive::setString(std::u16string_view path, std::u16string_view name, std::u16string_view data, FileTime now)
{
    if (!keyExists(path) || trimSeparators(path).empty())
        throw std::logic_error("setString on a key that does not exist");
    HiveSection* section = findSection(*d, path);
    if (!section)
        section = &addSection(*d, path);

    if (size_t at = section->findValue(name); at != section->lines.size()) {
        HiveLine& line = section->lines[at];
        line.value.type = regSz;
        line.value.data = stringData(data);
        line.raw = {};
    } else {
        HiveLine added{HiveLine::Kind::value, {}, HiveValue{std::u16string(name), regSz, stringData(data)}};
        // Values stay in Wine's order; a first value goes below the key's option lines.
        auto place = std::find_if(section->lines.begin(), section->lines.end(), [&](const HiveLine& l) {
            return l.kind == HiveLine::Kind::value && compareNames(l.value.name, name) > 0;
        });
        if (place == section->lines.end()) {
            auto lastValue = std::find_if(section->lines.rbegin(), section->lines.rend(),
                                          [](const HiveLine& l) { return l.kind == HiveLine::Kind::value; });
            if (lastValue != section->lines.rend()) {
                place = lastValue.base();
            } else {
                // Past the lines of values deleted before, as if they were gone.
                place = section->lines.begin();
                while (place != section->lines.end() && (isOptionLine(*place) || place->kind == HiveLine::Kind::erased))
                    ++place;
            }
        }
        section->insertValue(static_cast<size_t>(place - section->lines.begin()), std::move(added));
    }
    section->changed = true;
    section->time = now;
    d->modified = true;
}

bool Hive::deleteValue(std::u16string_view path, std::u16string_view name, FileTime now)
{
    HiveSection* section = findSection(*d, path);
    if (!section)
        return false;
    size_t at = section->findValue(name);
    if (at == section->lines.size())
        return false;
    section->eraseValue(at);
    section->changed = true;
    section->time = now;
    d->modified = true;
    return true;
}

bool Hive::modified() const
{
    return d->modified;
}

void Hive::markSaved()
{
    d->modified = false;
}

}  // namespace vexil::registry
