// GlowSmith --output: the real program, with no display, against the window and the computation.

#include "Form1.h"

#include "flare.h"

#include <vexil/bitmap/bmp_writer.h>
#include <vexil/testing/app_environment.h>
#include <vexil/testing/as_user.h>
#include <vexil/testing/program_run.h>
#include <vexil/testing/scripted_dialogs.h>
#include <vexil/testing/temp_dir.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vexil::glowsmith {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::readFile;

// Runs the built program and compares what it writes with pictures computed in this process.
// GoogleTest makes a new fixture for each test, so every test starts with its own empty folder,
// which the checks for an empty folder rely on.
class RenderCommandTest : public ::testing::Test {
protected:
    // The folder is handed over for the run, so a relative name such as "line.bmp" in the
    // arguments is the file that file("line.bmp") reads back.
    ProgramRun glowSmith(const std::vector<std::string>& arguments)
    {
        return testing::runProgram(GLOWSMITH_PROGRAM, arguments, folder.path());
    }
    fs::path file(const char* name) const { return folder.path() / name; }

    // The expected picture comes straight from GenerateFlare, without the program or any file, so
    // a difference points to the command line or the writers.
    bitmap::Dib flare(const FlareInputs& inputs)
    {
        bitmap::Dib dib;
        GenerateFlare(inputs, dib, 1);
        return dib;
    }

    testing::TempDir folder;
};

TEST_F(RenderCommandTest, ABmpIsByteForByteWhatTheWindowSavesForTheSameSettings)
{
    // Qt needs its application object before any widget is built, so this must precede the form.
    testing::testApplication();
    testing::ScriptedSaveFileDialog saveDialog;
    testing::ScriptedColorDialog colorDialog;
    testing::ScriptedClipboard clipboard;
    TForm1 form({saveDialog, colorDialog, clipboard});
    form.findChild<QComboBox*>("CBSize")->setCurrentIndex(1);  // 128
    form.findChild<QSlider*>("TrackBar1")->setValue(40);
    form.findChild<QSlider*>("TrackBar2")->setValue(90);
    form.findChild<QCheckBox*>("CBInvert")->setChecked(true);
    // The low byte is red here, so 0x00996633 is the colour that the command line below writes as
    // #336699.
    colorDialog.queue(app::Color(0x00996633));  // red 0x33, green 0x66, blue 0x99
    QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    // The answer must be queued before the click, because the click itself asks for the file name.
    saveDialog.queue(file("window.bmp").string());
    QTest::mouseClick(form.findChild<QPushButton*>("BUCopy"), Qt::LeftButton);
    const std::string saved = readFile(file("window.bmp"));
    // Stops here if the window saved nothing, as the comparison below would then prove nothing.
    ASSERT_FALSE(saved.empty());

    const ProgramRun run = glowSmith(
        {"--output", "line.bmp", "--size", "128", "--p1", "40", "--p2", "90", "--invert", "--background", "#336699"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(readFile(file("line.bmp")), saved);

    // No option: the window's first picture.
    ASSERT_EQ(glowSmith({"--output", "default.BMP"}).code, 0);
    // Default-constructed inputs stand for the untouched window; the upper-case .BMP also shows
    // that the ending is matched regardless of case.
    const std::vector<std::uint8_t> first = bitmap::encodeBmp32(flare({}));
    EXPECT_EQ(readFile(file("default.BMP")), std::string(first.begin(), first.end()));
}

TEST_F(RenderCommandTest, EverySizeFromFourIsWrittenWholeAndAPngHoldsTheSameOpaquePixels)
{
    // 4 is the smallest size allowed. The others are even but not multiples of four, so the
    // mirrored quarter has an odd side: 3, 65 and 515.
    for (const int size : {4, 6, 130, 1030}) {
        SCOPED_TRACE(size);
        // Same values as the options below; lime is pure green, the middle byte, so it reads the
        // same with red or blue in the low byte.
        const FlareInputs inputs{size, 7, 120, false, 0x0000FF00};
        const bitmap::Dib expected = flare(inputs);
        ASSERT_EQ(glowSmith({"--output", "f.png", "--size", std::to_string(size), "--p1", "7", "--p2", "120",
                             "--background", "lime"})
                      .code,
                  0);
        const QImage png(QString::fromStdString(file("f.png").string()));
        ASSERT_EQ(png.size(), QSize(size, size));
        EXPECT_FALSE(png.hasAlphaChannel());
        for (int y = 0; y < size; ++y) {
            // A scan line holds 0x00RRGGBB and QImage::pixel gives 0xAARRGGBB, so the alpha byte
            // is added before comparing: lime 0x0000FF00 becomes 0xFF00FF00.
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(png.pixel(x, y), 0xFF000000u | expected.scanLine(y)[x]) << x << "," << y;
        }
    }
}

TEST_F(RenderCommandTest, AnAlphaSpriteIsTheColorWithTheLevelAsAlphaAndTransparentOutside)
{
    for (const bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "inverted" : "plain");
        std::vector<std::string> arguments{"--output", "s.png", "--size", "64", "--alpha", "--colour", "#ff8000"};
        if (invert)
            arguments.push_back("--invert");
        ASSERT_EQ(glowSmith(arguments).code, 0);
        const QImage sprite(QString::fromStdString(file("s.png").string()));
        ASSERT_EQ(sprite.size(), QSize(64, 64));
        // A background no grey level has marks the outside.
        const bitmap::Dib levels = flare({64, 1, 30, invert, 0x000000FF});
        // The reference above uses 1 and 30 because the sprite run passes neither --p1 nor --p2
        // and must fall back to the same values.
        int inside = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const std::uint32_t pixel = levels.scanLine(y)[x];
                const QRgb shown = sprite.pixel(x, y);
                // The background was given as 0x000000FF with red in the low byte, and a scan line
                // keeps red in the third byte, so outside pixels read 0x00FF0000.
                if (pixel == 0x00FF0000u) {
                    ASSERT_EQ(shown, 0u) << x << "," << y;
                } else {
                    ++inside;
                    // Inside, the three channels are equal, so the low byte is the level: a pixel
                    // 0x00808080 must show as 0x80FF8000, alpha 128 with the sprite's colour.
                    ASSERT_EQ(qAlpha(shown), int(pixel & 0xFF)) << x << "," << y;
                    // At level 0 nothing of the colour is visible, so only the alpha is required
                    // there.
                    if (qAlpha(shown) != 0) {
                        ASSERT_EQ(shown & 0xFFFFFFu, 0xFF8000u) << x << "," << y;
                    }
                }
            }
        }
        // A disc 64 pixels wide covers about 3217 of the 4096 pixels; the bound keeps the loop
        // from passing on a nearly empty picture, and the corner check below on a completely
        // filled one.
        EXPECT_GT(inside, 3000);
        EXPECT_EQ(qAlpha(sprite.pixel(0, 0)), 0);
    }
}

TEST_F(RenderCommandTest, BadValuesAreRefusedWithTheirReasonAndWriteNothing)
{
    // The three sizes fail for different reasons: 255 is odd, 2 is too small and 16386 is even but
    // too large. "20x" shows that trailing characters are not ignored.
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"--output", "f.bmp", "--size", "255"},
         "Bad size '255': the size must be an even number from 4 to 16384 (the picture is mirrored from its top-left "
         "quarter)."},
        {{"--output", "f.bmp", "--size", "2"},
         "Bad size '2': the size must be an even number from 4 to 16384 (the picture is mirrored from its top-left "
         "quarter)."},
        {{"--output", "f.bmp", "--size", "16386"},
         "Bad size '16386': the size must be an even number from 4 to 16384 (the picture is mirrored from its "
         "top-left quarter)."},
        {{"--output", "f.bmp", "--p1", "0"}, "Bad value '0' for --p1: it must be a number from 1 to 200."},
        {{"--output", "f.bmp", "--p2", "20x"}, "Bad value '20x' for --p2: it must be a number from 1 to 200."},
        {{"--output", "f.bmp", "--background", "#12345"},
         "Bad colour '#12345' for --background: give #rrggbb or a colour name."},
        {{"--output", "f.png", "--alpha", "--colour", "glowy"},
         "Bad colour 'glowy' for --colour: give #rrggbb or a colour name."},
        {{"--output", "f.bmp", "--alpha"}, "--alpha needs a .png file: a BMP file holds no transparency."},
        {{"--output", "f.png", "--colour", "red"}, "--colour needs --alpha: it is the colour of the glow sprite."},
        {{"--output", "f.jpg"}, "Bad file name 'f.jpg': the name must end in .bmp or .png."},
        {{"--size", "64"}, "--size needs --output: the window has its own controls."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ProgramRun run = glowSmith(c.arguments);
        // Code 2 means the arguments were refused, with the program's name and a help hint in the
        // message; a file that can't be written gives code 1 and neither of them.
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, "GlowSmith: " + c.line + "\nTry 'GlowSmith --help'.\n");
        EXPECT_EQ(run.out, "");
        // All cases share one folder, so a file left by one case would fail the later ones too.
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}

TEST_F(RenderCommandTest, AFileThatCannotBeWrittenIsNamedAndKeptByteForByte)
{
    for (const char* name : {"old.bmp", "old.png"}) {
        SCOPED_TRACE(name);
        testing::writeFile(file(name), "the old picture");
        // No write bit: refused, for root as well.
        ASSERT_EQ(::chmod(file(name).c_str(), 0444), 0);
        const ProgramRun run = glowSmith({"--output", name});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, std::string("Cannot create file ") + name + ": the file is read-only\n");
        EXPECT_EQ(readFile(file(name)), "the old picture");
    }
    // Relative and absolute names, and both formats, must give the same reason, with the name
    // repeated as typed and not as a full path.
    for (const char* missing : {"no/such/folder.png", "/nonexistent/x.png", "no/such/folder.bmp"}) {
        const ProgramRun run = glowSmith({"--output", missing});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, std::string("Cannot create file ") + missing + ": No such file or directory\n");
    }
}

// Root writing through a folder that user nobody replaced by a link to root's own folder.
TEST_F(RenderCommandTest, AFolderLinkOfAnotherUserOnTheWayIsRefusedWithItsReason)
{
    if (!testing::canSwitchUser())
        GTEST_SKIP() << "needs root to plant a link as another user";
    // The other user must be able to pass through this folder to reach "nob" and plant the link.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    fs::create_directory(file("rootdir"));
    testing::writeFile(file("rootdir/old.bmp"), "root's picture");
    fs::create_directory(file("nob"));
    ASSERT_EQ(::chown(file("nob").c_str(), testing::nobodyId, testing::nobodyId), 0);
    const fs::path link = file("nob/sub");
    // The target is resolved from "nob", where the link sits, so nob/sub/old.bmp would lead to
    // rootdir/old.bmp. Creating it as the other user makes that user the link's owner.
    ASSERT_EQ(testing::runAsUser(testing::nobodyId, [&] { return ::symlink("../rootdir", link.c_str()); }), 0);
    const ProgramRun run = glowSmith({"--output", "nob/sub/old.bmp"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "Cannot create file nob/sub/old.bmp: a folder on the way is a link owned by another user\n");
    EXPECT_EQ(readFile(file("rootdir/old.bmp")), "root's picture");
    // Exactly one entry, the old picture, so no partial or temporary file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file("rootdir")), fs::directory_iterator()), 1);
}

// A name that is not UTF-8 is written and reported with the bytes it was given.
TEST_F(RenderCommandTest, ANameIsWrittenAndReportedByteForByte)
{
    // Only the third name is valid UTF-8. A \x escape swallows every hex digit after it, so a new
    // name must not put a digit or a letter from a to f directly behind one.
    for (const std::string name : {"\xe9t\xe9.png", "\xe9t\xe9.bmp", "caf\xc3\xa9.bmp", "\xff\xfe\x80.png"}) {
        SCOPED_TRACE(name);
        const ProgramRun run = glowSmith({"--output", name});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(fs::is_regular_file(folder.path() / name));
        // With the expected file gone, anything still in the folder would be a converted spelling
        // of the name; it also clears the way for the next name.
        fs::remove(folder.path() / name);
        EXPECT_TRUE(fs::is_empty(folder.path())) << "no other name was written";
    }
    // Both kinds of failure, writing (1) and refusal (2), must repeat the raw bytes in their
    // message as well.
    const ProgramRun missing = glowSmith({"--output", "no\xe9/\xe9t\xe9.png"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "Cannot create file no\xe9/\xe9t\xe9.png: No such file or directory\n");
    const ProgramRun refused = glowSmith({"--output", "\xe9t\xe9.jpg"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.err,
              "GlowSmith: Bad file name '\xe9t\xe9.jpg': the name must end in .bmp or .png.\n"
              "Try 'GlowSmith --help'.\n");
}

}  // namespace
}  // namespace vexil::glowsmith
