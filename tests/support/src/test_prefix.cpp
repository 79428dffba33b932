/*
 * Builds a small Wine prefix in a temporary folder, with the registry text to put in it. HiveText
 * chains calls that append to one string, so a key has to come before its values. TestPrefix lays
 * out the folders and drive links, and its other methods work on that tree.
 */
#include <vexil/testing/test_prefix.h>

namespace vexil::testing {

namespace fs = std::filesystem;

HiveText::HiveText(const std::string& relativeTo, const std::string& arch)
{
    text_ = "WINE REGISTRY Version 2\n;; All keys relative to " + escape(relativeTo) + "\n\n#arch=" + arch + "\n";
}

HiveText& HiveText::key(const std::string& path)
{
    // The path is passed with single backslashes: Software\Wine is written as [Software\\Wine].
    // The fixed stamps keep the text the same on every run.
    text_ += "\n[" + escape(path) + "] 1797337979\n#time=1dd8c906b60a2d6\n";
    return *this;
}

HiveText& HiveText::str(const std::string& name, const std::string& value)
{
    text_ += "\"" + escape(name) + "\"=\"" + escape(value) + "\"\n";
    return *this;
}

HiveText& HiveText::raw(const std::string& line)
{
    // Nothing is escaped here, so the caller gives the line exactly as it should stand in the
    // file.
    text_ += line + "\n";
    return *this;
}

std::string HiveText::escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

TestPrefix::TestPrefix()
{
    prefix_ = tmp_ / "prefix";
    fs::create_directories(prefix_ / "dosdevices");
    fs::create_directories(prefix_ / "drive_c/windows/system32");
    fs::create_directories(prefix_ / "drive_c/windows/syswow64");
    // The target is resolved from dosdevices, where the link lies, so it leads to this prefix's
    // own drive_c.
    fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices/c:");
    fs::create_directory_symlink("/", prefix_ / "dosdevices/z:");
    places_.runUser = tmp_ / "run/user";
    places_.tmp = tmp_ / "tmp";
    places_.upstreamTmp = tmp_ / "tmp";
    // A fixed number, whoever runs the tests; startWineServer builds its folder name from it.
    places_.uid = 1000;
}

void TestPrefix::writeHives(const std::string& system, const std::string& user)
{
    writeFile(prefix_ / "system.reg", system);
    writeFile(prefix_ / "user.reg", user);
}

void TestPrefix::addFile(const std::string& underC, const std::string& content)
{
    writeFile(prefix_ / "drive_c" / underC, content);
}

bool TestPrefix::hasFile(const std::string& underC) const
{
    return fs::exists(prefix_ / "drive_c" / underC);
}

std::map<std::string, std::string> TestPrefix::snapshot() const
{
    // Keyed by full path, with file contents as values; folders don't appear, so adding an empty
    // one leaves two snapshots equal.
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(tmp_.path()); it != decltype(it)(); ++it) {
        if (it->is_symlink()) {
            // Links are recorded by target and not entered: z: leads to the root of the real file
            // system.
            it.disable_recursion_pending();
            files[it->path().string()] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_regular_file()) {
            files[it->path().string()] = readFile(it->path());
        }
    }
    return files;
}

std::unique_ptr<HeldLock> TestPrefix::startWineServer() const
{
    // With uid 1000 the lock lies in tmp/.wine-1000/server-<device>-<inode>/lock. HeldLock makes
    // the missing folders, and the server seems to run only while the caller keeps the returned
    // object.
    return std::make_unique<HeldLock>(places_.upstreamTmp / (".wine-" + std::to_string(places_.uid)) /
                                      wineServerFolderName(prefix_) / "lock");
}

vexil::files::FileSystem TestPrefix::fileSystem(vexil::files::PrefixArch arch) const
{
    return vexil::files::FileSystem(vexil::files::PathMapper(prefix_, arch), tmp_ / "bin/VexilInstaller");
}

}  // namespace vexil::testing
