#include <vexil/files/file_system.h>

#include <vexil/testing/temp_dir.h>

#include "prefix_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vexil::files;
using vexil::testing::TempDir;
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

    FileSystem files(PrefixArch arch = PrefixArch::win32, fs::path program = {}) const
    {
        return FileSystem(PathMapper(prefix, arch), program.empty() ? tmp / "bin/VexilInstaller" : program);
    }

    TempDir tmp;
    fs::path prefix;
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

TEST_F(FileSystemTest, DeletesRegularFilesOnly)
{
    writeFile(c / "Bpl/x.bpl", "package");
    fs::create_directories(c / "Bpl/folder.bpl");
    fs::create_symlink(c / "Bpl/x.bpl", c / "Bpl/link.bpl");
    FileSystem fsys = files();

    EXPECT_FALSE(fsys.deleteFile("C:\\Bpl\\folder.bpl"));
    EXPECT_FALSE(fsys.deleteFile("C:\\Bpl\\link.bpl"));
    EXPECT_TRUE(fs::exists(c / "Bpl/folder.bpl"));
    EXPECT_TRUE(fs::is_symlink(c / "Bpl/link.bpl"));

    EXPECT_TRUE(fsys.deleteFile("C:\\BPL\\X.bpl"));
    EXPECT_FALSE(fs::exists(c / "Bpl/x.bpl"));
    EXPECT_FALSE(fsys.deleteFile("C:\\Bpl\\x.bpl")) << "nothing left to delete";
}

TEST_F(FileSystemTest, CopiesIntoTheSystemFolderReplacingTheTarget)
{
    writeFile(tmp / "bin/DLLs/D3DX81ab.dll", "new library");
    writeFile(c / "windows/syswow64/D3DX81ab.dll", "old library");
    FileSystem fsys = files(PrefixArch::win64);
    EXPECT_EQ(fsys.systemDirectory(), "C:\\windows\\system32");

    std::string source = fsys.programFolder() + "DLLs\\D3DX81ab.dll";
    ASSERT_TRUE(fsys.copyFile(source, fsys.systemDirectory() + "\\D3DX81ab.dll"));
    EXPECT_EQ(readFile(c / "windows/syswow64/D3DX81ab.dll"), "new library");
    EXPECT_FALSE(fs::exists(c / "windows/system32/D3DX81ab.dll"));

    EXPECT_FALSE(fsys.copyFile(fsys.programFolder() + "DLLs\\MPPSDK.dll", "C:\\windows\\system32\\MPPSDK.dll"));
    EXPECT_FALSE(fs::exists(c / "windows/syswow64/MPPSDK.dll"));
    // Into a folder that is not there: no copy, no stray file.
    EXPECT_FALSE(fsys.copyFile(source, "C:\\missing\\D3DX81ab.dll"));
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
