/*
 * Runs FileSystem against a Wine-style prefix built on the real disk: a test lays out files,
 * folders and links by host path, hands FileSystem the Windows path, then checks the answer and
 * what is left on disk. The fixture keeps the prefix, and its files() builds a FileSystem for a
 * chosen architecture and program path. Failure reasons are compared as exact text, so rewording
 * one breaks the test that expects it. The last test asks the same paths with and without a
 * LookupCache and wants equal answers.
 */
#include <vexil/files/file_system.h>

#include <vexil/testing/as_user.h>
#include <vexil/testing/temp_dir.h>

#include "prefix_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using namespace vexil::files;
using vexil::Result;
using vexil::testing::TempDir;
using vexil::testing::canSwitchUser;
using vexil::testing::nobodyId;
using vexil::testing::readFile;
using vexil::testing::writeFile;
namespace fs = std::filesystem;

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix = tmp / "prefix";
        makePrefixLayout(prefix);
        c = prefix / "drive_c";
    }

    // An empty program stands for tmp/bin/VexilInstaller. The tests create no such file, at most
    // its folder.
    FileSystem files(PrefixArch arch = PrefixArch::win32, fs::path program = {}) const
    {
        return FileSystem(PathMapper(prefix, arch), program.empty() ? tmp / "bin/VexilInstaller" : program);
    }

    TempDir tmp;
    fs::path prefix;
    // Host path of drive_c, used to lay out files. Looked-up paths come back through the drive
    // link instead, as prefix/dosdevices/c:/...
    fs::path c;
};

TEST_F(FileSystemTest, FileExistsOnlyForFiles)
{
    writeFile(c / "Kit/VexilRegister.pas", "unit");
    FileSystem fsys = files();
    EXPECT_TRUE(fsys.fileExists("C:\\Kit\\VexilRegister.pas"));
    EXPECT_TRUE(fsys.fileExists("c:\\kit\\vexilregister.PAS"));
    EXPECT_FALSE(fsys.fileExists("C:\\Kit"));
    EXPECT_FALSE(fsys.fileExists("C:\\Kit\\Missing.pas"));
    EXPECT_FALSE(fsys.fileExists("Q:\\Kit\\VexilRegister.pas"));
}

TEST_F(FileSystemTest, DeletesRegularFilesOnlyAndSaysWhyNot)
{
    writeFile(c / "Bpl/x.bpl", "package");
    fs::create_directories(c / "Bpl/folder.bpl");
    // The link's target is an existing regular file, so the refusal below shows that the link
    // itself is judged and not what it points to.
    fs::create_symlink(c / "Bpl/x.bpl", c / "Bpl/link.bpl");
    FileSystem fsys = files();

    const struct {
        const char* path;
        std::string reason;
    } refused[] = {
        {"C:\\Bpl\\folder.bpl", "it is a folder, not a file"},
        {"C:\\Bpl\\link.bpl", "it is a link, not a file"},
        {"C:\\Bpl\\missing.bpl", "No such file or directory"},
        {"\\\\server\\share\\x.bpl", "\"\\\\server\\share\\x.bpl\" lies on no drive"},
    };
    for (const auto& r : refused) {
        const Result<void> deleted = fsys.deleteFile(r.path);
        EXPECT_FALSE(deleted.ok) << r.path;
        EXPECT_EQ(deleted.error, r.reason) << r.path;
    }
    EXPECT_TRUE(fs::exists(c / "Bpl/folder.bpl"));
    EXPECT_TRUE(fs::is_symlink(c / "Bpl/link.bpl"));

    // Deleted only after the refused cases, since link.bpl must still point to a real file while
    // it is tried. The spelling differs from the disk's in both folder and file name.
    EXPECT_TRUE(fsys.deleteFile("C:\\BPL\\X.bpl").ok);
    EXPECT_FALSE(fs::exists(c / "Bpl/x.bpl"));
    EXPECT_EQ(fsys.deleteFile("C:\\Bpl\\x.bpl").error, "No such file or directory") << "nothing left to delete";
}

TEST_F(FileSystemTest, MovesAFileBelowAKeepFolderWithItsFoldersAndNeverOverAnother)
{
    writeFile(c / "Bpl/x.bpl", "package");
    writeFile(c / "Bpl/y.bpl", "second");
    fs::create_directories(c / "Bpl/folder.bpl");
    const fs::path keep = tmp / "removed";
    // The keep folder mirrors the prefix: prefix/drive_c/Bpl/x.bpl goes to
    // removed/drive_c/Bpl/x.bpl. Here y.bpl is already taken there, while x.bpl is free.
    writeFile(keep / "drive_c/Bpl/y.bpl", "kept before");
    FileSystem fsys = files();

    // The path is spelled bpl\X.BPL, yet the kept file is named Bpl/x.bpl: the names come from the
    // disk, not from the caller.
    ASSERT_TRUE(fsys.moveFileInto("C:\\bpl\\X.BPL", keep).ok);
    EXPECT_FALSE(fs::exists(c / "Bpl/x.bpl"));
    EXPECT_EQ(readFile(keep / "drive_c/Bpl/x.bpl"), "package");

    const Result<void> taken = fsys.moveFileInto("C:\\Bpl\\y.bpl", keep);
    EXPECT_FALSE(taken.ok);
    EXPECT_EQ(taken.error, "File exists");
    EXPECT_EQ(readFile(c / "Bpl/y.bpl"), "second");
    EXPECT_EQ(readFile(keep / "drive_c/Bpl/y.bpl"), "kept before");

    EXPECT_EQ(fsys.moveFileInto("C:\\Bpl\\folder.bpl", keep).error, "it is a folder, not a file");
    EXPECT_TRUE(fs::is_directory(c / "Bpl/folder.bpl"));
    // A file where a folder must be made.
    writeFile(tmp / "blocked/drive_c", "not a folder");
    // drive_c is a regular file below tmp/blocked, so the folder for the kept file cannot be made,
    // and y.bpl must still be in place afterwards.
    const Result<void> blocked = fsys.moveFileInto("C:\\Bpl\\y.bpl", tmp / "blocked");
    EXPECT_FALSE(blocked.ok);
    EXPECT_NE(blocked.error.find("is no folder"), std::string::npos) << blocked.error;
    EXPECT_TRUE(fs::exists(c / "Bpl/y.bpl"));
}

// A folder link on the way that another user planted (root working on a prefix in which a
// folder is that user's) leads out of the prefix: the file it reaches is neither moved nor
// deleted. A link of the running user's own is followed as before.
TEST_F(FileSystemTest, TakesNothingAwayThroughAFolderLinkOfAnotherUser)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "needs root to give a link to another user";
    writeFile(tmp / "outside/x.bpl", "not the prefix's");
    fs::create_directory_symlink(tmp / "outside", c / "Bpl");
    // lchown changes the owner of the link itself; chown would follow it and change the folder
    // outside.
    ASSERT_EQ(::lchown((c / "Bpl").c_str(), nobodyId, nobodyId), 0);
    const fs::path keep = tmp / "removed";
    FileSystem fsys = files();

    EXPECT_EQ(fsys.moveFileInto("C:\\Bpl\\x.bpl", keep).error, "a folder on the way is a link owned by another user");
    EXPECT_EQ(fsys.deleteFile("C:\\Bpl\\x.bpl").error, "a folder on the way is a link owned by another user");
    EXPECT_EQ(readFile(tmp / "outside/x.bpl"), "not the prefix's");
    EXPECT_FALSE(fs::exists(keep / "drive_c/Bpl/x.bpl"));

    // Only the link's owner changes here, to root, who runs this test. The same move then
    // succeeds, so the refusal above came from the owner and not from the link leading outside.
    ASSERT_EQ(::lchown((c / "Bpl").c_str(), 0, 0), 0);
    EXPECT_TRUE(fsys.moveFileInto("C:\\Bpl\\x.bpl", keep).ok) << "a link of the running user";
    EXPECT_EQ(readFile(keep / "drive_c/Bpl/x.bpl"), "not the prefix's");
}

TEST_F(FileSystemTest, CopiesIntoTheSystemFolderReplacingTheTarget)
{
    writeFile(tmp / "bin/DLLs/D3DX81ab.dll", "new library");
    // In a win64 prefix system32 is mapped to syswow64, so this is the file the copy to
    // C:\windows\system32 must replace. systemDirectory() still names system32; the redirection
    // happens when the path is turned into a host path.
    writeFile(c / "windows/syswow64/D3DX81ab.dll", "old library");
    FileSystem fsys = files(PrefixArch::win64);
    EXPECT_EQ(fsys.systemDirectory(), "C:\\windows\\system32");

    std::string source = fsys.programFolder() + "DLLs\\D3DX81ab.dll";
    const Result<void> copied = fsys.copyFile(source, fsys.systemDirectory() + "\\D3DX81ab.dll");
    ASSERT_TRUE(copied.ok) << copied.error;
    EXPECT_EQ(readFile(c / "windows/syswow64/D3DX81ab.dll"), "new library");
    EXPECT_FALSE(fs::exists(c / "windows/system32/D3DX81ab.dll"));

    const Result<void> noSource =
        fsys.copyFile(fsys.programFolder() + "DLLs\\MPPSDK.dll", "C:\\windows\\system32\\MPPSDK.dll");
    EXPECT_EQ(noSource.error, "No such file or directory");
    EXPECT_FALSE(fs::exists(c / "windows/syswow64/MPPSDK.dll"));
    // Into a folder that is not there: no copy, no stray file.
    const Result<void> noFolder = fsys.copyFile(source, "C:\\missing\\D3DX81ab.dll");
    EXPECT_EQ(noFolder.error, "No such file or directory");
}

TEST_F(FileSystemTest, ReadsAWholeFileOrSaysWhyNot)
{
    writeFile(c / "Kit/DirectMusic.pas", "unit DirectMusic;\r\n");
    fs::create_directories(c / "Kit/Folder.pas");
    FileSystem fsys = files();
    const Result<std::string> read = fsys.readFile("c:\\kit\\directmusic.PAS");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value, "unit DirectMusic;\r\n");
    EXPECT_EQ(fsys.readFile("C:\\Kit\\Missing.pas").error, "No such file or directory");
    EXPECT_EQ(fsys.readFile("C:\\Kit\\Folder.pas").error, "a folder is in the way");
}

TEST_F(FileSystemTest, ProgramFolderIsAWindowsPathEndingInABackslash)
{
    fs::create_directories(tmp / "bin");
    std::string expected = "Z:" + fs::canonical(tmp / "bin").string() + "\\";
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(files().programFolder(), expected);

    fs::create_directories(c / "Vexil");
    EXPECT_EQ(files(PrefixArch::win32, c / "Vexil/VexilInstaller").programFolder(), "C:\\Vexil\\");

    FileSystem hostOnly(PathMapper(), tmp / "bin/VexilInstaller");
    EXPECT_EQ(hostOnly.programFolder(), fs::canonical(tmp / "bin").string() + "/");
}

}  // namespace

namespace {

// A run asks the same folders again and again through one cache; every answer must be the one
// the disk gives without it, in whatever order the paths come and however often.
TEST_F(FileSystemTest, CachedLookupsAnswerAsTheDiskDoes)
{
    writeFile(c / "Libs/Pkg/Source/DirectDraw.pas", "x");
    writeFile(c / "Libs/Pkg/readme.txt", "x");
    writeFile(c / "Libs/Upper/FILE.PAS", "x");
    writeFile(c / "Libs/Upper/file.pas", "x");  // two spellings: the first in name order wins
    // clang-format off
    writeFile(c / "Libs/Stra\xc3\x9f" "e/K.pas", "x");
    // clang-format on
    writeFile(c / "windows/syswow64/d3dx81ab.dll", "x");
    // This library is only in system32 and d3dx81ab.dll only in syswow64, so the win32 and win64
    // passes can answer differently for the same path.
    writeFile(c / "windows/system32/only64.dll", "x");
    fs::create_directories(c / "Libs/Folder.pas");
    fs::create_symlink("Pkg", c / "Libs/Linked");
    fs::create_symlink("nowhere", c / "Libs/Dangling");
    fs::create_symlink("Source/DirectDraw.pas", c / "Libs/Pkg/Link.pas");

    // clang-format off
    const std::vector<std::string> paths = {
        "C:\\Libs\\Pkg\\Source\\DirectDraw.pas", "c:\\LIBS\\pkg\\source\\directdraw.PAS",
        "C:\\Libs\\Pkg\\Source\\VexilRegister.pas", "C:\\Libs\\Missing\\Source\\DirectDraw.pas",
        "C:\\Libs\\Pkg\\readme.txt\\DirectDraw.pas", "C:\\Libs\\Upper\\File.pas", "C:\\Libs\\upper\\FILE.pas",
        "C:\\Libs\\STRA\xc3\x9f" "E\\k.PAS", "C:\\Libs\\Folder.pas", "C:\\Libs\\Folder.pas\\",
        "C:\\Libs\\Linked\\Source\\DirectDraw.pas", "C:\\Libs\\Dangling\\DirectDraw.pas", "C:\\Libs\\Pkg\\Link.pas",
        "C:\\Libs\\Pkg\\..\\Pkg\\Source\\.\\DirectDraw.pas", "C:\\Libs\\Pkg\\Source\\..", "C:\\windows\\system32\\D3DX81ab.dll",
        "C:\\windows\\system32\\only64.dll", "C:\\windows\\System32", "C:\\Libs", "C:\\", "C:DirectDraw.pas",
        "Libs\\Pkg\\readme.txt", "\\Libs\\Pkg\\readme.txt", "C:\\readme.txt", "C:\\Libs\\readme.txt", "readme.txt", "Q:\\Libs\\Pkg\\readme.txt", "\\\\server\\share\\x.pas", "",
    };
    // clang-format on
    std::error_code ec;
    // The current folder belongs to the whole process, so it is saved here and put back after the
    // loop.
    const fs::path oldCurrent = fs::current_path(ec);
    // Relative paths are relative to the current folder; "C:\readme.txt" is not.
    fs::current_path(c / "Libs/Pkg");
    for (PrefixArch arch : {PrefixArch::win32, PrefixArch::win64}) {
        FileSystem fileSystem = files(arch);
        // One cache for each architecture, since the same Windows path may lead to different host
        // folders in the two.
        LookupCache cache;
        // The first round fills the cache, the second asks it again for answers it may already
        // hold.
        for (int round = 0; round < 2; ++round) {
            for (const std::string& path : paths) {
                std::optional<fs::path> cached = fileSystem.existingFile(path, &cache);
                EXPECT_EQ(cached.has_value(), fileSystem.fileExists(path)) << path;
                std::optional<fs::path> direct = fileSystem.existingFile(path);
                EXPECT_EQ(cached, direct) << path;
                // Also compares paths that are no files, where existingFile() is empty and would
                // hide a wrong mapping.
                EXPECT_EQ(fileSystem.paths().toHost(path, &cache), fileSystem.paths().toHost(path)) << path;
            }
        }
    }
    // The loop uses EXPECT, which goes on after a mismatch; an ASSERT would leave the test early
    // and skip this line.
    fs::current_path(oldCurrent);
    // Some of them do exist, so the comparison above is not between two empty answers.
    EXPECT_TRUE(files().existingFile("c:\\LIBS\\pkg\\source\\directdraw.PAS").has_value());
    // FILE.PAS comes before file.pas because capitals have the smaller byte values, so it wins
    // although neither spelling matches FILE.pas exactly.
    EXPECT_EQ(*files().existingFile("C:\\Libs\\upper\\FILE.pas"), prefix / "dosdevices/c:/Libs/Upper/FILE.PAS");
    EXPECT_TRUE(files(PrefixArch::win64).existingFile("C:\\windows\\system32\\D3DX81ab.dll").has_value());
}

}  // namespace
