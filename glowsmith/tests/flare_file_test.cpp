// Glows of any size as files: band by band, in memory bounded by the band, the same pixels as
// the whole picture, and every failure with its reason.

#include "flare.h"
#include "flare_file.h"

#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexil::glowsmith {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

long entries(const fs::path& folder)
{
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

TEST(FlareFile, BandsOfEverySizeOnAnyThreadsAreTheWholePicturesRows)
{
    for (const int size : {6, 130, 1030}) {
        const FlareInputs inputs{size, 17, 45, true, 0x00336699};
        bitmap::Dib whole;
        GenerateFlare(inputs, whole, 1);
        const FlareRows rows(inputs);
        // One row, an odd band, bands across the centre, the whole picture at once.
        for (const int bandRows : {1, 7, size / 2 + 1, size}) {
            for (const int threads : {1, 3}) {
                SCOPED_TRACE(std::to_string(size) + " in bands of " + std::to_string(bandRows) + " on " +
                             std::to_string(threads));
                for (int first = 0; first < size; first += bandRows) {
                    const int count = std::min(bandRows, size - first);
                    std::vector<std::uint32_t> band(static_cast<std::size_t>(count) * size, 0xDEADBEEF);
                    rows.compute(first, count, band.data(), threads);
                    const auto expected = whole.pixels().subspan(static_cast<std::size_t>(first) * size, band.size());
                    ASSERT_TRUE(std::ranges::equal(band, expected)) << "band from row " << first;
                }
            }
        }
    }
}

struct GlowSmithRun {
    int code = -1;     // -1 for a signal
    long peakKiB = 0;  // the most memory it held at once
    std::string err;
};

// Runs GlowSmith with standard error into `err` and, when given, at most `limit` bytes of address
// space. Forked, not spawned: a spawned child shares this process's memory until it runs the
// program, and its peak would count this process's.
GlowSmithRun runGlowSmith(std::vector<std::string> arguments, const fs::path& err, std::optional<rlim_t> limit = {})
{
    arguments.insert(arguments.begin(), GLOWSMITH_PROGRAM);
    std::vector<char*> argv;
    for (std::string& word : arguments)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        if (limit) {
            const rlimit room{*limit, *limit};
            ::setrlimit(RLIMIT_AS, &room);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    GlowSmithRun run;
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child)
        return run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKiB = usage.ru_maxrss;
    run.err = readFile(err);
    return run;
}

TEST(FlareFile, TheLargestGlowIsWrittenInAtMost128MiB)
{
    if (sanitized)
        GTEST_SKIP() << "the sanitizers' own memory hides the program's";
    TempDir folder;
    constexpr long limitKiB = 128 * 1024;
    // Whole, the pictures alone would take 1 GiB and 256 MiB (and their copies as much again).
    const fs::path png = folder / "glow.png", bmp = folder / "glow.bmp", err = folder / "err";
    const GlowSmithRun pngRun = runGlowSmith({"--output", png.string(), "--size", "16384", "--p2", "60"}, err);
    EXPECT_EQ(pngRun.code, 0) << pngRun.err;
    EXPECT_LE(pngRun.peakKiB, limitKiB);
    EXPECT_GT(fs::file_size(png), 1000u);

    const GlowSmithRun bmpRun = runGlowSmith({"--output", bmp.string(), "--size", "8192", "--invert"}, err);
    EXPECT_EQ(bmpRun.code, 0) << bmpRun.err;
    EXPECT_LE(bmpRun.peakKiB, limitKiB);
    EXPECT_EQ(fs::file_size(bmp), 54u + 4u * 8192 * 8192);
    // The top row is the file's last; its middle pixels lie outside the circle, in the background.
    std::ifstream in(bmp, std::ios::binary);
    in.seekg(-4 * 8192, std::ios::end);
    std::uint32_t last = 1;
    in.read(reinterpret_cast<char*>(&last), 4);
    EXPECT_EQ(last, 0u);
}

TEST(FlareFile, RunningOutOfMemoryIsAMessageAndKeepsTheOldFile)
{
    if (sanitized)
        GTEST_SKIP() << "the sanitizers reserve more address space than a limit leaves";
    TempDir folder;
    const fs::path target = folder / "glow.png", small = folder / "small.png", err = folder / "err";
    // The least address space in which the program starts and writes a tiny glow, to a MiB.
    rlim_t low = 1 << 20, high = rlim_t{4} << 30;
    const std::vector<std::string> tiny{"--output", small.string(), "--size", "4"};
    ASSERT_EQ(runGlowSmith(tiny, err, high).code, 0);
    while (high - low > (1 << 20)) {
        const rlim_t middle = low + (high - low) / 2;
        (runGlowSmith(tiny, err, middle).code == 0 ? high : low) = middle;
    }
    // With a MiB more, a band of the largest glow does not fit.
    writeFile(target, "the old picture");
    const GlowSmithRun run = runGlowSmith({"--output", target.string(), "--size", "16384"}, err, high + (1 << 20));
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "Not enough memory for a 16384 \u00d7 16384 glow\n");
    EXPECT_TRUE(readFile(target) == "the old picture");
    EXPECT_EQ(entries(folder.path()), 3) << "nothing left behind but the old file, the small one and the messages";
}

TEST(FlareFile, APictureThatCannotBeEncodedIsNotAFileThatCannotBeCreated)
{
    TempDir folder;
    const fs::path target = folder / "glow.png";
    writeFile(target, "old");
    // PNG has no empty picture.
    const auto saved = savePng(bitmap::Dib(), target.string());
    ASSERT_FALSE(saved.ok);
    EXPECT_EQ(saved.error.part, files::FileFailure::Part::content);
    EXPECT_EQ(failureText(saved.error, "glow.png", ": "), "Cannot encode glow.png as PNG: " + saved.error.reason);
    EXPECT_FALSE(saved.error.reason.empty());
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(folder.path()), 1);

    const files::FileFailure missing{"no/x.png", "No such file or directory", files::FileFailure::Part::file};
    EXPECT_EQ(failureText(missing, "no/x.png", "\n"), "Cannot create file no/x.png\nNo such file or directory");
}

}  // namespace
}  // namespace vexil::glowsmith
