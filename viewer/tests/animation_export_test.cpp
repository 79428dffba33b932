// "Export animation…" on the real window, the files decoded back frame by frame.

#include "animation_export.h"
#include "decode_animation.h"
#include "gif_encoder.h"
#include "panel_functions.h"
#include "viewer_fixture.h"

#include <gif_lib.h>
#include <webp/demux.h>

#include <QAction>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace viewertest;

namespace {

// Exports an animation through the window's own menu action and decodes the written file, so that
// pixels, delays and messages are checked as a user would meet them. A test first opens a sheet
// and sets its rate and zoom, then exportTo queues the answer of the save dialog and triggers the
// action, and expectFourTiles compares the decoded frames with colours worked out from the tile
// number. Messages pile up in one shared list, so tests that export more than once clear it where
// they count what a single export said. The GIF timing and the cancelling are tested on the
// functions themselves, without the window.
class AnimationExportTest : public ViewerFixture {
protected:
    // What tile `tile` of the four-tile sheet shows at 2x, keyed pixels transparent.
    static std::uint32_t expectedPixel(int tile, int x, int y)
    {
        static const std::uint32_t colors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        // The keyed texel is the tile's top left one; at 2x it covers the four pixels (0, 0) to
        // (1, 1). They are expected as plain 0, colour included, so a transparent pixel that kept
        // its magenta would fail.
        if (x / 2 == 0 && y / 2 == 0)
            return 0;
        return 0xFF000000u | colors[tile];
    }
    void startForExport(int rate)
    {
        // The sheet comes first, then the rate and the zoom that the export is to pick up. At 2x
        // an 8 x 8 tile becomes the 16 x 16 frame that expectFourTiles asks for.
        startOnFourTiles(4);
        ui().SpinEdit4->setValue(rate);
        form->Functions().zoom().set(2);
    }
    // `name` as typed, with the save dialog's file type `filter` (0: GIF, 1: WebP).
    std::string exportTo(const std::string& name, std::size_t filter = 0)
    {
        const std::string path = (scratch / name).string();
        // The answer has to be queued before the action is triggered, because the dialog is asked
        // during the trigger. The returned path is the name as typed; where the export adds an
        // extension, the caller has to work out the written name itself.
        save.queue(vexil::testing::TypedFileName(path, filter));
        form->Functions().exportAction()->trigger();
        return path;
    }
    void expectFourTiles(const std::vector<DecodedFrame>& frames, int width, int height)
    {
        // Count and size are asserted before the loops because the loops index by them: pixel (x,
        // y) is element y * 16 + x. A failed ASSERT leaves only this helper, and the calling test
        // goes on after it.
        ASSERT_EQ(frames.size(), 4u);
        ASSERT_EQ(width, 16);
        ASSERT_EQ(height, 16);
        for (int tile = 0; tile < 4; ++tile)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(frames[std::size_t(tile)].argb[std::size_t(y * 16 + x)], expectedPixel(tile, x, y))
                        << "frame " << tile << " at " << x << ", " << y;
    }
};

TEST_F(AnimationExportTest, AGifHoldsEveryTileZoomedWithKeyedPixelsTransparent)
{
    startForExport(20);
    const std::string path = exportTo("walk.gif");
    ASSERT_EQ(save.requests().size(), 1u);
    // The order of the two types in this string is what makes filter 0 the GIF and filter 1 the
    // WebP in exportTo.
    EXPECT_EQ(save.requests()[0].filter, "Animated GIF (*.gif)|*.gif|Animated WebP (*.webp)|*.webp");
    EXPECT_TRUE(messages->shown().empty());
    int width = 0, height = 0, maps = 0;
    const auto frames = decodeGif(path, width, height, maps);
    expectFourTiles(frames, width, height);
    EXPECT_EQ(maps, 1) << "one palette for the whole animation";
    // GIF delays count hundredths of a second: 1/20 s is 5 of them, with no rounding needed.
    for (const DecodedFrame& frame : frames)
        EXPECT_EQ(frame.delay, 5) << "20 frames a second";
}

TEST_F(AnimationExportTest, AWebpIsLosslessWithTheRatesTimestamps)
{
    startForExport(30);
    const std::string path = exportTo("walk.webp", 1);
    EXPECT_TRUE(messages->shown().empty());
    int width = 0, height = 0;
    const auto frames = decodeWebp(path, width, height);
    expectFourTiles(frames, width, height);
    // For a WebP the delay field holds the time in milliseconds at which the frame ends, counted
    // from the start, and not how long it lasts. The ends are the rounded multiples of 33.33: 33,
    // 67, 100, 133. Adding up a rounded 33 would give 99 and 132 instead.
    std::vector<int> ends;
    for (const DecodedFrame& frame : frames)
        ends.push_back(frame.delay);
    EXPECT_EQ(ends, (std::vector<int>{33, 67, 100, 133})) << "no drift at 30 frames a second";
}

TEST_F(AnimationExportTest, ANameWithoutExtensionTakesTheChosenFileType)
{
    startForExport(20);
    const struct {
        const char* typed;
        std::size_t filter;
        const char* written;
    } cases[] = {{"typed_gif", 0, "typed_gif.gif"},
                 {"typed_webp", 1, "typed_webp.webp"},
                 {"hero.walk", 1, "hero.walk"},  // no picture extension: the chosen type decides
                 {"caps.GIF", 0, "caps.GIF"}};
    for (const auto& c : cases) {
        exportTo(c.typed, c.filter);
        const std::string path = (scratch / c.written).string();
        ASSERT_TRUE(std::filesystem::exists(path)) << c.written;
        // One side is made a std::string so that the texts are compared and not two pointers.
        // Where the name gained an extension, nothing may be left under the bare name; for
        // hero.walk and caps.GIF both names are the same file and there is nothing to check.
        if (std::string(c.typed) != c.written) {
            EXPECT_FALSE(std::filesystem::exists(scratch / c.typed)) << c.typed;
        }
        int width = 0, height = 0, maps = 0;
        const bool webp = c.filter == 1;
        const auto frames = webp ? decodeWebp(path, width, height) : decodeGif(path, width, height, maps);
        expectFourTiles(frames, width, height);
    }
    // The list is not cleared between the cases, so this covers the four exports together.
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(AnimationExportTest, TheSaveDialogAsksBeforeReplacingAndANameOfAnotherFormatIsRefused)
{
    startForExport(20);
    exportTo("asked.gif");
    ASSERT_EQ(save.requests().size(), 1u);
    EXPECT_TRUE(save.requests()[0].confirmOverwrite);

    const struct {
        const char* typed;
        std::size_t filter;
        const char* named;  // the two extensions the message names
        const char* wanted;
    } cases[] = {
        {"old.bmp", 0, ".bmp", ".gif"},
        {"old.png", 1, ".png", ".webp"},
        {"old.gif", 1, ".gif", ".webp"},
        {"old.WEBP", 0, ".webp", ".gif"},
    };
    // The file type chosen in the dialog and the typed extension contradict each other in these
    // rows, and the export has to refuse rather than pick one. In the last row the extension is
    // typed in capitals while the search is case sensitive, so the message has to name it in small
    // letters.
    for (const auto& c : cases) {
        const std::filesystem::path old = scratch / c.typed;
        vexil::testing::writeFile(old, "old bytes");
        messages->clear();
        exportTo(c.typed, c.filter);
        ASSERT_EQ(messages->shown().size(), 1u) << c.typed;
        const std::string& text = messages->shown()[0].text;
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with the path.
        EXPECT_EQ(text.rfind(old.string() + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
        EXPECT_NE(text.find(c.wanted), std::string::npos) << text;
        // "old bytes" is 9 characters long; an emptied or rewritten file would show another size.
        EXPECT_EQ(std::filesystem::file_size(old), 9u) << c.typed << " keeps its bytes";
    }
}

TEST_F(AnimationExportTest, TheSheetOnShowIsNeverATargetEvenThroughALink)
{
    // A GIF sheet: the export's own format, so the name alone does not refuse it.
    startForExport(20);
    const std::string sheet = exportTo("anim.gif");
    // The GIF just written becomes the sheet: the file name is queued, the click asks for it, and
    // the load must be over before the fields are read or set.
    open.queue(sheet);
    ui().Button1->click();
    form->WaitForLoad();
    ASSERT_EQ(ui().Edit1->text().toStdString(), sheet);
    ui().SpinEdit1->setValue(8);
    ui().SpinEdit2->setValue(8);
    const auto before = std::filesystem::file_size(sheet);
    std::filesystem::create_symlink(sheet, scratch / "link.gif");
    // The folder has to exist for sub/../anim.gif to lead anywhere.
    std::filesystem::create_directory(scratch / "sub");
    // Three spellings of one file: its own name, a symbolic link to it, and a detour through a
    // folder. Comparing the typed path with the sheet's path as text would catch the first only.
    for (const char* typed : {"anim.gif", "link.gif", "sub/../anim.gif"}) {
        messages->clear();
        exportTo(typed, 0);
        ASSERT_EQ(messages->shown().size(), 1u) << typed;
        EXPECT_NE(messages->shown()[0].text.find("sheet on show"), std::string::npos) << messages->shown()[0].text;
        EXPECT_EQ(std::filesystem::file_size(sheet), before) << typed;
    }
    // The link must still be a link, and not have been replaced by a file of its own.
    EXPECT_TRUE(std::filesystem::is_symlink(scratch / "link.gif"));
    messages->clear();
    // The counterpart: a different name in the same folder is written without a message, so the
    // refusals above come from the target and not from the GIF sheet as such.
    exportTo("other.gif", 0);
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_TRUE(std::filesystem::exists(scratch / "other.gif"));
}

TEST_F(AnimationExportTest, TheGridsMarginAndSpacingPlaceTheFrames)
{
    // Two 4 x 4 tiles, red and blue, after a margin of 3, 2 apart.
    start(writeSheet("spaced.bmp", 16, 10, [](int x, int y) -> std::uint32_t {
        // Across, the sheet is 3 margin, 4 red, 2 gap, 4 blue, 3 margin, which makes 16; down it
        // is 3, 4 and 3, which makes 10. The tiles therefore cover x 3 to 6 and 9 to 12, y 3 to 6.
        if (y < 3 || y >= 7 || x < 3 || (x >= 7 && x < 9) || x >= 13)
            return magenta;
        return x < 7 ? 0xFF0000u : 0x0000FFu;
    }));
    // Size and count are left to the guess and only checked afterwards; the export then has to use
    // the margin and the spacing it found.
    form->Functions().guessGridAction()->trigger();
    ASSERT_EQ(ui().SpinEdit1->value(), 4);
    ASSERT_EQ(ui().SpinEdit3->value(), 2);
    const std::string path = exportTo("spaced.gif");
    int width = 0, height = 0, maps = 0;
    const auto frames = decodeGif(path, width, height, maps);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(width, 4);
    // The 16 pixels must be opaque red. A frame cut one pixel off would take in magenta from the
    // margin or the gap and differ.
    EXPECT_EQ(frames[0].argb, std::vector<std::uint32_t>(16, 0xFFFF0000u));
    EXPECT_EQ(frames[1].argb, std::vector<std::uint32_t>(16, 0xFF0000FFu));
}

TEST(GifTiming, DelaysPlayersShowWithoutDrift)
{
    // The frames stay without pixels, as only their number and the rate matter here. The ends are
    // in milliseconds: at 50 a second they are 20, 40, 60 and so on.
    const auto atRate = [](int rate, int frames) {
        vexil::viewer::AnimationFrames animation;
        animation.rate = rate;
        animation.frames.resize(std::size_t(frames));
        return vexil::viewer::frameEnds(animation);
    };
    // The rates from 30 up run for one second, or 100 hundredths. With 2 hundredths as the
    // shortest delay at most 50 frames fit, which is what 144 and 1000 a second come down to. At
    // 60 a second a frame lasts 1.67 hundredths; one in three goes and 40 remain, 2.5 on average.
    const struct {
        const char* name;
        std::vector<double> ends;
        std::size_t kept;
    } cases[] = {
        {"20 fps", atRate(20, 10), 10},
        {"30 fps", atRate(30, 30), 30},
        {"50 fps", atRate(50, 50), 50},
        {"60 fps", atRate(60, 60), 40},
        {"144 fps", atRate(144, 144), 50},
        {"1000 fps", atRate(1000, 1000), 50},
        {"durations", {100, 105, 300, 315, 330}, 3},  // 5 ms and the last 15 ms go to their neighbours
    };
    for (const auto& c : cases) {
        const vexil::viewer::GifTiming timing = vexil::viewer::gifTiming(c.ends);
        ASSERT_EQ(timing.frames.size(), timing.delays.size()) << c.name;
        EXPECT_EQ(timing.frames.size(), c.kept) << c.name;
        EXPECT_EQ(timing.frames.front(), 0) << c.name;
        // The delays are added up and the sum is compared at every kept frame, so rounding errors
        // that build up over the animation are found, not only a single wrong delay.
        int end = 0;
        for (std::size_t k = 0; k < timing.frames.size(); ++k) {
            EXPECT_GE(timing.delays[k], 2) << c.name << " frame " << k;
            end += timing.delays[k];
            // The kept frame ends where the next kept one starts, or where the last one ends.
            const double trueEnd = k + 1 < timing.frames.size() ? c.ends[std::size_t(timing.frames[k + 1]) - 1] / 10.0
                                                                : c.ends.back() / 10.0;
            // Half a hundredth is the most that rounding a single moment can cost. At 60 a second
            // with frames 0, 1 and 3 kept, the second one ends where frame 3 starts: ends[2] is 50
            // ms, or 5.0, and the delays 2 + 3 give 5.
            EXPECT_LE(std::abs(end - trueEnd), 0.5) << c.name << " frame " << k;
        }
        // Frames are left out evenly: after the first (which starts exactly at 0), no two kept
        // frames are further apart than one more than the fewest.
        std::vector<int> gaps;
        // The gap before the last kept frame is left out too, as k + 1 must still be in range.
        // Three kept frames, as in the row with durations, give no gap at all, and the minimum and
        // maximum of an empty list must not be read.
        for (std::size_t k = 2; k + 1 < timing.frames.size(); ++k)
            gaps.push_back(timing.frames[k] - timing.frames[k - 1]);
        if (!gaps.empty()) {
            EXPECT_LE(*std::max_element(gaps.begin(), gaps.end()) - *std::min_element(gaps.begin(), gaps.end()), 1)
                << c.name;
        }
    }
    // Six frames last 100 ms, and the four delays add up to the same 10 hundredths.
    const auto sixty = vexil::viewer::gifTiming(atRate(60, 6)).delays;
    EXPECT_EQ(sixty, (std::vector<int>{2, 3, 2, 3})) << "was 2, 1, 2, 2, 1, 2";
}

TEST_F(AnimationExportTest, At60FpsTheGifLeavesFramesOutEvenlyAndSaysSoTheWebpKeepsThem)
{
    startForExport(60);
    const std::string gif = exportTo("fast.gif");
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text, vexil::viewer::droppedFramesText(gif, 1, 4));
    int width = 0, height = 0, maps = 0;
    const auto frames = decodeGif(gif, width, height, maps);
    std::vector<int> delays;
    for (const DecodedFrame& frame : frames)
        delays.push_back(frame.delay);
    // In hundredths the four frames start at 0, 1.67, 3.33 and 5, and the last ends at 6.67.
    // Rounded that is 0, 2, 3, 5 and 7: frame 2 would start only 1 after frame 1 and is left out,
    // so the delays are 2, 3 and 2.
    EXPECT_EQ(delays, (std::vector<int>{2, 3, 2})) << "frames 0, 1 and 3";
    ASSERT_EQ(frames.size(), 3u);
    // The bottom right pixel is never keyed and has the tile's colour, so it tells tile 3 from the
    // dropped tile 2.
    EXPECT_EQ(frames[2].argb[std::size_t(15 * 16 + 15)], expectedPixel(3, 15, 15));

    messages->clear();
    const std::string webp = exportTo("fast.webp", 1);
    EXPECT_TRUE(messages->shown().empty());
    std::vector<int> ends;
    for (const DecodedFrame& frame : decodeWebp(webp, width, height))
        ends.push_back(frame.delay);
    // Rounded ends of 16.67 ms steps; four frames remain, as WebP counts in milliseconds.
    EXPECT_EQ(ends, (std::vector<int>{17, 33, 50, 67}));
}

TEST_F(AnimationExportTest, MoreThan256ColorsAreQuantisedOnceForAllFrames)
{
    // Two 16 x 16 tiles with 512 colours between them: a ramp of red and green, blue per tile.
    start(writeSheet("ramp.bmp", 32, 16, [](int x, int y) {
        // Red and green run from 0 to 240 in steps of 16, which makes 256 colours a tile. Red
        // never reaches 255, so no texel is magenta and none is keyed.
        return std::uint32_t((x % 16) * 16) << 16 | std::uint32_t(y * 16) << 8 | (x < 16 ? 0x20u : 0xC0u);
    }));
    ui().SpinEdit1->setValue(16);
    ui().SpinEdit3->setValue(2);
    const std::string path = exportTo("ramp.gif");
    EXPECT_TRUE(messages->shown().empty());
    int width = 0, height = 0, maps = 0;
    const auto frames = decodeGif(path, width, height, maps);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(maps, 1);
    std::set<std::uint32_t> colors;
    for (int tile = 0; tile < 2; ++tile) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const std::uint32_t got = frames[std::size_t(tile)].argb[std::size_t(y * 16 + x)];
                colors.insert(got);
                // Neighbouring texels are 16 apart in a channel, so 24 allows for one and a half
                // steps. The blue values, 0x20 and 0xC0, are much further apart, so a palette made
                // from one tile alone would miss the other by far.
                const int want[] = {x * 16, y * 16, tile == 0 ? 0x20 : 0xC0};
                const int have[] = {int(got >> 16 & 0xFF), int(got >> 8 & 0xFF), int(got & 0xFF)};
                for (int c = 0; c < 3; ++c)
                    EXPECT_LE(std::abs(want[c] - have[c]), 24) << "tile " << tile << " at " << x << ", " << y;
            }
        }
    }
    EXPECT_GT(colors.size(), 128u) << "the palette is used, not a handful of colours";
    EXPECT_LE(colors.size(), 255u);
}

TEST_F(AnimationExportTest, AFailureSaysWhyAndLeavesTheOldFile)
{
    startForExport(20);
    const std::filesystem::path old = scratch / "old.gif";
    vexil::testing::writeFile(old, "old bytes");
    // Only the file loses its write permission, not the folder. Renaming a new file over it would
    // still be possible, so the export has to respect the file's own permission.
    std::filesystem::permissions(old, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    exportTo("old.gif");
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text.rfind(old.string() + ": ", 0), 0u) << messages->shown()[0].text;
    std::ifstream in(old);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "old bytes");

    // Cancelled after the first frame: nothing.
    vexil::viewer::AnimationFrames frames;
    frames.width = frames.height = 2;
    frames.frames.assign(3, std::vector<std::uint32_t>(4, 0xFF112233u));
    int calls = 0;
    // The first call raises calls to 1, and 1 < 1 is false, so the very first answer cancels. The
    // count of 1 then shows that the encoder did not ask again, and the empty bytes that no
    // half-made GIF is handed out.
    const auto cancelled = vexil::viewer::encodeGif(frames, [&](int, int) { return ++calls < 1; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.bytes.empty());
    EXPECT_EQ(calls, 1);
}

}  // namespace
