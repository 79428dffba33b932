// What AdapterSheet keeps when it cannot write: a read-only report stays, a full disk still gets
// the error message, and a console that cannot be written to changes neither the report nor the
// exit code.

#include "report_test_support.h"

#include "report_driver.h"
#include "report_json.h"
#include "report_writer.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexil::adaptersheet {
namespace {

using testing::FakeAdapters;
using testing::FakeDirect3D;
using testing::banner;
using testing::created;
using testing::noObject;
using testing::notWritten;
using testing::deletionFailed;

const std::string notWrittenInFile = "Error writing DeviceCaps.html\r\n\r\n";

// Six frame lines and 1053 per adapter: the software adapter and one per Vulkan device here.
std::size_t machineReportLines()
{
    const auto d3d = d3d::ComPtr<IDirect3D8>::adopt(Direct3DCreate8(120));
    return 6u + 1053u * (d3d ? d3d->GetAdapterCount() : 0u);
}

// A console that remembers what had been flushed at the last flush.
class FlushedConsole : public std::stringbuf {
public:
    std::string flushed;

protected:
    int sync() override
    {
        flushed = str();
        return 0;
    }
};

// A console whose first `failures` writes fail, as a closed pipe or a full disk would.
class FailingConsole : public std::streambuf {
public:
    explicit FailingConsole(int failures) : failures_(failures) {}
    std::string received;

protected:
    std::streamsize xsputn(const char* text, std::streamsize size) override
    {
        if (failures_ > 0) {
            --failures_;
            return 0;
        }
        received.append(text, std::size_t(size));
        return size;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    int failures_;
};

class LostOutputTest : public testing::ReportFolderTest {};

TEST_F(LostOutputTest, AReadOnlyReportStaysAsItWasAndTheRunFailsWithMinusFour)
{
    // No write bit: read-only for root too, which is how CI runs.
    const std::string old = "<html>\r\nan earlier run's report\r\n";
    vexil::testing::writeFile(reportFileName, old);
    std::filesystem::permissions(reportFileName, std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    FakeAdapters adapters;
    FakeDirect3D fake(adapters);
    std::ostringstream console;
    EXPECT_EQ(runAdapterSheet(console, fake.api()), -4);
    EXPECT_EQ(console.str(), banner + notWritten);
    EXPECT_EQ(vexil::testing::readFile(reportFileName), old) << "not this run's report: it is kept";
    EXPECT_EQ(vexil::testing::readFile(errorFileName), notWrittenInFile + deletionFailed);
}

TEST_F(LostOutputTest, EachConsoleMessageIsFlushedAsItIsPrinted)
{
    struct Case {
        const char* what;
        std::optional<FakeAdapters> adapters;
        std::string atEnd;
    };
    const Case cases[] = {
        {"a report written", FakeAdapters{}, banner + created},
        {"no Direct3D object", std::nullopt, banner + noObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlushedConsole buffer;
        std::ostream console(&buffer);
        std::optional<std::string> atCreation;
        std::optional<FakeAdapters> adapters = c.adapters;
        if (adapters)
            adapters->beforeCaps = [&](UINT) { atCreation = buffer.flushed; };
        FakeDirect3D fake(adapters);
        runAdapterSheet(console, fake.api());
        if (adapters) {
            EXPECT_EQ(atCreation, banner) << "the banner is out before Direct3D is asked anything";
        }
        EXPECT_EQ(buffer.flushed, c.atEnd);
    }
}

TEST_F(LostOutputTest, AConsoleThatCannotBeWrittenChangesNothingElse)
{
    // Every write failing, then only the first (the banner): the run and its report are the same,
    // and a message after a failed one is still tried.
    const std::pair<int, std::string> cases[] = {{1000, ""}, {1, created}};
    for (const auto& [failures, received] : cases) {
        SCOPED_TRACE(failures);
        std::filesystem::remove(reportFileName);
        FailingConsole buffer(failures);
        std::ostream console(&buffer);
        FakeAdapters adapters;
        FakeDirect3D fake(adapters);
        EXPECT_EQ(runAdapterSheet(console, fake.api()), 0);
        EXPECT_EQ(buffer.received, received);
        EXPECT_EQ(testing::reportLines().size(), 6u + 1053u);
        EXPECT_FALSE(std::filesystem::exists(errorFileName));
    }
}

// The real program with standard output that cannot take anything: a pipe whose reading end is
// closed (SIGPIPE as a shell leaves it: default, so an unguarded write would kill the program) and
// a full device.
TEST_F(LostOutputTest, TheProgramWritesItsReportWhateverStandardOutputDoes)
{
    for (const bool closedPipe : {true, false}) {
        SCOPED_TRACE(closedPipe ? "closed pipe" : "/dev/full");
        std::filesystem::remove(reportFileName);
        posix_spawn_file_actions_t actions;
        ASSERT_EQ(posix_spawn_file_actions_init(&actions), 0);
        int pipeEnds[2] = {-1, -1};
        if (closedPipe) {
            ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
            ::close(pipeEnds[0]);  // nobody will ever read
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
        }
        posix_spawnattr_t attributes;
        ASSERT_EQ(posix_spawnattr_init(&attributes), 0);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

        char program[] = ADAPTERSHEET_PROGRAM;
        char* arguments[] = {program, nullptr};
        pid_t child = -1;
        const int spawned = posix_spawn(&child, program, &actions, &attributes, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (pipeEnds[1] >= 0)
            ::close(pipeEnds[1]);
        ASSERT_EQ(spawned, 0);

        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(testing::reportLines().size(), machineReportLines());
        EXPECT_FALSE(std::filesystem::exists(errorFileName));
    }
}

// Runs `body` in a child process whose current folder is a tiny tmpfs (16 KB) at `disk`, in a
// mount namespace of its own, so nothing of it outlives the test. Returns what `body` returned,
// or nothing where mounting is not permitted.
std::optional<std::string> onTinyDisk(const std::filesystem::path& disk, const std::function<std::string()>& body)
{
    constexpr int cannotMount = 77;
    int results[2];
    if (::pipe2(results, O_CLOEXEC) != 0)
        return std::nullopt;
    std::filesystem::create_directory(disk);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(results[0]);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") != 0 ||
            ::chdir(disk.c_str()) != 0)
            ::_exit(cannotMount);
        const std::string text = body();
        const bool sent = ::write(results[1], text.data(), text.size()) == ssize_t(text.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(results[1]);
    std::string text;
    char chunk[512];
    for (ssize_t n; (n = ::read(results[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, std::size_t(n));
    ::close(results[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) == cannotMount)
        return std::nullopt;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return text;
}

// A disk that the partial report fills: the report goes before "error.txt" is written, so the
// message fits.
TEST_F(LostOutputTest, OnAFullDiskThePartialReportMakesRoomForTheErrorFile)
{
    FakeAdapters adapters;  // one adapter: about 40 KB of report, more than the disk holds
    FakeDirect3D fake(adapters);
    const std::optional<std::string> text = onTinyDisk(folder() / "disk", [&] {
        std::ostringstream console;
        const int code = runAdapterSheet(console, fake.api());
        std::ostringstream found;
        found << code << '\n'
              << std::filesystem::exists(reportFileName) << '\n'
              << vexil::testing::readFile(errorFileName);
        return found.str();
    });
    if (!text)
        GTEST_SKIP() << "no permission to mount a small tmpfs here";

    std::istringstream found(*text);
    int code = 0;
    bool reportLeft = true;
    found >> code >> reportLeft;
    found.ignore(1);
    const std::string errorFile(std::istreambuf_iterator<char>(found), {});
    EXPECT_EQ(code, -4);
    EXPECT_FALSE(reportLeft);
    EXPECT_EQ(errorFile, notWrittenInFile);
}

std::string bigDocument(std::span<const AdapterRecord>)
{
    return std::string(64 * 1024, ' ') + "{}";
}

// A document of the user's file that the disk cannot hold is not written at all: the old file
// stays byte for byte, the error file beside it says so, and nothing else is left.
TEST_F(LostOutputTest, WithoutDirect3DAChosenFileKeepsItsOldContent)
{
    // The default report is deleted on every failure; a file named with --output is only ever
    // replaced by a whole document, so a run that never got as far as one leaves it alone.
    FakeDirect3D fake(std::nullopt);
    for (const bool json : {true, false}) {
        SCOPED_TRACE(json ? "json" : "html");
        const std::string old = "{\"the\": \"old document\"}\n";
        vexil::testing::writeFile("caps.out", old);
        std::filesystem::remove(errorFileName);
        ReportRequest request{"caps.out", json ? reportJson : nullptr};
        request.chosenOutput = true;
        std::ostringstream console;
        EXPECT_EQ(runAdapterSheet(console, fake.api(), request), -1);
        EXPECT_EQ(console.str(), banner + noObject);
        EXPECT_EQ(vexil::testing::readFile("caps.out"), old);
        EXPECT_EQ(vexil::testing::readFile(errorFileName),
                  "Error creating Direct3D8 object. You need to have DirectX 8 installed!\r\n\r\n");
    }
}

TEST_F(LostOutputTest, OnAFullDiskAChosenFileKeepsItsOldContent)
{
    FakeDirect3D fake(FakeAdapters{});
    for (const bool json : {true, false}) {
        SCOPED_TRACE(json ? "json" : "html");
        const std::optional<std::string> text = onTinyDisk(folder() / "disk", [&] {
            const std::string old = "{\"the\": \"old document\"}\n";
            vexil::testing::writeFile("caps.out", old);
            ReportRequest request{"caps.out", json ? bigDocument : nullptr};
            request.chosenOutput = true;
            std::ostringstream console;
            const int code = runAdapterSheet(console, fake.api(), request);
            long entries =
                std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator());
            return std::to_string(code) + " " + std::to_string(entries) + " " +
                   (vexil::testing::readFile("caps.out") == old ? "kept" : "lost") + " " +
                   vexil::testing::readFile(errorFileName);
        });
        if (!text)
            GTEST_SKIP() << "no permission to mount a small tmpfs here";
        EXPECT_EQ(*text, "-4 2 kept Error writing caps.out\r\n\r\n");
    }
}

}  // namespace
}  // namespace vexil::adaptersheet
