#include <vexil/files/atomic_file.h>
#include <vexil/files/new_file.h>

#include <vexil/testing/as_user.h>
#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <iterator>
#include <new>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vexil::files;
using vexil::Result;
using vexil::testing::TempDir;
using vexil::testing::canSwitchUser;
using vexil::testing::nobodyId;
using vexil::testing::runAsUser;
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

// The wait status of a child process that runs `body` (its exit code) with room for files of at
// most 4 KiB; a longer write raises SIGXFSZ, which `onTooLarge` handles (SIG_DFL: it kills).
int statusWithTinyFiles(void (*onTooLarge)(int), const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit tiny{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        std::signal(SIGXFSZ, onTooLarge);
        ::_exit(body());
    }
    int status = 0;
    EXPECT_GE(child, 0);
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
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
        ASSERT_TRUE(writeFileAtomically(file, "new content").ok);
        EXPECT_EQ(readFile(file), "new content");
        EXPECT_EQ(modeOf(file), mode);
        EXPECT_EQ(entries(tmp.path()), 1) << "no temporary file left behind";
        fs::remove(file);
    }
}

// A new file gets what open() would give it: every read and write bit that the umask leaves; an
// old file keeps its own mode whatever the umask.
TEST(AtomicFile, ANewFileGetsTheUmasksModeAndAnOldOneKeepsItsOwn)
{
    TempDir tmp;
    const mode_t saved = ::umask(022);
    for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{077, 0600}, {022, 0644}, {002, 0664}, {0, 0666}}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        const fs::path file = tmp / "glow.bmp";
        ASSERT_TRUE(writeFileAtomically(file, "fresh").ok);
        EXPECT_EQ(readFile(file), "fresh");
        EXPECT_EQ(modeOf(file), mode);
        ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
        ASSERT_TRUE(writeFileAtomically(file, "again").ok);
        EXPECT_EQ(modeOf(file), 0604u) << "a replaced file keeps its mode";
        fs::remove(file);
    }
    ::umask(saved);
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
        const Result<void, FileFailure> refused = writeFileAtomically(file, "replacement");
        ASSERT_FALSE(refused.ok) << "a read-only file was replaced";
        EXPECT_EQ(refused.error.file, file);
        EXPECT_EQ(refused.error.reason, ::geteuid() == 0 ? "the file is read-only" : "Permission denied");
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
        if (writeFileAtomically(theirs, "mine now").ok)
            ::_exit(11);
        if (!writeFileAtomically(mine, "a new file of my own").ok)
            ::_exit(12);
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
    for (const auto& [file, reason] : {std::pair<fs::path, std::string>{tmp / "taken", "a folder is in the way"},
                                       {tmp / "missing" / "file", "No such file or directory"}}) {
        SCOPED_TRACE(file);
        const Result<void, FileFailure> refused = writeFileAtomically(file, "x");
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error.text(), file.string() + ": " + reason);
    }
    EXPECT_TRUE(fs::is_directory(tmp / "taken"));
    EXPECT_EQ(entries(tmp.path()), 1);
}

// The refusal's reason, or "written" when the write went through.
std::string outcome(const fs::path& file, std::string_view bytes)
{
    const Result<void, FileFailure> written = writeFileAtomically(file, bytes);
    return written.ok ? "written" : written.error.reason;
}

struct stat statusOf(const fs::path& file)
{
    struct stat st {};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return st;
}

// Root saving another user's file (sudo, or root working in a user's Wine prefix): the new file is
// still theirs, or their programs could no longer read it.
TEST(AtomicFile, KeepsOwnerGroupAndModeButNeverSetIdBits)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "needs root to give a file to another user";
    TempDir tmp;
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    const fs::path file = tmp / "user.reg";
    for (mode_t mode : {0600, 0640, 06755, 01666}) {
        SCOPED_TRACE(mode);
        writeFile(file, "old");
        ASSERT_EQ(::chown(file.c_str(), nobodyId, nobodyId), 0);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ASSERT_TRUE(writeFileAtomically(file, "new").ok);
        const struct stat st = statusOf(file);
        EXPECT_EQ(st.st_uid, nobodyId);
        EXPECT_EQ(st.st_gid, nobodyId);
        EXPECT_EQ(st.st_mode & 07777, mode & 0777);
        EXPECT_EQ(runAsUser(nobodyId, [&] { return readFile(file) == "new" ? 0 : 1; }), 0) << "its owner reads it";
        EXPECT_EQ(entries(tmp.path()), 1);
        fs::remove(file);
    }
}

// A user who may write into another user's file, but may not give a file away: replacing it would
// change its owner, so it is refused and stays.
TEST(AtomicFile, RefusesAFileWhoseOwnerCannotBeKept)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "needs root to set up a second user";
    TempDir tmp;
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0777), 0);
    const fs::path file = tmp / "shared.ini";
    writeFile(file, "[Paths]\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    EXPECT_EQ(runAsUser(nobodyId,
                        [&] {
                            const Result<void, FileFailure> written = writeFileAtomically(file, "mine now");
                            if (written.ok)
                                return 1;
                            return written.error.reason ==
                                           "its owner and group cannot be kept (Operation not "
                                           "permitted)"
                                       ? 0
                                       : 2;
                        }),
              0)
        << "1: replaced it, 2: refused for another reason";
    EXPECT_EQ(readFile(file), "[Paths]\r\n");
    EXPECT_EQ(statusOf(file).st_uid, 0u);
    EXPECT_EQ(entries(tmp.path()), 1) << "nothing left behind";
}

// One rule for links: the user's own (or root's) are followed and the file they name is replaced
// in its own folder; a link that someone else put there is refused and nothing is written.
TEST(AtomicFile, FollowsOwnLinksAndRefusesLinksOfOthers)
{
    TempDir tmp;
    fs::create_directories(tmp / "real");
    const fs::path target = tmp / "real" / "user.reg";
    writeFile(target, "old");
    const fs::path link = tmp / "user.reg";
    fs::create_symlink("real/user.reg", link);
    fs::create_symlink("user.reg", tmp / "second");  // a chain of two

    EXPECT_EQ(outcome(tmp / "second", "new"), "written");
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(entries(tmp / "real"), 1) << "no temporary file beside the target";
    EXPECT_EQ(entries(tmp.path()), 3) << "no temporary file beside the link";

    fs::create_symlink("loop-b", tmp / "loop-a");
    fs::create_symlink("loop-a", tmp / "loop-b");
    EXPECT_NE(outcome(tmp / "loop-a", "x"), "written");

    if (!canSwitchUser())
        return;
    ASSERT_EQ(::lchown(link.c_str(), nobodyId, nobodyId), 0);
    EXPECT_EQ(outcome(link, "planted"), "it is a link owned by another user");
    EXPECT_EQ(outcome(tmp / "second", "planted"), "it is a link owned by another user") << "anywhere in the chain";
    EXPECT_EQ(readFile(target), "new");
    EXPECT_TRUE(fs::is_symlink(link));
}

// In a folder like /tmp a file of another user was put there by that user: replacing it would
// give our content to them (it keeps its owner and mode). Our own files and those of the
// folder's owner are replaced as anywhere.
TEST(AtomicFile, LeavesAFileOfAnotherUserInAStickyFolderForAllToWrite)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "needs root to give a file to another user";
    TempDir tmp;
    const fs::path shared = tmp / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    writeFile(shared / "planted.json", "planted");
    ASSERT_EQ(::chown((shared / "planted.json").c_str(), nobodyId, nobodyId), 0);
    ASSERT_EQ(::chmod((shared / "planted.json").c_str(), 0666), 0);
    writeFile(shared / "own.json", "old");

    EXPECT_EQ(outcome(shared / "planted.json", "secret"), "it belongs to another user in a shared folder");
    EXPECT_EQ(readFile(shared / "planted.json"), "planted");
    EXPECT_EQ(entries(shared), 2) << "no temporary file left";
    EXPECT_EQ(outcome(shared / "own.json", "new"), "written");
    EXPECT_EQ(readFile(shared / "own.json"), "new");

    // Not shared: a folder only its owner writes to, or one without the sticky bit.
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    EXPECT_EQ(outcome(shared / "planted.json", "asked for"), "written");
    ASSERT_EQ(::chown((shared / "planted.json").c_str(), nobodyId, nobodyId), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chown(shared.c_str(), nobodyId, nobodyId), 0);
    EXPECT_EQ(outcome(shared / "planted.json", "the folder's owner's"), "written");
}

TEST(AtomicFile, ReplacesOnlyRegularFiles)
{
    TempDir tmp;
    const fs::path pipe = tmp / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    EXPECT_EQ(outcome(pipe, "x"), "it is a pipe, not a file");
    EXPECT_TRUE(fs::is_fifo(pipe));
    fs::create_symlink("pipe", tmp / "to-pipe");
    EXPECT_EQ(outcome(tmp / "to-pipe", "x"), "it is a pipe, not a file");
    if (!canSwitchUser())
        return;
    const fs::path device = tmp / "device";
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);  // the null device's numbers
    EXPECT_EQ(outcome(device, "x"), "it is a device, not a file");
    EXPECT_TRUE(fs::is_character_file(device));
    EXPECT_EQ(entries(tmp.path()), 3);
}

// A save killed half-way (here by the file size limit's signal, which nothing catches) leaves
// the old file and nothing else: the new content had no name yet.
TEST(AtomicFile, ASaveKilledWhileWritingLeavesNothingBehind)
{
    TempDir tmp;
    const fs::path file = tmp / "user.reg";
    writeFile(file, "old");
    const int status = statusWithTinyFiles(SIG_DFL, [&] {
        (void)writeFileAtomically(file, std::string(1 << 20, 'x'));
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write was to be killed";
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(entries(tmp.path()), 1) << "nothing but the old file";
}

TEST(NewFile, GetsTheOwnerItIsGiven)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "needs root to give a file to another user";
    TempDir tmp;
    const fs::path file = tmp / "user.reg.bak";
    const Result<NewFile, FileFailure> made = writeNewFile(file, "copy", 0640, FileOwner{nobodyId, nobodyId});
    ASSERT_TRUE(made.ok && made.value == NewFile::written) << made.error.reason;
    const struct stat st = statusOf(file);
    EXPECT_EQ(st.st_uid, nobodyId);
    EXPECT_EQ(st.st_gid, nobodyId);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    const Result<NewFile, FileFailure> again = writeNewFile(file, "again", 0640, FileOwner{nobodyId, nobodyId});
    EXPECT_TRUE(again.ok && again.value == NewFile::nameTaken) << "never replaced";
    EXPECT_EQ(readFile(file), "copy");
}

// The same writer fed in pieces by a producer of the content.
TEST(AtomicContent, PiecesMakeTheFileAndAFailureOfTheProducerKeepsTheOldOne)
{
    TempDir tmp;
    const fs::path file = tmp / "glow.png";
    const auto pieces = [](ContentSink& sink) -> Result<void> {
        VEXIL_TRY(sink.write("one "));
        VEXIL_TRY(sink.write(""));
        return sink.write("two");
    };
    ASSERT_TRUE(writeFileAtomically(file, pieces).ok);
    EXPECT_EQ(readFile(file), "one two");

    const Result<void, FileFailure> failed = writeFileAtomically(file, [](ContentSink& sink) -> Result<void> {
        VEXIL_TRY(sink.write("half"));
        return Result<void>::failure("the encoder gave up");
    });
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(failed.error.part, FileFailure::Part::content);
    EXPECT_EQ(failed.error.reason, "the encoder gave up");
    EXPECT_EQ(failed.error.file, file);
    EXPECT_EQ(readFile(file), "one two");

    // An exception goes through to the caller, and takes the unfinished file with it.
    EXPECT_THROW((void)writeFileAtomically(file,
                                           [](ContentSink& sink) -> Result<void> {
                                               (void)sink.write("part");
                                               throw std::bad_alloc();
                                           }),
                 std::bad_alloc);
    EXPECT_EQ(readFile(file), "one two");
    EXPECT_EQ(entries(tmp.path()), 1) << "no temporary file left behind";
}

TEST(AtomicContent, AFileThatCannotBeMadeNamesTheSystemsReason)
{
    TempDir tmp;
    bool produced = false;
    const auto produce = [&](ContentSink& sink) {
        produced = true;
        return sink.write("x");
    };
    const fs::path missing = tmp / "no" / "x.bmp";
    const Result<void, FileFailure> failed = writeFileAtomically(missing, produce);
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(failed.error.part, FileFailure::Part::file);
    EXPECT_EQ(failed.error.reason, "No such file or directory");
    EXPECT_EQ(failed.error.file, missing);
    EXPECT_FALSE(produced);

    // A write of the content that fails is the file's failure, with the system's reason, even
    // where the producer returns a reason of its own.
    const fs::path file = tmp / "big.bmp";
    writeFile(file, "old");
    const int status = statusWithTinyFiles(SIG_IGN, [&] {
        const Result<void, FileFailure> big = writeFileAtomically(file, [](ContentSink& sink) -> Result<void> {
            if (!sink.write(std::string(8192, 'x')).ok)
                return Result<void>::failure("a reason of the producer's");
            return Result<void>::success();
        });
        return !big.ok && big.error.part == FileFailure::Part::file && big.error.reason == "File too large" ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(entries(tmp.path()), 1) << "nothing but the old file";
}

}  // namespace

TEST(ReadWholeFile, IntoTheCallersMemoryWithTheSystemsReason)
{
    TempDir tmp;
    const fs::path file = tmp / "data.bin";
    writeFile(file, "twelve bytes");
    std::string memory;
    std::size_t asked = 0;
    const auto into = [&](std::size_t size) {
        asked = size;
        memory.assign(size, '\0');
        return reinterpret_cast<std::uint8_t*>(memory.data());
    };
    const FileRead read = readWholeFile(file, into);
    ASSERT_TRUE(read.ok) << read.error.reason();
    EXPECT_EQ(asked, 12u);
    EXPECT_EQ(read.value.size, 12u);
    EXPECT_EQ(memory, "twelve bytes");
    EXPECT_TRUE(S_ISREG(read.value.status.st_mode));

    const FileRead refused = readWholeFile(file, [](std::size_t) -> std::uint8_t* { return nullptr; });
    EXPECT_EQ(refused.error.errorNumber, ECANCELED) << "the caller gave no memory";

    asked = 0;
    EXPECT_EQ(readWholeFile(tmp / "missing", into).error.errorNumber, ENOENT);
    const FileRead folder = readWholeFile(tmp.path(), into);
    EXPECT_EQ(folder.error.errorNumber, EINVAL);
    EXPECT_TRUE(S_ISDIR(folder.error.status.st_mode)) << "the kind is told";
    // A pipe without a writer: refused at once, not waited on.
    const fs::path fifo = tmp / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const FileRead pipe = readWholeFile(fifo, into);
    EXPECT_EQ(pipe.error.errorNumber, EINVAL);
    EXPECT_TRUE(S_ISFIFO(pipe.error.status.st_mode));
    EXPECT_EQ(asked, 0u) << "no memory asked for what is not read";
}

TEST(AtomicContent, AFileMadeReadOnlyWhileTheNewOneIsWrittenIsKept)
{
    // Looked at again right before the rename: the user may have protected it meanwhile.
    TempDir tmp;
    const fs::path file = tmp / "glow.bmp";
    writeFile(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const Result<void, FileFailure> written = writeFileAtomically(file, [&](ContentSink& sink) {
        EXPECT_EQ(::chmod(file.c_str(), 0444), 0);
        return sink.write("new");
    });
    ASSERT_FALSE(written.ok);
    EXPECT_EQ(written.error.part, FileFailure::Part::file);
    EXPECT_EQ(written.error.reason, "the file is read-only");
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(entries(tmp.path()), 1) << "no temporary file left behind";
}

TEST(ReadFileInSteps, AFileThatShrinksWhileReadEndsWhereItEnds)
{
    TempDir tmp;
    const fs::path file = tmp / "data.bin";
    writeFile(file, "twelve bytes");
    std::string memory(12, '\0');
    int steps = 0;
    const FileRead read = readFileInSteps(file, [&](std::size_t done, std::size_t size) -> std::span<std::uint8_t> {
        // A step too many ends the read here rather than never.
        if (++steps > 4 || done >= size)
            return {};
        if (done == 4) {
            EXPECT_EQ(::truncate(file.c_str(), 6), 0);
        }
        const std::size_t step = done == 0 ? 4 : size - done;
        return {reinterpret_cast<std::uint8_t*>(memory.data()) + done, step};
    });
    ASSERT_TRUE(read.ok) << read.error.reason();
    EXPECT_EQ(read.value.size, 6u);
    EXPECT_EQ(memory.substr(0, 6), "twelve");
    EXPECT_EQ(steps, 2) << "the end of the file ends the read";
}

// Steps read in parts side by side: every byte in its place, whatever the parts (more than the
// bytes among them) and whether the page cache holds the file, and a file cut short meanwhile
// counts only what lies before the cut.
TEST(ReadFileInParts, PartsReadEveryByteInPlaceAndAShrunkFileEndsAtItsEnd)
{
    TempDir tmp;
    const fs::path file = tmp / "data.bin";
    std::string content(100'003, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 251);
    const struct {
        int parts;
        std::size_t firstStep;  // the rest is the second step
        std::size_t cutTo;      // the file's length before the second step; its size for none
        bool cached = true;
    } cases[] = {
        {1, 10, content.size()}, {2, 10, content.size()},
        {3, 1, content.size()},  {7, 4096, content.size()},
        {0, 10, content.size()}, {4, 5, 7},
        {4, 100, 60'000},        {3, 100, 99'999},
        {5, 100, 100},           {4, 10, content.size(), false},
        {3, 10, 50'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("parts " + std::to_string(c.parts) + ", cut to " + std::to_string(c.cutTo) +
                     (c.cached ? "" : ", not cached"));
        writeFile(file, content);
        if (!c.cached) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::fdatasync(fd), 0);
            EXPECT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
            ::close(fd);
        }
        std::string memory(content.size(), '\0');
        int steps = 0;
        const FileRead read = readFileInParts(file, [&](std::size_t done, std::size_t size) -> ReadStep {
            if (++steps > 3 || done >= size)
                return {};
            if (steps == 2) {
                EXPECT_EQ(::truncate(file.c_str(), off_t(c.cutTo)), 0);
            }
            const std::size_t step = steps == 1 ? c.firstStep : size - done;
            return {{reinterpret_cast<std::uint8_t*>(memory.data()) + done, step}, c.parts};
        });
        ASSERT_TRUE(read.ok) << read.error.reason();
        const std::size_t expected = std::max(c.firstStep, c.cutTo);
        EXPECT_EQ(read.value.size, expected);
        EXPECT_EQ(memory.substr(0, expected), content.substr(0, expected));
        EXPECT_EQ(steps, expected == content.size() ? 3 : 2) << "the end of the file ends the read";
    }
}
