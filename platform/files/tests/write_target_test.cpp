// Every folder of a path keeps the rule of its last name: a link on the way is followed only when
// it belongs to the user who writes or to root, and the file is made in the folder that was
// checked, whatever is swapped in afterwards.

#include <vexil/files/atomic_file.h>
#include <vexil/files/new_file.h>
#include <vexil/files/write_target.h>

#include <vexil/testing/as_user.h>
#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexil::files;
using vexil::Result;
using vexil::testing::TempDir;
using vexil::testing::canSwitchUser;
using vexil::testing::nobodyId;
using vexil::testing::readFile;
using vexil::testing::runAsUser;
using vexil::testing::writeFile;
namespace fs = std::filesystem;

namespace {

// The refusal's reason, or "written".
std::string atomicOutcome(const fs::path& file)
{
    const Result<void, FileFailure> written = writeFileAtomically(file, "planted");
    if (written.ok)
        return "written";
    EXPECT_EQ(written.error.file, file) << "the failure names the path";
    return written.error.reason;
}

std::string newFileOutcome(const fs::path& file)
{
    const Result<NewFile, FileFailure> made = writeNewFile(file, "planted", 0644);
    if (!made.ok) {
        EXPECT_EQ(made.error.file, file) << "the failure names the path";
        return made.error.reason;
    }
    return made.value == NewFile::written ? "written" : "taken";
}

// What a file is, to the byte and owner.
struct Snapshot {
    std::string bytes;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    ino_t inode;
    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& shot, std::ostream* out)
{
    *out << '"' << shot.bytes << "\" owner " << shot.uid << ':' << shot.gid << " mode " << std::oct << shot.mode
         << std::dec << " inode " << shot.inode;
}

Snapshot snapshot(const fs::path& file)
{
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    ::chmod(file.c_str(), st.st_mode | S_IRUSR);  // so that a test not run as root reads it too
    Snapshot shot{readFile(file), st.st_uid, st.st_gid, st.st_mode, st.st_ino};
    ::chmod(file.c_str(), st.st_mode);
    return shot;
}

long entries(const fs::path& folder)
{
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

// root's folder with root's file, and a folder of nobody's beside it in which nobody plants links.
class PlantedLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!canSwitchUser())
            GTEST_SKIP() << "needs root to plant links as user nobody";
        ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
        fs::create_directory(rootdir);
        writeFile(rootdir / "old.bmp", std::string("BM\0old bytes\r\n", 14));
        ASSERT_EQ(::chmod((rootdir / "old.bmp").c_str(), 0640), 0);
        fs::create_directory(nob);
        ASSERT_EQ(::chown(nob.c_str(), nobodyId, nobodyId), 0);
        before = snapshot(rootdir / "old.bmp");
    }

    // Nobody plants `name` -> `target` in their folder, as themselves.
    void plant(const std::string& name, const std::string& target)
    {
        ASSERT_EQ(runAsUser(nobodyId, [&] { return ::symlink(target.c_str(), (nob / name).c_str()) == 0 ? 0 : 1; }), 0);
    }

    void expectRootsFileUntouched()
    {
        EXPECT_EQ(snapshot(rootdir / "old.bmp"), before);
        EXPECT_EQ(entries(rootdir), 1) << "nothing made beside it";
    }

    TempDir tmp;
    fs::path rootdir = tmp / "rootdir";
    fs::path nob = tmp / "nob";
    Snapshot before{};
};

TEST_F(PlantedLinks, AFolderLinkOfAnotherUserIsRefusedAnywhereOnTheWay)
{
    plant("sub", "../rootdir");
    plant("deeper", ".");  // nob/deeper/sub/old.bmp: the refused link is not the first one
    fs::create_symlink("nob", tmp / "mine");
    const std::string refused = "a folder on the way is a link owned by another user";
    const struct {
        fs::path file;
        std::string reason;
    } cases[] = {
        {nob / "sub" / "old.bmp", refused},
        {nob / "sub" / "new.bmp", refused},
        {nob / "deeper" / "sub" / "old.bmp", refused},
        {tmp / "mine" / "sub" / "old.bmp", refused},  // root's own link first, then nobody's
        {(nob / "sub" / "old.bmp").lexically_relative(fs::current_path()), refused},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(atomicOutcome(file), reason);
        EXPECT_EQ(newFileOutcome(file.parent_path() / "backup.bak"), reason);
        EXPECT_FALSE(resolveWriteTarget(file).ok);
        expectRootsFileUntouched();
    }
}

TEST_F(PlantedLinks, TheLastNameFollowsTheSameRule)
{
    plant("old.bmp", "../rootdir/old.bmp");
    EXPECT_EQ(atomicOutcome(nob / "old.bmp"), "it is a link owned by another user");
    EXPECT_EQ(newFileOutcome(nob / "old.bmp"), "taken") << "a name with a link in it is never new";
    expectRootsFileUntouched();
}

// Root's links and the writer's own are followed; so are nobody's own links when nobody writes.
TEST_F(PlantedLinks, OwnLinksAndRootsOnTheWayAreFollowed)
{
    fs::create_symlink("../rootdir", nob / "roots");  // root's link in nobody's folder
    EXPECT_EQ(atomicOutcome(nob / "roots" / "old.bmp"), "written");
    EXPECT_EQ(readFile(rootdir / "old.bmp"), "planted");

    fs::create_directory(nob / "own");
    ASSERT_EQ(::chown((nob / "own").c_str(), nobodyId, nobodyId), 0);
    plant("mine", "own");
    EXPECT_EQ(runAsUser(nobodyId, [&] { return atomicOutcome(nob / "mine" / "glow.bmp") == "written" ? 0 : 1; }), 0);
    EXPECT_EQ(readFile(nob / "own" / "glow.bmp"), "planted");
    EXPECT_TRUE(fs::is_symlink(nob / "mine"));
}

// The write lands in the folder that was checked, even when a link is swapped in for it later.
TEST_F(PlantedLinks, TheCheckedFolderIsWrittenEvenWhenItIsSwapped)
{
    fs::create_directories(nob / "sub");
    ASSERT_EQ(::chown((nob / "sub").c_str(), nobodyId, nobodyId), 0);
    Result<WriteTarget> target = resolveWriteTarget(nob / "sub" / "old.bmp");
    ASSERT_TRUE(target.ok) << target.error;
    ASSERT_EQ(runAsUser(nobodyId,
                        [&] {
                            return ::rename((nob / "sub").c_str(), (nob / "was").c_str()) == 0 &&
                                           ::symlink("../rootdir", (nob / "sub").c_str()) == 0
                                       ? 0
                                       : 1;
                        }),
              0);
    const int fd = ::openat(target.value.folder.fd(), target.value.name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(fs::exists(nob / "was" / "old.bmp"));
    expectRootsFileUntouched();
}

}  // namespace

TEST(WriteTarget, RefusesWhatIsNoFolderOnTheWayOrNoFileAtTheEnd)
{
    TempDir tmp;
    writeFile(tmp / "file.txt", "a file");
    fs::create_directory(tmp / "folder");
    fs::create_symlink("loop-b", tmp / "loop-a");
    fs::create_symlink("loop-a", tmp / "loop-b");
    const struct {
        fs::path file;
        std::string reason;
    } cases[] = {
        {tmp / "missing" / "x.bmp", "No such file or directory"},
        {tmp / "file.txt" / "x.bmp", "Not a directory"},
        {tmp / "loop-a" / "x.bmp", "Too many levels of symbolic links"},
        {tmp / "folder/", "a folder is in the way"},
        {tmp / "folder" / ".", "a folder is in the way"},
        {tmp / "folder" / "..", "a folder is in the way"},
        {"", "No such file or directory"},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        const Result<WriteTarget> target = resolveWriteTarget(file);
        EXPECT_FALSE(target.ok);
        EXPECT_EQ(target.error, reason);
    }
    EXPECT_EQ(readFile(tmp / "file.txt"), "a file");
    EXPECT_EQ(entries(tmp.path()), 4);
}

// `..` after a link goes to the real parent of the folder the link named, as the kernel's lookup.
TEST(WriteTarget, WalksDotsAndLinksAsTheKernelDoes)
{
    TempDir tmp;
    fs::create_directories(tmp / "a" / "b");
    fs::create_symlink("a/b", tmp / "to-b");
    fs::create_symlink(tmp / "a", tmp / "absolute");
    for (const fs::path& file : {tmp / "to-b" / ".." / "x.txt", tmp / "absolute" / "." / "x.txt",
                                 tmp / "a" / "b" / ".." / ".." / "a" / "x.txt", tmp / "absolute//x.txt"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(writeFileAtomically(file, file.string()).ok);
        EXPECT_EQ(readFile(tmp / "a" / "x.txt"), file.string());
    }
    EXPECT_EQ(entries(tmp / "a"), 2);
}
