#pragma once

// Wine prefixes for tests: registry text in the form Wine writes it, and a prefix with drives,
// hives and files in a temporary folder of its own.

#include <vexil/files/file_system.h>
#include <vexil/registry/wine_prefix.h>
#include <vexil/testing/held_lock.h>
#include <vexil/testing/temp_dir.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace vexil::testing {

// Registry text in the form Wine writes it, built key by key.
class HiveText {
public:
    HiveText(const std::string& relativeTo, const std::string& arch);
    HiveText& key(const std::string& path);
    HiveText& str(const std::string& name, const std::string& value);
    HiveText& raw(const std::string& line);
    const std::string& text() const { return text_; }

    // Backslashes and double quotes escaped as in a hive file.
    static std::string escape(const std::string& s);

private:
    std::string text_;
};

// A Wine prefix in a temporary folder: dosdevices c: -> ../drive_c and z: -> /, the two hives,
// and files under drive_c. The wineserver's folders lie in the same temporary folder.
class TestPrefix {
public:
    TestPrefix();

    const std::filesystem::path& path() const { return prefix_; }
    const std::filesystem::path& root() const { return tmp_.path(); }
    const vexil::registry::WineServerPlaces& places() const { return places_; }

    void writeHives(const std::string& system, const std::string& user);
    // A file under drive_c, named by its Windows path below C:\ with "/" separators.
    void addFile(const std::string& underC, const std::string& content = "x");
    bool hasFile(const std::string& underC) const;

    // Every file below the temporary folder with its content, to prove that nothing changed.
    std::map<std::string, std::string> snapshot() const;

    // A wineserver "running" in this prefix, found where upstream Wine keeps its folder.
    std::unique_ptr<HeldLock> startWineServer() const;

    // The files as a program at <root>/bin/VexilInstaller sees them through the prefix's drives.
    vexil::files::FileSystem fileSystem(vexil::files::PrefixArch arch) const;

private:
    TempDir tmp_;
    std::filesystem::path prefix_;
    vexil::registry::WineServerPlaces places_;
};

}  // namespace vexil::testing
