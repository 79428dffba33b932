#include <vexil/files/path_mapper.h>

#include <QString>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <sys/stat.h>

namespace vexil::files {

namespace fs = std::filesystem;

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isDriveLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Separators next to each other or at the start give empty parts, and an empty path gives one;
// appendResolved drops them.
std::vector<std::string> splitComponents(std::string_view path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            parts.push_back(std::move(current));
            // A string that was moved from has no certain content, so it is cleared before the
            // next part.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    parts.push_back(std::move(current));
    return parts;
}

// Applies "." and "..", never above the root, the way Windows resolves a full path.
void appendResolved(std::vector<std::string>& out, const std::vector<std::string>& parts)
{
    for (const std::string& part : parts) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // `out` may already hold the current folder's components, and ".." takes those away
            // too. This works on the text alone: after a link, ".." leads to the folder the link
            // is written in, not to the parent of its target.
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(part);
    }
}

// The next component as it is spelled on disk: the exact name when it exists, else the first
// entry (in name order) equal to it without regard to case, else the name as given.
std::string onDiskNameUncached(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    // The link itself is asked for, so a link that leads nowhere still counts as the exact name.
    if (fs::symlink_status(folder / name, ec).type() != fs::file_type::not_found && !ec)
        return name;
    std::vector<std::string> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (sameNameIgnoringCase(entry, name))
            matches.push_back(std::move(entry));
    }
    if (matches.empty())
        return name;
    // The order in which a folder lists its entries is not fixed; taking the smallest makes the
    // choice stable. Asked for "Data" with "data" and "DATA" on disk, it is "DATA", as capitals
    // sort first.
    return *std::min_element(matches.begin(), matches.end());
}

// The key under which a name is found without regard to case: ASCII lowered directly, other
// names case-folded as sameNameIgnoringCase compares them.
std::string foldedKey(const std::string& name)
{
    // Names that sameNameIgnoringCase holds equal must come out with the same key, or onDiskName
    // would never compare them. Both ways agree on ASCII; this one only saves the conversion.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string key = name;
        for (char& c : key)
            c = lowerAscii(c);
        return key;
    }
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

}  // namespace

struct LookupCache::Data {
    struct Listing {
        // False when the folder could not be read to its end; the names gathered so far are then
        // not used.
        bool listed = false;
        std::unordered_set<std::string> names;
        std::unordered_map<std::string, std::vector<std::string>> byKey;
    };
    // Where the first components below a base folder lead: the host path and whether it exists.
    struct Resolved {
        std::string host;
        bool found = false;
    };
    // Nothing is removed from these maps, and an unordered_map keeps its elements in place when it
    // grows. References to a Listing or a Folder therefore hold as long as the cache does.
    std::unordered_map<std::string, Listing> listings;
    std::unordered_map<std::string, fs::file_type> types;
    std::unordered_map<std::string, Resolved> folders;  // base, then each component after a '/'
    std::optional<std::string> currentFolder;           // the current folder's Windows name, once asked
    // Folder parts of full drive paths, as written, and where they lead.
    struct Folder {
        // False is an answer as well: the folder part was looked up and has no host path.
        bool mapped = false;
        std::string host;
        bool exists = false;
        // Counted after "." and ".." were resolved, so it can be smaller than the text suggests:
        // "C:\a\..\b" has one.
        size_t components = 0;
        const Listing* listing = nullptr;  // of an existing folder, once listed
    };
    // Lets the map be searched with a string_view, without making a string for each lookup.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, Folder, TextHash, std::equal_to<>> windowsFolders;

    const Listing& listing(const std::string& folder)
    {
        auto [it, added] = listings.try_emplace(folder);
        if (added) {
            // Read straight from the folder: a library path lists hundreds of folders, and an
            // iterator of paths would parse a path of its own for every name in them.
            Listing& list = it->second;
            DIR* dir = ::opendir(folder.c_str());
            while (dir) {
                errno = 0;
                const dirent* entry = ::readdir(dir);
                if (!entry) {
                    list.listed = errno == 0;
                    break;
                }
                std::string name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                list.byKey[foldedKey(name)].push_back(name);
                list.names.insert(std::move(name));
            }
            if (dir)
                ::closedir(dir);
        }
        return it->second;
    }

    // As onDiskNameUncached; `missing` tells that the folder holds no such entry at all.
    std::string onDiskName(const std::string& folder, const std::string& name, bool& missing)
    {
        return onDiskName(listing(folder), folder, name, missing);
    }

    std::string onDiskName(const Listing& list, const std::string& folder, const std::string& name, bool& missing)
    {
        missing = false;
        // `missing` stays false here, as nothing is known about the folder's entries; the caller
        // learns from typeOf whether the name exists.
        if (!list.listed)
            return onDiskNameUncached(folder, name);
        if (list.names.count(name))
            return name;
        const std::string* best = nullptr;
        // The key only narrows down the candidates; the comparison decides, and the smallest name
        // wins as in onDiskNameUncached.
        if (auto it = list.byKey.find(foldedKey(name)); it != list.byKey.end())
            for (const std::string& entry : it->second)
                if (sameNameIgnoringCase(entry, name) && (!best || entry < *best))
                    best = &entry;
        if (!best) {
            missing = true;
            return name;
        }
        return *best;
    }

    // As fs::status(path).type(): not_found when there is nothing, none when it cannot be told.
    fs::file_type typeOf(const std::string& path)
    {
        // That a path does not exist is remembered too, so a file made later stays not_found for
        // this cache.
        if (auto it = types.find(path); it != types.end())
            return it->second;
        struct stat st {};
        fs::file_type type;
        // ENOTDIR means that a name further up is a file, so nothing can be below it. A link that
        // leads nowhere is not_found as well, although its folder lists it.
        if (::stat(path.c_str(), &st) != 0)
            type = errno == ENOENT || errno == ENOTDIR ? fs::file_type::not_found : fs::file_type::none;
        else if (S_ISREG(st.st_mode))
            type = fs::file_type::regular;
        else if (S_ISDIR(st.st_mode))
            type = fs::file_type::directory;
        else if (S_ISCHR(st.st_mode))
            type = fs::file_type::character;
        else if (S_ISBLK(st.st_mode))
            type = fs::file_type::block;
        else if (S_ISFIFO(st.st_mode))
            type = fs::file_type::fifo;
        else if (S_ISSOCK(st.st_mode))
            type = fs::file_type::socket;
        else
            type = fs::file_type::unknown;
        types.emplace(path, type);
        return type;
    }
};

LookupCache::LookupCache() : d(std::make_unique<Data>()) {}
// Defined here, where Data is complete, as the unique_ptr needs that to delete it.
LookupCache::~LookupCache() = default;

fs::file_type LookupCache::typeOf(const std::string& hostPath)
{
    return d->typeOf(hostPath);
}

namespace {

void appendComponent(std::string& path, const std::string& name)
{
    // A base of "/" already ends in the separator: "/" and "etc" give "/etc", not "//etc".
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
}

// Each component as spelled on disk, found without regard to case where the exact spelling
// does not exist; below a name that does not exist, the rest as given.
PathMapper::Lookup resolveUnder(fs::path base, const std::vector<std::string>& components)
{
    bool found = true;
    for (const std::string& component : components) {
        base /= found ? onDiskNameUncached(base, component) : component;
        std::error_code ec;
        // exists follows links, so a link that leads nowhere gets its spelling from the disk but
        // ends the search there.
        found = found && fs::exists(base, ec);
    }
    return {std::move(base).native(), found};
}

// The same through the cache, on plain strings. Many paths share their folders, so the folder
// part of a path is resolved once.
PathMapper::Lookup resolveUnder(const fs::path& basePath, const std::vector<std::string>& components,
                                LookupCache::Data& data)
{
    std::string base = basePath.native();
    bool found = true;
    size_t start = 0;
    std::string key;
    // For the components "Program Files", "App" and "x.dll" the key is the base with "/Program
    // Files/App" added. When it is known, only "x.dll" is left to resolve.
    if (components.size() > 1) {
        key = base;
        for (size_t i = 0; i + 1 < components.size(); ++i)
            (key += '/') += components[i];
        if (auto it = data.folders.find(key); it != data.folders.end()) {
            base = it->second.host;
            found = it->second.found;
            start = components.size() - 1;
            // An empty key also turns off the storing in the loop below.
            key.clear();  // nothing more to remember
        } else {
            // Not known as a whole: the key starts again at the base and grows with the loop,
            // which stores each folder on the way.
            key = base;
        }
    }
    for (size_t i = start; i < components.size(); ++i) {
        const std::string& component = components[i];
        if (!found) {
            appendComponent(base, component);
        } else {
            bool missing = false;
            appendComponent(base, data.onDiskName(base, component, missing));
            // The listing has already shown that there is no such entry, so the disk need not be
            // asked for its kind.
            if (missing) {
                found = false;
            } else {
                fs::file_type type = data.typeOf(base);
                found = type != fs::file_type::not_found && type != fs::file_type::none;
            }
        }
        // The last component is left out, as only folder parts are looked up here. The key takes
        // the name as it was asked for while `base` holds the disk's spelling; with the latter in
        // the key, the next path written the same way would not find it.
        if (!key.empty() && i + 1 < components.size()) {
            (key += '/') += component;
            data.folders.try_emplace(key, LookupCache::Data::Resolved{base, found});
        }
    }
    return {std::move(base), found};
}

}  // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    // Settles most names without a conversion. A difference in length does not yet mean that names
    // differ: the Kelvin sign has three bytes in UTF-8 and the "k" it folds to has one.
    if (a.size() == b.size() &&
        std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); }))
        return true;
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

PathMapper::PathMapper(fs::path prefix, PrefixArch arch) : prefix_(std::move(prefix)), arch_(arch) {}

std::vector<Drive> PathMapper::drives() const
{
    std::vector<Drive> result;
    if (!prefix_)
        return result;
    std::error_code ec;
    for (fs::directory_iterator it(*prefix_ / "dosdevices", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Wine keeps other links here too, such as "c::" for a drive's device and "com1" for a
        // port.
        if (name.size() != 2 || name[1] != ':' || !isDriveLetter(name[0]))
            continue;
        std::error_code statError;
        // Follows the link, so a drive whose folder is gone or not mounted is left out.
        if (!fs::is_directory(it->path(), statError))
            continue;
        // Free of links, as toWindows compares it with a path whose links are resolved too.
        fs::path target = fs::canonical(it->path(), statError);
        if (statError)
            continue;
        result.push_back({upperAscii(name[0]), target});
    }
    std::sort(result.begin(), result.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return result;
}

std::vector<Drive> PathMapper::ownDrives() const
{
    std::vector<Drive> result;
    struct stat prefixStatus {};
    if (!prefix_ || ::stat(prefix_->c_str(), &prefixStatus) != 0)
        return result;
    std::error_code ec;
    const fs::path driveC = fs::canonical(*prefix_ / "drive_c", ec);
    for (const Drive& drive : drives()) {
        const fs::path entry = *prefix_ / "dosdevices" / std::string{static_cast<char>(drive.letter - 'A' + 'a'), ':'};
        struct stat link {};
        const bool made = ::lstat(entry.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
                          link.st_uid == prefixStatus.st_uid;
        if (made || (!driveC.empty() && drive.target == driveC))
            result.push_back(drive);
    }
    return result;
}

bool PathMapper::onOwnDrive(const std::vector<Drive>& own, std::string_view windowsPath, const fs::path& host)
{
    if (windowsPath.size() < 2 || windowsPath[1] != ':' || !isDriveLetter(windowsPath[0]))
        return false;
    const char letter = upperAscii(windowsPath[0]);
    const auto drive = std::find_if(own.begin(), own.end(), [&](const Drive& d) { return d.letter == letter; });
    if (drive == own.end())
        return false;
    std::error_code ec;
    const fs::path folder = fs::canonical(host.parent_path(), ec);
    if (ec)
        return false;
    // In the drive the path names: z: -> / holds every file of the machine, so "in any own
    // drive" would let a folder link in drive_c lead anywhere.
    return std::mismatch(drive->target.begin(), drive->target.end(), folder.begin(), folder.end()).first ==
           drive->target.end();
}

std::optional<fs::path> PathMapper::toHost(std::string_view windowsPath, LookupCache* cache) const
{
    std::optional<Lookup> found = lookUp(windowsPath, cache);
    if (!found)
        return std::nullopt;
    return fs::path(std::move(found->host));
}

std::optional<fs::path> PathMapper::belowDrive(std::string_view windowsPath) const
{
    if (windowsPath.size() < 2 || !isDriveLetter(windowsPath[0]) || windowsPath[1] != ':')
        return std::nullopt;
    size_t count = 0;
    // The count comes after ".." and the system32 redirection: in a win64 prefix
    // "C:\windows\system32\x.dll" counts three and gives drive_c/windows/syswow64/x.dll.
    const std::optional<Lookup> found = lookUp(windowsPath, nullptr, &count);
    if (!found || count == 0)
        return std::nullopt;
    // The host path ends in the path's components below the drive, one name each.
    std::vector<fs::path> names;
    // resolveUnder adds one name for each component, so the host path has at least `count` names.
    // They are gathered from the end and put together in reverse below.
    for (fs::path host(found->host); names.size() < count; host = host.parent_path())
        names.push_back(host.filename());
    fs::path relative = std::string("drive_") + lowerAscii(windowsPath[0]);
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        relative /= *name;
    return relative;
}

namespace {

// A plain name below a folder part: not empty, "." or "..".
bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != "..";
}

// Where `name` leads in a folder that a cache has resolved, found without regard to case in its
// listing where the exact spelling does not exist.
PathMapper::Lookup inFolder(LookupCache::Data& data, LookupCache::Data::Folder& folder, std::string_view name)
{
    PathMapper::Lookup result{folder.host, folder.exists};
    const std::string plain(name);
    if (!folder.exists) {
        appendComponent(result.host, plain);
        return result;
    }
    if (!folder.listing)
        folder.listing = &data.listing(folder.host);
    bool missing = false;
    appendComponent(result.host, data.onDiskName(*folder.listing, folder.host, plain, missing));
    const fs::file_type type = missing ? fs::file_type::not_found : data.typeOf(result.host);
    result.exists = type != fs::file_type::not_found && type != fs::file_type::none;
    return result;
}

// The folder part of a full drive path as written ("C:\dir\sub" of "C:\dir\sub\x.bpl"), resolved
// once per cache. Thousands of folders of a library path share their own folders: one whose own
// folder part has at least two components is found in that one's listing, as a file in it is;
// the others through `lookUpInFull` (path, component count), where the current folder and the
// system32 redirection are taken into account.
template <class LookUpInFull>
LookupCache::Data::Folder& folderEntry(LookupCache::Data& data, std::string_view folderText, LookUpInFull& lookUpInFull)
{
    if (auto it = data.windowsFolders.find(folderText); it != data.windowsFolders.end())
        return it->second;
    LookupCache::Data::Folder folder;
    bool resolved = false;
    const size_t separator = folderText.find_last_of("\\/");
    if (separator != std::string_view::npos && separator > 2 && isPlainName(folderText.substr(separator + 1))) {
        // Entries of an unordered map keep their place when others are added.
        LookupCache::Data::Folder& parent = folderEntry(data, folderText.substr(0, separator), lookUpInFull);
        if (!parent.mapped) {
            resolved = true;  // a drive that cannot be mapped maps nothing below it
        } else if (parent.components >= 2) {
            PathMapper::Lookup found = inFolder(data, parent, folderText.substr(separator + 1));
            folder.host = std::move(found.host);
            folder.exists = found.exists;
            folder.mapped = true;
            folder.components = parent.components + 1;
            resolved = true;
        }
    }
    if (!resolved) {
        size_t count = 0;
        if (std::optional<PathMapper::Lookup> found = lookUpInFull(folderText, &count)) {
            folder.host = std::move(found->host);
            folder.exists = found->exists;
            folder.mapped = true;
        }
        folder.components = count;
    }
    return data.windowsFolders.emplace(std::string(folderText), std::move(folder)).first->second;
}

}  // namespace

std::optional<PathMapper::Lookup> PathMapper::lookUp(std::string_view windowsPath, LookupCache* cache) const
{
    // A file in a folder that an earlier lookup resolved: only its own name is left to find.
    // Only for full paths on a drive whose folder part has at least two components, so that
    // neither the current folder nor the system32 redirection can make a difference.
    const size_t separator = windowsPath.find_last_of("\\/");
    const bool fullDrivePath = windowsPath.size() >= 3 && isDriveLetter(windowsPath[0]) && windowsPath[1] == ':' &&
                               (windowsPath[2] == '\\' || windowsPath[2] == '/');
    // (The folder part must go beyond the drive: "C:\x" has no folder to remember.)
    if (!cache || !prefix_ || !fullDrivePath || separator == std::string_view::npos || separator <= 2)
        return lookUp(windowsPath, cache, nullptr);
    const std::string_view name = windowsPath.substr(separator + 1);
    if (!isPlainName(name))
        return lookUp(windowsPath, cache, nullptr);

    auto lookUpInFull = [&](std::string_view path, size_t* count) { return lookUp(path, cache, count); };
    LookupCache::Data::Folder& folder = folderEntry(*cache->d, windowsPath.substr(0, separator), lookUpInFull);
    if (!folder.mapped)
        return std::nullopt;
    if (folder.components < 2)
        return lookUp(windowsPath, cache, nullptr);
    return inFolder(*cache->d, folder, name);
}

std::optional<PathMapper::Lookup> PathMapper::lookUp(std::string_view windowsPath, LookupCache* cache,
                                                     size_t* componentCount) const
{
    if (!prefix_) {
        if (windowsPath.size() >= 2 && isDriveLetter(windowsPath[0]) && windowsPath[1] == ':')
            return std::nullopt;  // drives exist only in a prefix
        std::string host(windowsPath);
        std::replace(host.begin(), host.end(), '\\', '/');
        if (host.empty())
            return std::nullopt;
        std::error_code ec;
        // A relative path starts at the process's current folder. What follows treats it like a
        // drive's path, with "/" as the base.
        fs::path path = fs::absolute(fs::path(host), ec);
        if (ec)
            return std::nullopt;
        std::vector<std::string> parts;
        appendResolved(parts, splitComponents(path.relative_path().string()));
        return cache ? resolveUnder(fs::path("/"), parts, *cache->d) : resolveUnder(fs::path("/"), parts);
    }

    char drive = 0;
    std::string_view rest = windowsPath;
    std::vector<std::string> components;
    if (rest.size() >= 2 && isDriveLetter(rest[0]) && rest[1] == ':') {
        drive = lowerAscii(rest[0]);
        rest.remove_prefix(2);
    } else if (rest.size() >= 2 && (rest[0] == '\\' || rest[0] == '/') && (rest[1] == '\\' || rest[1] == '/')) {
        return std::nullopt;  // UNC and device paths have no host folder
    } else {
        // Relative to the current folder, which Wine names through the drive that holds it.
        std::string current;
        // Asked once for each cache: a later change of the current folder is not seen by lookups
        // that share it.
        if (cache && cache->d->currentFolder) {
            current = *cache->d->currentFolder;
        } else {
            std::error_code ec;
            fs::path folder = fs::current_path(ec);
            current = ec ? std::string() : toWindows(folder);
            if (cache)
                cache->d->currentFolder = current;
        }
        // toWindows gives the host path when no drive holds the current folder; a path without a
        // drive then leads nowhere.
        if (current.size() < 2 || current[1] != ':')
            return std::nullopt;
        drive = lowerAscii(current[0]);
        // A leading separator takes over only the drive. In Z:\home\me, "\a.txt" is Z:\a.txt,
        // while "a.txt" is Z:\home\me\a.txt.
        if (rest.empty() || (rest[0] != '\\' && rest[0] != '/'))
            appendResolved(components, splitComponents(std::string_view(current).substr(2)));
    }
    appendResolved(components, splitComponents(rest));

    // A 32-bit program in a 64-bit prefix finds the 32-bit system files under system32.
    if (arch_ == PrefixArch::win64 && drive == 'c' && components.size() >= 2 &&
        sameNameIgnoringCase(components[0], "windows") && sameNameIgnoringCase(components[1], "system32"))
        components[1] = "syswow64";

    if (componentCount)
        *componentCount = components.size();
    // The drive is in lower case by now, as the links are named. The host path runs through the
    // link, as in dosdevices/c:/windows, and not through the folder it stands for.
    fs::path base = *prefix_ / "dosdevices" / std::string{drive, ':'};
    std::error_code ec;
    if (cache ? cache->typeOf(base) != fs::file_type::directory : !fs::is_directory(base, ec))
        return std::nullopt;
    return cache ? resolveUnder(base, components, *cache->d) : resolveUnder(base, components);
}

std::string PathMapper::toWindows(const fs::path& hostPath) const
{
    std::error_code ec;
    // Links are resolved as far as the path exists, so a file that is yet to be made gets a name
    // too.
    fs::path absolute = fs::weakly_canonical(fs::absolute(hostPath, ec), ec);
    if (ec)
        absolute = hostPath.lexically_normal();
    if (!prefix_)
        return absolute.string();

    const Drive* best = nullptr;
    size_t bestLength = 0;
    // Kept until the end, as `best` points into it.
    std::vector<Drive> all = drives();
    for (const Drive& drive : all) {
        // Compared by whole components, so a drive at /data does not hold /database/x.
        auto [targetEnd, pathEnd] =
            std::mismatch(drive.target.begin(), drive.target.end(), absolute.begin(), absolute.end());
        if (targetEnd != drive.target.end())
            continue;
        size_t length = static_cast<size_t>(std::distance(drive.target.begin(), drive.target.end()));
        // With c: at /p/drive_c and z: at /, the file /p/drive_c/x matches both with lengths 3 and
        // 1 and becomes C:\x. Of two drives with the same target, the earlier letter stays.
        if (!best || length > bestLength) {
            best = &drive;
            bestLength = length;
        }
    }
    if (!best)
        return absolute.string();

    std::string result{best->letter, ':'};
    fs::path relative = absolute.lexically_relative(best->target);
    // The path is the drive's folder itself. "C:" alone would not name the root, so it gets its
    // separator.
    if (relative.empty() || relative == ".")
        return result + "\\";
    for (const fs::path& part : relative) {
        if (part.empty())
            continue;
        result += '\\';
        result += part.string();
    }
    return result;
}

}  // namespace vexil::files
