/*
 * Exercises picture loading through real files in a temporary folder: each test writes a file,
 * loads it, and checks size, stored bytes, error text or memory use. Most inputs grow from one
 * tiny bitmap whose header fields are patched in place, so the byte offsets used here must stay in
 * step with that array. Refusals go through a helper that turns the exception into its message for
 * exact comparison. The large-file tests use sparse files and compare process memory before and
 * after, so their readings must bracket the load closely.
 */
#include <vexil/bitmap/tpicture.h>

#include <vexil/testing/temp_dir.h>

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>
#include <thread>

using vexil::bitmap::PictureError;
using vexil::bitmap::TPicture;
using vexil::testing::TempDir;
using vexil::testing::writeFile;

namespace {

// A 2 x 1 24-bit BMP: blue, then red.
// clang-format off
const std::vector<std::uint8_t> tinyBmp = {
    'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
    40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // info header
    255, 0, 0, 0, 0, 255, 0, 0};                    // one row, padded to 8 bytes
// clang-format on

std::string_view bytes(const std::vector<std::uint8_t>& data, std::size_t size)
{
    // The view owns nothing, so `data` must outlive it. `size` may be smaller than the vector,
    // which is how a cut-off file is made, but must not exceed it.
    return {reinterpret_cast<const char*>(data.data()), size};
}

// Loads into a fresh picture and returns the refusal's message, also checking that the failed load
// left no graphic behind. Only PictureError is caught; another exception type would fail the
// calling test.
std::string loadError(const std::string& path)
{
    TPicture picture;
    try {
        picture.LoadFromFile(path);
    } catch (const PictureError& error) {
        EXPECT_FALSE(picture.HasGraphic());
        return error.what();
    }
    // A marker rather than a message, so a load that unexpectedly succeeds fails the caller's text
    // comparison.
    return "no error";
}

}  // namespace

TEST(TPicture, LoadsAFileAndKeepsItsFileImage)
{
    const TempDir dir;
    const auto path = dir / "tiny.bmp";
    writeFile(path, bytes(tinyBmp, tinyBmp.size()));
    TPicture picture;
    EXPECT_TRUE(picture.Empty());
    picture.LoadFromFile(path.string());
    EXPECT_EQ(picture.Width(), 2);
    EXPECT_EQ(picture.Height(), 1);
    EXPECT_FALSE(picture.Empty());
    // The stored image must equal the file byte for byte, headers and row padding included.
    EXPECT_EQ(std::vector<std::uint8_t>(picture.FileImage().begin(), picture.FileImage().end()), tinyBmp);

    TPicture copy;
    copy.Assign(picture);
    EXPECT_EQ(copy.Width(), 2);
    // Clearing the copy and then looking at the source shows that the two do not share one
    // clearable state.
    copy.Clear();
    EXPECT_FALSE(copy.HasGraphic());
    EXPECT_EQ(picture.Width(), 2) << "the copy is independent";
}

TEST(TPicture, AnUnreadableFileNamesTheFileAndTheReasonAndKeepsTheOldGraphic)
{
    const TempDir dir;
    const auto missing = dir / "missing.bmp";
    std::filesystem::remove(missing);
    EXPECT_EQ(loadError(missing.string()),
              "Cannot load the picture \"" + missing.string() + "\": No such file or directory");

    const auto folder = dir / "folder.bmp";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(loadError(folder.string()),
              "Cannot load the picture \"" + folder.string() + "\": it is a folder, not a file");

    // A named pipe with no writer would block the open and the read; a socket cannot be opened.
    // Both are refused by their kind at once, before anything is read.
    const auto fifo = dir / "pipe.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(loadError(fifo.string()),
              "Cannot load the picture \"" + fifo.string() + "\": it is a named pipe, not a file");
    const auto socketPath = dir / "socket.bmp";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed above, so copying at most one byte less than the field leaves the
    // path terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder; it has to succeed before the load
    // has something to refuse.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(loadError(socketPath.string()),
              "Cannot load the picture \"" + socketPath.string() + "\": it is a socket, not a file");
    ::close(listener);
    EXPECT_EQ(loadError("/dev/zero"), "Cannot load the picture \"/dev/zero\": it is a device, not a file");

    const auto truncated = dir / "truncated.bmp";
    // 30 bytes are the 14-byte file header and 16 of the 40 info header bytes: width, height and
    // bit depth are there, the rest of the header and the pixels are not.
    writeFile(truncated, bytes(tinyBmp, 30));
    const std::string message = loadError(truncated.string());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The reason itself is left open.
    EXPECT_EQ(message.rfind("Cannot load the picture \"" + truncated.string() + "\": ", 0), 0u) << message;
    // 28 is the fixed text around the path: 25 characters up to the opening quote and 3 for the
    // closing quote, colon and space. A longer message therefore has a reason after it.
    EXPECT_GT(message.size(), truncated.string().size() + 28) << "a reason follows";

    TPicture picture;
    picture.LoadFromBytes(tinyBmp, "tiny.bmp");
    // A failed load must leave the picture loaded just before it in place, hence the width check
    // that follows.
    EXPECT_THROW(picture.LoadFromFile(missing.string()), PictureError);
    EXPECT_EQ(picture.Width(), 2);
}

TEST(TPicture, APictureOverTheLimitsIsRefusedWithItsReason)
{
    const TempDir dir;
    struct Case {
        std::uint32_t width, height;
        std::string reason;
    };
    // Each case breaks one limit alone. 65537 x 1 is too wide but has few pixels; 16384 x 16385
    // has permitted sides but 268451840 pixels, 16384 over the limit.
    const Case cases[] = {
        {65537, 1, "The image is 65537 x 1 pixels, larger than the limit of 65536 x 65536"},
        {16384, 16385, "The image is 16384 x 16385 pixels, more than the limit of 268435456 pixels"},
    };
    for (const Case& c : cases) {
        // The header's size only: the size is refused before any pixel is looked for.
        std::vector<std::uint8_t> header = tinyBmp;
        // Width sits at byte 18 and height at byte 22, low byte first: 65537 becomes 1, 0, 1, 0.
        for (int i = 0; i < 4; ++i) {
            header[18 + i] = std::uint8_t(c.width >> (8 * i));
            header[22 + i] = std::uint8_t(c.height >> (8 * i));
        }
        const auto path = dir / "big.bmp";
        writeFile(path, bytes(header, header.size()));
        EXPECT_EQ(loadError(path.string()), "Cannot load the picture \"" + path.string() + "\": " + c.reason);
    }
}

TEST(TPicture, AStripWiderThanTheOldTextureLimitLoadsWholeFromItsFile)
{
    // 8256 x 64, 24 bits: rows of 24768 bytes.
    const TempDir dir;
    std::vector<std::uint8_t> file = tinyBmp;
    // Keeps the 14 + 40 header bytes and drops the tiny picture's row.
    file.resize(54);
    // 24768 is a multiple of 4, so the rows need no padding, and the file comes to 54 + 24768 * 64
    // = 1585206 bytes.
    const std::uint32_t width = 8256, height = 64, rowBytes = width * 3, total = 54 + rowBytes * height;
    for (int i = 0; i < 4; ++i) {
        file[2 + i] = std::uint8_t(total >> (8 * i));
        file[18 + i] = std::uint8_t(width >> (8 * i));
        file[22 + i] = std::uint8_t(height >> (8 * i));
        file[34 + i] = std::uint8_t((rowBytes * height) >> (8 * i));
    }
    for (std::uint32_t i = 0; i < rowBytes * height; ++i)
        file.push_back(std::uint8_t(i * 7));
    const auto path = dir / "strip.bmp";
    writeFile(path, bytes(file, file.size()));
    TPicture picture;
    picture.LoadFromFile(path.string());
    EXPECT_EQ(picture.Width(), 8256);
    EXPECT_EQ(picture.Height(), 64);
    // With both end iterators given, a difference in length fails too, not just a differing byte.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), picture.FileImage().begin(), picture.FileImage().end()));
}

namespace {

// A 24-bit BMP header for width x height bottom-up rows that follow it at byte 54.
std::vector<std::uint8_t> bmpHeader(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> file = tinyBmp;
    file.resize(54);
    // Rows are rounded up to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and a
    // row of 16.
    const std::uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
    // Widened before multiplying, so a tall picture's total does not wrap at 32 bits.
    const std::uint64_t total = 54 + std::uint64_t{rowBytes} * height;
    for (int i = 0; i < 4; ++i) {
        // The header's file size field has 32 bits, so a larger total is capped instead of losing
        // its high bits.
        file[2 + i] = std::uint8_t(std::min<std::uint64_t>(total, 0xFFFFFFFF) >> (8 * i));
        file[18 + i] = std::uint8_t(width >> (8 * i));
        file[22 + i] = std::uint8_t(height >> (8 * i));
        // Clears the tiny picture's row size of 8. The format allows 0 here for uncompressed
        // pixels.
        file[34 + i] = 0;
    }
    return file;
}

// Written, then made `size` bytes long with a hole: no disk space, no time.
void writeSparse(const std::filesystem::path& path, const std::vector<std::uint8_t>& start, off_t size)
{
    writeFile(path, bytes(start, start.size()));
    // The added bytes read as zeros. An assertion in a helper leaves only the helper, so the
    // calling test still runs on after a failure here.
    ASSERT_EQ(::truncate(path.c_str(), size), 0) << std::strerror(errno);
}

// The process's highest resident size so far, which Linux gives in KiB. It never falls, so the
// difference between two calls is growth past the earlier peak, even if that memory has since been
// freed.
long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Memory resident now, which can fall again after a free, unlike the peak. The second field of
// statm counts pages: 1024 pages of 4096 bytes give 4096 KiB. An unreadable file gives 0.
long residentKiB()
{
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

TEST(TPicture, ABigFileReadInPartsHoldsEveryByteInPlace)
{
    // 4096 x 3000 at 24 bits: 36 MiB, read a chunk per thread at a time, its steps not a whole
    // number of chunks.
    const TempDir dir;
    std::vector<std::uint8_t> file = bmpHeader(4096, 3000);
    file.resize(file.size() + std::size_t{4096} * 3 * 3000);
    // i * 131 alone repeats every 256 bytes, so a block put 1 MiB out of place would look right.
    // The i / 4093 term changes out of step with that and exposes it.
    for (std::size_t i = 54; i < file.size(); ++i)
        file[i] = std::uint8_t(i * 131 + i / 4093);
    const auto path = dir / "big.bmp";
    writeFile(path, bytes(file, file.size()));
    TPicture picture;
    picture.LoadFromFile(path.string());
    EXPECT_EQ(picture.Width(), 4096);
    EXPECT_EQ(picture.Height(), 3000);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), picture.FileImage().begin(), picture.FileImage().end()));
}

TEST(TPicture, AFileFarLongerThanItsPictureLoadsAsThePictureFromItsFirstBytes)
{
    // A 64 x 64 picture followed by a 4 GiB hole: only the bytes the headers ask for are read.
    const TempDir dir;
    std::vector<std::uint8_t> bmp = bmpHeader(64, 64);
    // Rows of 192 bytes need no padding, so headers and pixels make 12342 bytes, the size expected
    // of the stored image below.
    bmp.resize(54 + 64 * 64 * 3, 0x7F);
    const auto path = dir / "long.bmp";
    writeSparse(path, bmp, off_t{4} << 30);

    const long before = peakKiB();
    TPicture picture;
    picture.LoadFromFile(path.string());
    EXPECT_LE(peakKiB() - before, 64 * 1024);
    EXPECT_EQ(picture.Width(), 64);
    EXPECT_EQ(picture.Height(), 64);
    EXPECT_EQ(picture.FileImage().size(), bmp.size());
}

TEST(TPicture, ACancelledReadStopsWithinAChunkAndFreesWhatItRead)
{
    // 16384 x 16384 at 24 bits: 768 MiB of rows, all of them a hole.
    const TempDir dir;
    const auto path = dir / "huge.bmp";
    // The length is exactly what the header asks for, so the load cannot be refused as cut short
    // before the cancel arrives.
    writeSparse(path, bmpHeader(16384, 16384), off_t{54} + off_t{16384} * 16384 * 3);

    vexil::bitmap::DecodeControl control;
    const long resident = residentKiB();
    const long before = peakKiB();
    // Stays "loaded" if the load finishes despite the cancel. The worker writes it and this thread
    // reads it only after the join, so it needs no lock.
    std::string error = "loaded";
    // Ends the wait below if the load stops before reporting progress; without it that loop would
    // spin for ever.
    std::atomic<bool> ended{false};
    std::thread load([&] {
        // Local to the worker, so it is destroyed before the join returns and the later resident
        // reading shows what the load left behind.
        TPicture picture;
        try {
            picture.LoadFromFile(path.string(), &control);
        } catch (const PictureError& refused) {
            error = refused.what();
        }
        ended.store(true);
    });
    // Cancelled as soon as the read reports its first chunk.
    while (control.permille() == 0 && !ended.load())
        std::this_thread::yield();
    control.cancel();
    load.join();
    EXPECT_EQ(error, "Cannot load the picture \"" + path.string() + "\": " + vexil::bitmap::decodeCancelledReason);
    // A third of the 768 MiB of rows: room for the chunks in flight, but not for a read that ran
    // to the end.
    EXPECT_LE(peakKiB() - before, 256 * 1024) << "the read went on after the cancel";
    EXPECT_LE(residentKiB() - resident, 16 * 1024) << "what was read is freed";
}

TEST(TPicture, MetadataLongerThanTheHeadIsReadUpToThePixels)
{
    // A 4 x 4 PNG whose two text chunks, of noise that does not compress, lie before its pixels
    // and run megabytes past the head.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(0xFF336699u);
    // A fixed seed makes the same text, and so the same file, on each run.
    std::mt19937 random(7);
    for (const char* key : {"Comment", "Description"}) {
        // 3145728 characters per text. With 90 equally likely values each carries about 6.5 bits,
        // so even perfect packing leaves the two texts near 4.9 MiB, above the 4 MiB asserted
        // below.
        QString text(3 << 20, QChar(' '));
        for (QChar& c : text)
            c = QChar(char16_t('!' + random() % 90));
        image.setText(key, text);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "png"));
    ASSERT_GT(data.size(), 4 << 20) << "the text is to lie well past the head";
    const TempDir dir;
    const auto path = dir / "described.png";
    writeFile(path, std::string_view(data.data(), static_cast<std::size_t>(data.size())));

    TPicture picture;
    picture.LoadFromFile(path.string());
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(picture.Height(), 4);

    // A chunk that claims almost 4 GiB of metadata, over a hole: read no further than a bound.
    std::vector<std::uint8_t> claim(data.begin(), data.begin() + 33);  // the signature and IHDR
    // The length is big-endian: 0xF0000000 is 4026531840 bytes. It fits inside the 4 GiB file, so
    // running past the end of the file is no ground for refusal.
    for (const int byte : {0xF0, 0x00, 0x00, 0x00, int{'t'}, int{'E'}, int{'X'}, int{'t'}})
        claim.push_back(static_cast<std::uint8_t>(byte));
    const auto hostile = dir / "claims.png";
    writeSparse(hostile, claim, off_t{4} << 30);
    const long before = peakKiB();
    // Only a refusal is required, whatever its wording; the memory bound after it shows that the
    // claimed length was not read in.
    EXPECT_NE(loadError(hostile.string()), "no error");
    EXPECT_LE(peakKiB() - before, 64 * 1024);
}
