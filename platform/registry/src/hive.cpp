#include "hive_data.h"
#include "unicode.h"

#include <algorithm>
#include <chrono>

namespace vexil::registry {

namespace {

// A path of nothing but separators becomes empty, which stands for the hive's root.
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
    // Compared part by part so that children stay below their parent: as plain text, `A B` would
    // fall between `A` and `A\C`, because a space sorts before a backslash.
    std::vector<std::u16string_view> left = splitKeyPath(a), right = splitKeyPath(b);
    for (size_t i = 0; i < std::min(left.size(), right.size()); ++i)
        if (int c = compareNames(left[i], right[i]); c != 0)
            return c;
    // All shared parts are equal, so the shorter path goes first: `A` against `A\B` gives 1 - 2 =
    // -1.
    return static_cast<int>(left.size()) - static_cast<int>(right.size());
}

bool isOptionLine(const HiveLine& line)
{
    if (line.kind == HiveLine::Kind::time)
        return true;
    size_t first = line.raw.find_first_not_of(" \t");
    // A line of blanks only gives npos, which must be ruled out before the character is read.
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

// The parts are views into the caller's text and must not outlive it. The root gives no parts; a
// doubled separator inside the path gives an empty one.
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
    // The clock counts from 1970, so the distance to the 1601 epoch is added: one second after
    // 1970 began is 116444736010000000.
    return fileTimeUnixEpoch + static_cast<FileTime>(ticks.count());
}

namespace {
constexpr size_t kIndexFrom = 16;  // below this many lines a scan is as quick
}

const std::u16string& HiveSection::path() const
{
    if (!pathDecoded_) {
        path_ = decodeEscapedText(escapedPath(), ']');
        pathDecoded_ = true;
    }
    return path_;
}

void HiveSection::decodeLines() const
{
    if (linesDecoded_)
        return;
    lines_ = decodeBody(body);
    linesDecoded_ = true;
}

std::vector<HiveLine>& HiveSection::lines()
{
    decodeLines();
    return lines_;
}

const std::vector<HiveLine>& HiveSection::lines() const
{
    decodeLines();
    return lines_;
}

void HiveSection::setAdded(std::u16string path)
{
    path_ = std::move(path);
    pathDecoded_ = true;
    linesDecoded_ = true;
}

void HiveSection::buildIndex() const
{
    index_.clear();
    duplicates_ = false;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == HiveLine::Kind::value && !index_.try_emplace(foldName(lines_[i].value.name), i).second)
            duplicates_ = true;
    indexed_ = true;
}

size_t HiveSection::findValue(std::u16string_view name) const
{
    decodeLines();
    if (lines_.size() < kIndexFrom) {
        for (size_t i = 0; i < lines_.size(); ++i)
            if (lines_[i].kind == HiveLine::Kind::value && compareNames(lines_[i].value.name, name) == 0)
                return i;
        return lines_.size();
    }
    if (!indexed_)
        buildIndex();
    auto it = index_.find(foldName(name));
    return it == index_.end() ? lines_.size() : it->second;
}

void HiveSection::insertValue(size_t at, HiveLine line)
{
    decodeLines();
    std::u16string folded = foldName(line.value.name);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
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
    decodeLines();
    HiveLine& line = lines_[at];
    if (indexed_ && !duplicates_)
        index_.erase(foldName(line.value.name));
    else
        indexed_ = false;  // another value of that name may now be the first
    line = HiveLine{HiveLine::Kind::erased, {}, {}};
}

long Hive::Data::findSection(std::u16string_view path) const
{
    if (lastSection >= 0 && path == lastPath)
        return lastSection;
    const long found =
        index.find(foldedHash(path), [&](std::uint32_t i) { return compareNames(sections[i].path(), path) == 0; });
    if (found >= 0) {
        lastPath.assign(path);
        lastSection = found;
    }
    return found;
}

void Hive::Data::addImplied(const HiveSection& section) const
{
    const std::u16string& path = section.path();
    for (size_t end = path.rfind(u'\\'); end != std::u16string::npos && end > 0; end = path.rfind(u'\\', end - 1)) {
        std::u16string parent = path.substr(0, end);
        if (!implied.emplace(foldName(parent), parent).second)
            break;  // its parents are known already
    }
}

const std::unordered_map<std::u16string, std::u16string>& Hive::Data::impliedKeys() const
{
    // Only a key that has no section of its own is looked for here, which few runs ask for.
    if (!impliedKnown) {
        for (const HiveSection& section : sections)
            addImplied(section);
        impliedKnown = true;
    }
    return implied;
}

Hive::Hive() : d(std::make_unique<Data>()) {}
Hive::Hive(Hive&&) noexcept = default;
Hive& Hive::operator=(Hive&&) noexcept = default;
Hive::~Hive() = default;

namespace {

HiveSection* findSection(Hive::Data& d, std::u16string_view path)
{
    const long at = d.findSection(trimSeparators(path));
    return at < 0 ? nullptr : &d.sections[static_cast<size_t>(at)];
}

// A section for a key that so far existed only as the parent of others.
HiveSection& addSection(Hive::Data& d, std::u16string_view path)
{
    std::u16string spelling(trimSeparators(path));
    const auto& implied = d.impliedKeys();
    if (auto it = implied.find(foldName(spelling)); it != implied.end())
        spelling = it->second;
    auto place = std::find_if(d.sections.begin(), d.sections.end(), [&](const HiveSection& section) {
        return compareKeyPaths(section.path(), spelling) > 0;
    });
    HiveSection section;
    section.header = d.text.emplace_back("[" + escapeKeyPath(spelling) + "]");
    section.headerEnd = "\n";
    section.hash = foldedHash(spelling);
    section.setAdded(spelling);
    section.lines().push_back(HiveLine{HiveLine::Kind::time, {}, {}});
    if (place == d.sections.end())
        section.leading = d.sections.empty() ? "" : "\n";
    else
        section.lines().push_back(HiveLine{HiveLine::Kind::other, "\n", {}});
    const auto at = static_cast<std::uint32_t>(place - d.sections.begin());
    d.sections.insert(place, std::move(section));
    d.lastSection = -1;  // the sections after it moved
    d.index.shiftFrom(at);
    d.index.insert(d.sections[at].hash, at, [](std::uint32_t) { return false; });
    d.addImplied(d.sections[at]);
    return d.sections[at];
}

}  // namespace

bool Hive::is64Bit() const
{
    return d->win64;
}

bool Hive::keyExists(std::u16string_view path) const
{
    const std::u16string_view trimmed = trimSeparators(path);
    return trimmed.empty() || d->findSection(trimmed) >= 0 || d->impliedKeys().count(foldName(trimmed));
}

std::vector<const HiveValue*> Hive::values(std::u16string_view path) const
{
    std::vector<const HiveValue*> result;
    if (const HiveSection* section = findSection(*d, path))
        for (const HiveLine& line : section->lines())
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
    return at == section->lines().size() ? nullptr : &section->lines()[at].value;
}

void Hive::setString(std::u16string_view path, std::u16string_view name, std::u16string_view data, FileTime now)
{
    if (!keyExists(path) || trimSeparators(path).empty())
        throw std::logic_error("setString on a key that does not exist");
    HiveSection* section = findSection(*d, path);
    if (!section)
        section = &addSection(*d, path);

    std::vector<HiveLine>& lines = section->lines();
    if (size_t at = section->findValue(name); at != lines.size()) {
        HiveLine& line = lines[at];
        line.value.type = regSz;
        line.value.data = stringData(data);
        line.raw = {};
    } else {
        HiveLine added{HiveLine::Kind::value, {}, HiveValue{std::u16string(name), regSz, stringData(data)}};
        // Values stay in Wine's order; a first value goes below the key's option lines.
        auto place = std::find_if(lines.begin(), lines.end(), [&](const HiveLine& l) {
            return l.kind == HiveLine::Kind::value && compareNames(l.value.name, name) > 0;
        });
        if (place == lines.end()) {
            auto lastValue = std::find_if(lines.rbegin(), lines.rend(),
                                          [](const HiveLine& l) { return l.kind == HiveLine::Kind::value; });
            if (lastValue != lines.rend()) {
                place = lastValue.base();
            } else {
                // Past the lines of values deleted before, as if they were gone.
                place = lines.begin();
                while (place != lines.end() && (isOptionLine(*place) || place->kind == HiveLine::Kind::erased))
                    ++place;
            }
        }
        section->insertValue(static_cast<size_t>(place - lines.begin()), std::move(added));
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
    if (at == section->lines().size())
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
    // Clears only the flag of the whole hive; the sections keep their `changed` mark and their new
    // time.
    d->modified = false;
}

}  // namespace vexil::registry
