#include <vexil/files/path_mapper.h>

#include <vexil/testing/temp_dir.h>

#include "prefix_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vexil::files;
using vexil::testing::TempDir;
using vexil::testing::writeFile;
namespace fs = std::filesystem;

namespace {

// A prefix laid out as Wine lays it out: c: -> ../drive_c, z: -> /, plus a second data drive.
class PrefixFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The layout comes first: it creates `dosdevices`, where the links below are placed.
        prefix = tmp / "prefix";
        makePrefixLayout(prefix);
        fs::create_directories(tmp / "data");
        writeFile(prefix / "drive_c/Program Files/Borland/Delphi7/Bin/dclx70.bpl", "x");
        fs::create_directory_symlink(tmp / "data", prefix / "dosdevices/d:");
        fs::create_symlink("/dev/null", prefix / "dosdevices/c::");  // a raw device, no drive
        writeFile(prefix / "dosdevices/readme", "");
        // Resolved because a drive's target is compared in its resolved form, and the temporary
        // folder may itself lie behind a link.
        driveC = fs::canonical(prefix / "drive_c");
    }

    TempDir tmp;
    fs::path prefix;
    fs::path driveC;
};

TEST_F(PrefixFixture, ListsTheDrivesInLetterOrder)
{
    PathMapper mapper(prefix, PrefixArch::win32);
    std::vector<Drive> drives = mapper.drives();
    // Of the five entries in `dosdevices`, `c::` and `readme` are no drives. ASSERT ends the test
    // before a shorter list is indexed.
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].target, driveC);
    EXPECT_EQ(drives[1].letter, 'D');
    EXPECT_EQ(drives[2].letter, 'Z');
    EXPECT_EQ(drives[2].target, fs::path("/"));
}

TEST_F(PrefixFixture, MapsWindowsPathsToHostPaths)
{
    PathMapper mapper(prefix, PrefixArch::win32);
    const fs::path c = prefix / "dosdevices/c:";
    struct Case {
        std::string windows;
        fs::path host;
    } cases[] = {
        {"C:\\Program Files\\Borland", c / "Program Files/Borland"},
        // Wrong case everywhere: found the way Wine finds it.
        {"c:\\PROGRAM FILES\\borland\\DELPHI7\\bin\\DCLX70.BPL", c / "Program Files/Borland/Delphi7/Bin/dclx70.bpl"},
        {"C:/Program Files/./Borland/../Borland\\\\Delphi7\\", c / "Program Files/Borland/Delphi7"},
        // ".." stops at the drive's root instead of leaving the drive.
        {"C:\\..\\..\\..\\etc\\passwd", c / "etc/passwd"},
        // A missing part keeps its spelling, and so does everything after it.
        {"C:\\Program Files\\New Folder\\Sub", c / "Program Files/New Folder/Sub"},
        {"Z:\\usr\\share", prefix / "dosdevices/z:/usr/share"},
        {"C:\\windows\\System32\\x.dll", c / "windows/system32/x.dll"},
    };
    // In the third case `.` is dropped, `..` cancels the first Borland, and the doubled and final
    // backslashes add no part, which leaves Program Files/Borland/Delphi7.
    for (const Case& t : cases) {
        auto host = mapper.toHost(t.windows);
        ASSERT_TRUE(host.has_value()) << t.windows;
        EXPECT_EQ(*host, t.host) << t.windows;
    }
    EXPECT_FALSE(mapper.toHost("Q:\\nowhere").has_value()) << "a drive the prefix does not have";
    EXPECT_FALSE(mapper.toHost("\\\\server\\share\\x").has_value());
}

TEST_F(PrefixFixture, SystemFolderOfA64BitPrefixIsSysWow64)
{
    PathMapper mapper(prefix, PrefixArch::win64);
    // `system32` turns into `syswow64`, where a 64-bit prefix keeps the 32-bit system files; the
    // missing DLL keeps its spelling.
    EXPECT_EQ(*mapper.toHost("C:\\WINDOWS\\system32\\D3DX81ab.dll"),
              prefix / "dosdevices/c:/windows/syswow64/D3DX81ab.dll");
    EXPECT_EQ(*mapper.toHost("C:\\windows\\fonts"), prefix / "dosdevices/c:/windows/fonts");
}

TEST_F(PrefixFixture, MapsHostPathsBackUnderTheLongestMatchingDrive)
{
    PathMapper mapper(prefix, PrefixArch::win32);
    EXPECT_EQ(mapper.toWindows(prefix / "drive_c/Program Files/Borland"), "C:\\Program Files\\Borland");
    EXPECT_EQ(mapper.toWindows(prefix / "drive_c"), "C:\\");
    // The folder lies under both D: and Z:, whose target is `/`; D: wins by its longer target.
    EXPECT_EQ(mapper.toWindows(tmp / "data/sub/"), "D:\\sub");
    EXPECT_EQ(mapper.toWindows("/usr/share"), "Z:\\usr\\share");
    // The way back leads to the same place.
    EXPECT_EQ(fs::canonical(*mapper.toHost(mapper.toWindows(prefix / "drive_c/Program Files"))),
              driveC / "Program Files");
}

// Through a cache, a folder below two others is found in its own folder's listing; every answer
// (host path and whether it exists) must be the one a lookup in full gives, in either order.
// Every prefix has z: -> /, so "in one of the own drives" would hold for any file: a package
// named on C: counts only where it lies in drive_c itself, whatever folder link led there.
TEST_F(PrefixFixture, AFileOfADriveLiesInThatDriveAfterItsLinks)
{
    fs::create_directories(tmp / "elsewhere");
    writeFile(tmp / "elsewhere/x.bpl", "x");
    writeFile(tmp / "data/y.bpl", "y");
    fs::create_directory_symlink(tmp / "elsewhere", prefix / "drive_c/Link");
    fs::create_directory_symlink(tmp / "data", prefix / "drive_c/ToD");
    std::string onZ = "Z:" + (tmp / "elsewhere/x.bpl").string();
    std::replace(onZ.begin(), onZ.end(), '/', '\\');
    PathMapper mapper(prefix, PrefixArch::win32);
    const std::vector<Drive> own = mapper.ownDrives();
    struct Case {
        std::string windows;
        bool own;
    } cases[] = {
        {"C:\\Program Files\\Borland\\Delphi7\\Bin\\dclx70.bpl", true},
        {"C:\\Link\\x.bpl", false},  // out of drive_c through a folder link
        {"C:\\ToD\\y.bpl", false},   // into another drive: not the one named
        {"D:\\y.bpl", true},
        {onZ, true},  // the root drive holds everything: the caller's rights decide there
    };
    for (const Case& t : cases) {
        const std::optional<fs::path> host = mapper.toHost(t.windows);
        ASSERT_TRUE(host.has_value()) << t.windows;
        EXPECT_EQ(PathMapper::onOwnDrive(own, t.windows, *host), t.own) << t.windows;
    }
}

TEST_F(PrefixFixture, CachedLookupsOfDeepFoldersAnswerAsLookupsInFull)
{
    const fs::path c = prefix / "drive_c";
    writeFile(c / "Libs/Pkg/Source/Deep/More/Unit.pas", "x");
    writeFile(c / "Libs/Pkg/readme.txt", "x");
    writeFile(c / "windows/syswow64/Sub/Deep/sub.dll", "x");
    writeFile(c / "windows/system32/Sub/Deep/only64.dll", "x");
    fs::create_symlink("Pkg", c / "Libs/Linked");
    fs::create_symlink("nowhere", c / "Libs/Dangling");
    // clang-format off
    const std::vector<std::string> paths = {
        "C:\\Libs\\Pkg\\Source\\Deep\\More\\Unit.pas", "c:\\libs\\PKG\\source\\DEEP\\more\\unit.PAS",
        "C:/Libs/Pkg/Source/Deep/More/Unit.pas", "C:\\Libs\\Pkg\\Source\\Deep\\Gone\\Unit.pas",
        "C:\\Libs\\Pkg\\Source\\..\\Source\\Deep\\More\\Unit.pas", "C:\\Libs\\Pkg\\\\Source\\Deep\\More\\Unit.pas",
        "C:\\Libs\\Pkg\\.\\Source\\Deep\\More\\Unit.pas", "C:\\Libs\\Pkg\\Source\\Deep\\More\\..\\More\\Unit.pas",
        "C:\\Libs\\Pkg\\readme.txt\\Deep\\x.pas", "C:\\Libs\\Dangling\\Deep\\x.pas",
        "C:\\Libs\\Linked\\Source\\Deep\\More\\Unit.pas", "C:\\Libs\\Pkg\\Source\\Deep\\More",
        "C:\\windows\\SYSTEM32\\sub\\deep\\Sub.dll", "C:\\windows\\.\\system32\\Sub\\Deep\\sub.dll",
        "C:\\windows\\system32\\Sub\\Deep\\only64.dll", "Q:\\Libs\\Pkg\\Source\\Deep\\x.pas",
    };
    // clang-format on
    for (PrefixArch arch : {PrefixArch::win32, PrefixArch::win64}) {
        PathMapper mapper(prefix, arch);
        for (bool reversed : {false, true}) {
            LookupCache cache;
            for (size_t i = 0; i < paths.size(); ++i) {
                const std::string& path = paths[reversed ? paths.size() - 1 - i : i];
                std::optional<PathMapper::Lookup> cached = mapper.lookUp(path, &cache);
                std::optional<PathMapper::Lookup> full = mapper.lookUp(path);
                ASSERT_EQ(cached.has_value(), full.has_value()) << path;
                if (full) {
                    EXPECT_EQ(cached->host, full->host) << path;
                    EXPECT_EQ(cached->exists, full->exists) << path;
                }
            }
        }
    }
    // Some of them exist, so the comparison is not between answers that all say "missing".
    PathMapper win64(prefix, PrefixArch::win64);
    LookupCache cache;
    EXPECT_TRUE(win64.lookUp("c:\\libs\\PKG\\source\\DEEP\\more\\unit.PAS", &cache)->exists);
    EXPECT_TRUE(win64.lookUp("C:\\Libs\\Linked\\Source\\Deep\\More\\Unit.pas", &cache)->exists);
    EXPECT_EQ(win64.lookUp("C:\\windows\\SYSTEM32\\sub\\deep\\Sub.dll", &cache)->host,
              (prefix / "dosdevices/c:/windows/syswow64/Sub/Deep/sub.dll").string());
}

TEST(PathMapperWithoutPrefix, UsesHostPaths)
{
    PathMapper mapper;
    EXPECT_FALSE(mapper.hasPrefix());
    EXPECT_TRUE(mapper.drives().empty());
    // Backslashes still count as separators, and the last one is dropped.
    EXPECT_EQ(*mapper.toHost("/usr/share\\doc\\"), fs::path("/usr/share/doc"));
    EXPECT_EQ(mapper.toWindows("/usr/share"), "/usr/share");
    EXPECT_FALSE(mapper.toHost("C:\\windows\\system32").has_value()) << "no drives without a prefix";
}

TEST(NameComparison, IgnoresCaseBeyondAscii)
{
    EXPECT_TRUE(sameNameIgnoringCase("Delphi7", "DELPHI7"));
    EXPECT_TRUE(sameNameIgnoringCase("J\xC3\xB6rg", "J\xC3\x96RG"));  // ö and Ö
    EXPECT_FALSE(sameNameIgnoringCase("Delphi7", "Delphi"));
}

}  // namespace
