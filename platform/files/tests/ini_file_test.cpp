/*
 * Checks that IniFile finds settings loosely but changes files sparingly. The read test looks up
 * sections and keys in one awkward sample; the write tests compare the whole file afterwards, so
 * comments, order and line ends count as much as the new value. The failure tests expect an
 * IniWriteError with an exact reason and nothing changed on disk.
 */
#include <vexil/files/ini_file.h>

#include <vexil/testing/as_user.h>
#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vexil::files;
using vexil::testing::TempDir;
using vexil::testing::nobodyId;
using vexil::testing::readFile;
using vexil::testing::writeFile;
namespace fs = std::filesystem;

namespace {

// Built to catch wrong matches: Vexil also stands in [Other], DirectX occurs in [paths] only as a
// comment, and its one real value is in a second [Paths], which must be ignored.
const std::string settings =
    "; kept as it is\r\n"
    "[Other]\r\n"
    "Vexil=not this one\r\n"
    "\r\n"
    "[paths]\r\n"
    "  VEXIL = C:\\Kit\\Source\\  \r\n"
    ";DirectX=commented out\r\n"
    "Empty=\r\n"
    "\r\n"
    "[Paths]\r\n"
    "DirectX=second section of the same name\r\n";

TEST(IniFileRead, FindsSectionsAndKeysWithoutRegardToCase)
{
    TempDir tmp;
    writeFile(tmp / "a.ini", settings);
    IniFile ini(tmp / "a.ini");
    EXPECT_EQ(ini.readString("Paths", "Vexil", "default"), "C:\\Kit\\Source\\");
    EXPECT_EQ(ini.readString("PATHS", "empty", "default"), "") << "a key with no text is not missing";
    EXPECT_EQ(ini.readString("Paths", "DirectX", "default"), "default")
        << "comment lines hold no keys, and only the first section of a name counts";
    EXPECT_EQ(ini.readString("Missing", "Vexil", "default"), "default");
    EXPECT_EQ(IniFile(tmp / "none.ini").readString("Paths", "Vexil", "d"), "d");
}

TEST(IniFileWrite, ReplacesOneLineAndKeepsTheRest)
{
    TempDir tmp;
    writeFile(tmp / "a.ini", settings);
    IniFile ini(tmp / "a.ini");
    ini.writeString("Paths", "Vexil", "Z:\\new");
    std::string expected = settings;
    const std::string old = "  VEXIL = C:\\Kit\\Source\\  ";
    // The changed line keeps the file's spelling VEXIL, not the caller's Vexil, and loses the
    // spaces around the equals sign and at both ends.
    expected.replace(expected.find(old), old.size(), "VEXIL=Z:\\new");
    EXPECT_EQ(readFile(tmp / "a.ini"), expected);

    // A new key goes after the section's last line, before the blank that ends it.
    ini.writeString("paths", "DirectX", "Z:\\dx");
    // Empty=\r\n is 8 characters (5 letters, the equals sign, 2 for the line end), so the new line
    // is expected right after it.
    expected.insert(expected.find("Empty=\r\n") + 8, "DirectX=Z:\\dx\r\n");
    EXPECT_EQ(readFile(tmp / "a.ini"), expected);
    EXPECT_EQ(ini.readString("Paths", "DirectX", ""), "Z:\\dx");
}

TEST(IniFileWrite, CreatesTheFileOrAppendsASection)
{
    TempDir tmp;
    IniFile fresh(tmp / "VexilInstaller.ini");
    fresh.writeString("Paths", "Vexil", "Z:\\kit\\");
    fresh.writeString("Paths", "DirectX", "Z:\\kit\\directx8");
    EXPECT_EQ(readFile(tmp / "VexilInstaller.ini"), "[Paths]\r\nVexil=Z:\\kit\\\r\nDirectX=Z:\\kit\\directx8\r\n");

    writeFile(tmp / "unix.ini", "[Other]\nx=1");
    IniFile unix(tmp / "unix.ini");
    unix.writeString("Paths", "Vexil", "v");
    // The file uses \n and lacks a last line end, so one is added, then a blank line and the
    // section, all with the file's own \n. A new file gets \r\n.
    EXPECT_EQ(readFile(tmp / "unix.ini"), "[Other]\nx=1\n\n[Paths]\nVexil=v\n");
}

TEST(IniFileWrite, UnwritableFileIsReportedAndLeftAlone)
{
    TempDir tmp;
    fs::create_directories(tmp / "VexilInstaller.ini");  // a folder where the file should be
    writeFile(tmp / "VexilInstaller.ini/inside", "keep");
    const struct {
        fs::path file;
        std::string reason;
    } cases[] = {
        {tmp / "VexilInstaller.ini", "it cannot be read (a folder is in the way)"},
        {tmp / "missing/VexilInstaller.ini", "No such file or directory"},
    };
    for (const auto& [file, reason] : cases) {
        IniFile ini(file);
        try {
            ini.writeString("Paths", "Vexil", "x");
            ADD_FAILURE() << "no error for " << file;
        } catch (const IniWriteError& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + file.string());
            EXPECT_EQ(error.reason(), reason);
        }
    }
    EXPECT_EQ(readFile(tmp / "VexilInstaller.ini/inside"), "keep");
    EXPECT_FALSE(fs::exists(tmp / "missing"));
    // No temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), {}), 1);
}

// A settings file that is there but cannot be read is not replaced by one that holds only the
// new key.
TEST(IniFileWrite, UnreadableFileIsReportedAndLeftAlone)
{
    if (!vexil::testing::canSwitchUser())
        GTEST_SKIP() << "needs root to act as a user who may write the file but not read it";
    TempDir tmp;
    // Anyone may create files in this folder, so the refusal has to come from reading the old file
    // and not from a folder that cannot be written.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0777), 0);
    const fs::path file = tmp / "VexilInstaller.ini";
    writeFile(file, settings);
    ASSERT_EQ(::chown(file.c_str(), nobodyId, nobodyId), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
    // The result tells the outcomes apart: 0 for the expected reason, 1 for no error, 2 for
    // another reason.
    const int refused = vexil::testing::runAsUser(nobodyId, [&] {
        try {
            IniFile(file).writeString("Paths", "Vexil", "x");
            return 1;
        } catch (const IniWriteError& error) {
            return error.reason() == "it cannot be read (Permission denied)" ? 0 : 2;
        }
    });
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(readFile(file), settings);
}

}  // namespace
