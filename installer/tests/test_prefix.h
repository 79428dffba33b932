/*
 * Builds a small Wine prefix on disk for tests: registry hives as text, the drive links and files
 * under drive_c. A test composes the hives with HiveText, hands their texts to
 * TestPrefix::writeHives and adds files; the code under test then reaches the same folder through
 * path(), places() and fileSystem(). The places where a wineserver's lock is looked for also lie
 * in the temporary folder, so a real Wine on the machine plays no part.
 */
#pragma once

#include <vexil/files/file_system.h>
#include <vexil/registry/wine_prefix.h>

#include <vexil/testing/temp_dir.h>

#include "held_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using vexil::testing::readFile;
using vexil::testing::TempDir;
using vexil::testing::writeFile;

// Registry text in the form Wine writes it, built key by key.
class HiveText {
public:
    explicit HiveText(const std::string& relativeTo, const std::string& arch)
    {
        text_ = "WINE REGISTRY Version 2\n;; All keys relative to " + escape(relativeTo) + "\n\n#arch=" + arch + "\n";
    }
    // Opens a section. Values added by str() and raw() belong to the last section opened, because
    // each call just appends to the text.
    HiveText& key(const std::string& path)
    {
        text_ += "\n[" + escape(path) + "] 1797337979\n#time=1dd8c906b60a2d6\n";
        return *this;
    }
    HiveText& str(const std::string& name, const std::string& value)
    {
        text_ += "\"" + escape(name) + "\"=\"" + escape(value) + "\"\n";
        return *this;
    }
    // Takes the line as it stands, without escaping, for entries that str() cannot express.
    HiveText& raw(const std::string& line)
    {
        text_ += line + "\n";
        return *this;
    }
    const std::string& text() const { return text_; }

    // Puts a backslash before each backslash and quote, so C:\D7 is written as C:\\D7. Other
    // characters, line breaks included, pass unchanged.
    static std::string escape(const std::string& s)
    {
        std::string out;
        for (char c : s) {
            if (c == '\\' || c == '"')
                out += '\\';
            out += c;
        }
        return out;
    }

private:
    std::string text_;
};

// A Wine prefix in a temporary folder: dosdevices c: -> ../drive_c and z: -> /, the two hives,
// and files under drive_c.
class TestPrefix {
public:
    TestPrefix()
    {
        prefix_ = tmp_ / "prefix";
        std::filesystem::create_directories(prefix_ / "dosdevices");
        std::filesystem::create_directories(prefix_ / "drive_c/windows/system32");
        std::filesystem::create_directories(prefix_ / "drive_c/windows/syswow64");
        // The relative target resolves from dosdevices, so it leads to the drive_c beside it.
        std::filesystem::create_directory_symlink("../drive_c", prefix_ / "dosdevices/c:");
        std::filesystem::create_directory_symlink("/", prefix_ / "dosdevices/z:");
        places_.runUser = tmp_ / "run/user";
        places_.tmp = tmp_ / "tmp";
        places_.upstreamTmp = tmp_ / "tmp";
        // A fixed number, not the running user's; startWineServer() builds its folder name from
        // the same field.
        places_.uid = 1000;
    }

    const std::filesystem::path& path() const { return prefix_; }
    const std::filesystem::path& root() const { return tmp_.path(); }
    const vexil::registry::WineServerPlaces& places() const { return places_; }

    void writeHives(const std::string& system, const std::string& user)
    {
        writeFile(prefix_ / "system.reg", system);
        writeFile(prefix_ / "user.reg", user);
    }
    // A file under drive_c, named by its Windows path below C:\ with "/" separators.
    void addFile(const std::string& underC, const std::string& content = "x")
    {
        // The path may climb out of drive_c: "../../bin/a.dll" lands in root()/bin, beside the
        // prefix.
        writeFile(prefix_ / "drive_c" / underC, content);
    }
    bool hasFile(const std::string& underC) const { return std::filesystem::exists(prefix_ / "drive_c" / underC); }

    // Every file below the temporary folder with its content, to prove that nothing changed.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        for (auto it = std::filesystem::recursive_directory_iterator(tmp_.path()); it != decltype(it)(); ++it) {
            // Links are tested first because is_regular_file() follows them. They are recorded by
            // target and not entered, as z: leads to the whole file system.
            if (it->is_symlink()) {
                it.disable_recursion_pending();
                files[it->path().string()] = "-> " + std::filesystem::read_symlink(it->path()).string();
            } else if (it->is_regular_file()) {
                files[it->path().string()] = readFile(it->path());
            }
        }
        return files;
    }

    // A wineserver "running" in this prefix, found where upstream Wine keeps its folder.
    std::unique_ptr<HeldLock> startWineServer() const
    {
        struct stat st {};
        ::stat(prefix_.c_str(), &st);
        char name[64];
        // Device and inode of the prefix folder in hex name the server's folder: device 0x803 and
        // inode 0x1f give server-803-1f.
        std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
        return std::make_unique<HeldLock>(places_.upstreamTmp / (".wine-" + std::to_string(places_.uid)) / name / "lock");
    }

    vexil::files::FileSystem fileSystem(vexil::files::PrefixArch arch) const
    {
        return vexil::files::FileSystem(vexil::files::PathMapper(prefix_, arch), tmp_ / "bin/VexilInstaller");
    }

private:
    TempDir tmp_;
    std::filesystem::path prefix_;
    vexil::registry::WineServerPlaces places_;
};
