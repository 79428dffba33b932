// The atomic writer fed in pieces by a producer of the content.

#include <vexil/files/atomic_file.h>

#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vexil::files;
using vexil::Result;
using vexil::testing::readFile;
using vexil::testing::TempDir;
using vexil::testing::writeFile;
namespace fs = std::filesystem;

namespace {

long entries(const fs::path& folder)
{
    // The iterator skips "." and ".." but not other names that begin with a dot, so a hidden
    // temporary file would be counted too.
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

TEST(AtomicContent, PiecesMakeTheFileAndAFailureOfTheProducerKeepsTheOldOne)
{
    TempDir tmp;
    const fs::path file = tmp / "glow.png";
    const auto pieces = [](ContentSink& sink) -> Result<void> {
        VEXIL_TRY(sink.write("one "));
        // An empty piece is neither an error nor the end of the content: "two" must still follow
        // it.
        VEXIL_TRY(sink.write(""));
        return sink.write("two");
    };
    ASSERT_TRUE(writeFileAtomically(file, pieces).ok);
    EXPECT_EQ(readFile(file), "one two");

    // The producer fails after a piece was accepted, so "half" must never show under the file's
    // name.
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
    // Counted once after the good write, the failed producer and the exception, so a leftover of
    // any of them shows here.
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
    // The producer must not run when the file cannot be made, which spares the work of encoding
    // content that has nowhere to go.
    EXPECT_FALSE(produced);

    // A write of the content that fails is the file's failure, with the system's reason, even
    // where the producer returns a reason of its own.
    const fs::path file = tmp / "big.bmp";
    writeFile(file, "old");
    // The size limit is set in a child because it holds for the whole process, and a lowered hard
    // limit cannot be raised again without privilege.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit tiny{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        // By default this signal kills the process. Ignored, it lets write() fail with EFBIG,
        // whose text is compared below.
        std::signal(SIGXFSZ, SIG_IGN);
        const Result<void, FileFailure> big = writeFileAtomically(file, [](ContentSink& sink) -> Result<void> {
            // 8192 bytes are twice the limit of 4096, so the piece cannot be written whole whether
            // or not its first half gets through.
            if (!sink.write(std::string(8192, 'x')).ok)
                return Result<void>::failure("a reason of the producer's");
            return Result<void>::success();
        });
        // The child tells its result by exit code, since a failed expectation recorded in its copy
        // of the memory would not reach the parent.
        const bool named = !big.ok && big.error.part == FileFailure::Part::file && big.error.reason == "File too large";
        ::_exit(named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit code means something only after a normal exit, so a child killed by a signal fails
    // here as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(entries(tmp.path()), 1) << "nothing but the old file";
}

}  // namespace
