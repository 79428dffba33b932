/*
 * Checks the 32-bit BMP writer in memory, through encodeBmp32, and on disk, through saveBmp32. The
 * test images come from numbered, whose pixel values encode their own position, so a flipped image
 * or a swapped byte shows up as a mismatch. Saved files are read back raw and compared with the
 * in-memory encoding, and in one test also through QImage as an independent reader. Tests that
 * touch the disk work in their own TempDir, where entries shows whether a save left anything extra
 * behind.
 */
#include <vexil/bitmap/bmp_writer.h>

#include <vexil/testing/temp_dir.h>

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vexil::bitmap;
namespace fs = std::filesystem;

namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The bytes promote to int, so shifts up to 16 fit; the top byte is cast first because 0x80 or
    // more shifted by 24 would not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::vector<std::uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every pixel distinct, with a non-zero fourth byte that the file must not carry.
Dib numbered(int width, int height)
{
    // Row and column get twelve bits each below the top byte, so both must stay under 4096 for the
    // pixels to remain distinct; row 1, column 2 gives 0xA5001002.
    Dib dib(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            dib.scanLine(r)[c] = 0xA5000000u | static_cast<std::uint32_t>(r << 12 | c);
    return dib;
}

std::vector<fs::path> entries(const fs::path& dir)
{
    std::vector<fs::path> all;
    for (const auto& e : fs::directory_iterator(dir))
        all.push_back(e.path().filename());
    // Directory iteration has no defined order, so the names are sorted before a test compares
    // them.
    std::sort(all.begin(), all.end());
    return all;
}

}  // namespace

TEST(BmpWriter, HeaderFieldsAndBottomRowFirst)
{
    const Dib dib = numbered(3, 2);
    const std::vector<std::uint8_t> b = encodeBmp32(dib);
    // 14 bytes of file header, 40 of info header and 24 of pixels make 78. The reads below index
    // without a bounds check, so a wrong size must end the test here.
    ASSERT_EQ(b.size(), 54u + 4 * 3 * 2);

    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le16(b, 6), 0);
    EXPECT_EQ(le16(b, 8), 0);
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), 3u);
    EXPECT_EQ(le32(b, 22), 2u);
    EXPECT_EQ(le16(b, 26), 1);
    EXPECT_EQ(le16(b, 28), 32);
    EXPECT_EQ(le32(b, 30), 0u);  // BI_RGB
    EXPECT_EQ(le32(b, 34), 4u * 3 * 2);
    for (std::size_t at = 38; at < 54; at += 4)
        EXPECT_EQ(le32(b, at), 0u) << "offset " << at;

    // The file's first row is the image's bottom row; bytes blue, green, red, 0.
    const std::uint8_t expected[] = {
        0x00, 0x10, 0x00, 0, 0x01, 0x10, 0x00, 0, 0x02, 0x10, 0x00, 0,  // row 1
        0x00, 0x00, 0x00, 0, 0x01, 0x00, 0x00, 0, 0x02, 0x00, 0x00, 0,  // row 0
    };
    EXPECT_EQ(std::memcmp(b.data() + 54, expected, sizeof expected), 0);
}

TEST(BmpWriter, FlareSizesGiveTheDocumentedFileLengths)
{
    const vexil::testing::TempDir dir;
    // Each length is 54 + 4 * w * w; for 64 that is 54 + 16384 = 16438.
    const std::pair<int, std::uintmax_t> sizes[] = {{64, 16438}, {128, 65590}, {256, 262198}, {512, 1048630}};
    for (const auto& [w, length] : sizes) {
        const Dib dib = numbered(w, w);
        const fs::path path = dir / ("flare" + std::to_string(w) + ".bmp");
        ASSERT_TRUE(saveBmp32(dib, path.string()).ok);
        ASSERT_EQ(fs::file_size(path), length);

        const std::vector<std::uint8_t> b = readFile(path);
        EXPECT_EQ(b, encodeBmp32(dib));
        const auto header = bmp32Header(w, w);
        EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin())) << "the streamed file's headers";
        EXPECT_EQ(le32(b, 34), 4u * w * w);
        // Offset 57 is the fourth byte of the first pixel; numbered puts 0xA5 there, so a zero
        // proves that the writer cleared it.
        for (std::size_t at = 54 + 3; at < b.size(); at += 4)
            ASSERT_EQ(b[at], 0) << "fourth byte at " << at;

        // An independent reader sees the same picture, top row on top.
        QImage read(QString::fromStdString(path.string()));
        ASSERT_FALSE(read.isNull());
        ASSERT_EQ(read.width(), w);
        for (int r : {0, w / 2, w - 1})
            for (int c : {0, w - 1})
                EXPECT_EQ(read.pixel(c, r) & 0xFFFFFFu, dib.scanLine(r)[c] & 0xFFFFFFu) << r << "," << c;
    }
}

TEST(BmpWriter, SavingReplacesAnExistingFileWhole)
{
    const vexil::testing::TempDir dir;
    const fs::path path = dir / "old.bmp";
    // The temporary stream closes at the end of this statement, before the save. Its 5000 bytes
    // are far more than the 118 of a 4 x 4 picture, so a file overwritten without truncation would
    // keep a tail of x and fail the comparison.
    std::ofstream(path) << std::string(5000, 'x');
    const Dib dib = numbered(4, 4);
    ASSERT_TRUE(saveBmp32(dib, path.string()).ok);
    EXPECT_EQ(readFile(path), encodeBmp32(dib));
    EXPECT_EQ(entries(path.parent_path()), std::vector<fs::path>{"old.bmp"});
}

TEST(BmpWriter, UnwritableTargetsFailWithTheirReasonAndLeaveEverythingAsItWas)
{
    const vexil::testing::TempDir dir;
    const fs::path root = dir.path();
    // Tests run as root, so permission bits stop nothing: a folder in the file's place and a
    // missing parent folder are failures that hold for everyone.
    fs::create_directory(root / "taken.bmp");
    std::ofstream(root / "taken.bmp" / "inside.txt") << "keep me";

    const std::pair<std::string, std::string> targets[] = {
        {(root / "taken.bmp").string(), "a folder is in the way"},
        {(root / "missing" / "flare.bmp").string(), "No such file or directory"}};
    for (const auto& [target, reason] : targets) {
        const auto saved = saveBmp32(numbered(8, 8), target);
        ASSERT_FALSE(saved.ok) << "saving to " << target << " succeeded";
        EXPECT_EQ(saved.error.file, target);
        EXPECT_EQ(saved.error.reason, reason);
        EXPECT_EQ(saved.error.part, vexil::files::FileFailure::Part::file);
    }
    EXPECT_TRUE(fs::is_directory(root / "taken.bmp"));
    EXPECT_EQ(readFile(root / "taken.bmp" / "inside.txt"),
              (std::vector<std::uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    // The listing covers the root only, which is also the parent of the folder standing in the
    // file's place.
    EXPECT_EQ(entries(root), std::vector<fs::path>{"taken.bmp"}) << "a temporary file was left behind";
}

TEST(BmpWriter, TheFileCreationErrorPutsItsReasonOnASecondLine)
{
    EXPECT_STREQ(FileCreateError("x.bmp").what(), "Cannot create file x.bmp");
    const FileCreateError error("no/x.bmp", "No such file or directory");
    EXPECT_STREQ(error.what(), "Cannot create file no/x.bmp\nNo such file or directory");
    EXPECT_EQ(error.fileName(), "no/x.bmp");
    EXPECT_EQ(error.reason(), "No such file or directory");
}
