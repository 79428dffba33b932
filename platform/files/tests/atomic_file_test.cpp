#include <vexil/files/atomic_file.h>

#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <iterator>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vexil::files;
using vexil::testing::TempDir;
using vexil::testing::readFile;
using vexil::testing::writeFile;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& file)
{
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_mode & 07777;
}

long entries(const fs::path& folder)
{
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

TEST(AtomicFile, ReplacesAWritableFileAndKeepsItsMode)
{
    TempDir tmp;
    const fs::path file = tmp / "settings.ini";
    for (mode_t mode : {0600, 0640, 0464, 0446}) {
        SCOPED_TRACE(mode);
        writeFile(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        if (::geteuid() != 0 && (mode & S_IWUSR) == 0)
            continue;  // only root may overwrite a file whose write bits are for others
        writeFileAtomically(file, "new content");
        EXPECT_EQ(readFile(file), "new content");
        EXPECT_EQ(modeOf(file), mode);
        EXPECT_EQ(entries(tmp.path()), 1) << "no temporary file left behind";
        fs::remove(file);
    }
    writeFileAtomically(file, "fresh");
    EXPECT_EQ(readFile(file), "fresh");
    EXPECT_EQ(modeOf(file), 0644u);
}

// A read-only file could not be overwritten in place, so it is not replaced either; root included,
// which is how CI runs.
TEST(AtomicFile, RefusesAFileWithoutWriteBitsAndKeepsItByteForByte)
{
    TempDir tmp;
    const fs::path file = tmp / "flare.bmp";
    const std::string old("BM\0\x01old bytes\r\n", 15);
    for (mode_t mode : {0444, 0400, 0555, 0000}) {
        SCOPED_TRACE(mode);
        writeFile(file, old);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        try {
            writeFileAtomically(file, "replacement");
            ADD_FAILURE() << "a read-only file was replaced";
        } catch (const FileWriteError& error) {
            EXPECT_EQ(error.file(), file);
            EXPECT_FALSE(error.reason().empty());
        }
        ::chmod(file.c_str(), 0600);  // so that root and everyone else can read it back
        EXPECT_EQ(readFile(file), old);
        EXPECT_EQ(entries(tmp.path()), 1) << "no temporary file left behind";
        fs::remove(file);
    }
}

// A file of another user in a folder everyone may write to: the folder would allow the rename,
// the file does not allow the write, so it stays. Needs root to set up the second user.
TEST(AtomicFile, RefusesAnotherUsersFileInASharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to write as a second user";
    TempDir tmp;
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0711), 0);  // the second user may pass through
    const fs::path shared = tmp / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);  // writable by all, no sticky bit
    const fs::path theirs = shared / "theirs.ini";
    const fs::path mine = shared / "mine.ini";
    writeFile(theirs, "[Paths]\r\n");
    ASSERT_EQ(::chmod(theirs.c_str(), 0644), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another user: nobody's ids. Exit codes say which step went wrong.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        try {
            writeFileAtomically(theirs, "mine now");
            ::_exit(11);
        } catch (const FileWriteError&) {
        }
        try {
            writeFileAtomically(mine, "a new file of my own");
        } catch (const FileWriteError&) {
            ::_exit(12);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no second user, 11: replaced their file, 12: could not write its own";
    EXPECT_EQ(readFile(theirs), "[Paths]\r\n");
    EXPECT_EQ(readFile(mine), "a new file of my own");
    EXPECT_EQ(entries(shared), 2) << "no temporary file left behind";
}

TEST(AtomicFile, RefusesAFolderOrAMissingFolder)
{
    TempDir tmp;
    fs::create_directory(tmp / "taken");
    for (const fs::path& file : {tmp / "taken", tmp / "missing" / "file"}) {
        SCOPED_TRACE(file);
        EXPECT_THROW(writeFileAtomically(file, "x"), FileWriteError);
    }
    EXPECT_TRUE(fs::is_directory(tmp / "taken"));
    EXPECT_EQ(entries(tmp.path()), 1);
}

}  // namespace
