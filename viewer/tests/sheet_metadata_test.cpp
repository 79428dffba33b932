// Sheet metadata: the JSON forms sprite editors and texture packers write, read with Qt's JSON
// reader; on the real window the frames, durations, trimmed and rotated frames, tags of every
// direction, ranges of the grid, and the JSON's live reload.

#include "decode_animation.h"
#include "panel_functions.h"
#include "sheet_functions.h"
#include "sheet_metadata.h"
#include "status_line.h"
#include "viewer_fixture.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace viewertest;
using vexil::viewer::MetadataReading;
using vexil::viewer::readSheetMetadata;
using vexil::viewer::readSheetMetadataFile;

namespace {

// Covers the sheet metadata at two levels. The readers are first called alone, with JSON text or a
// path, and their error texts, frames and tag sequences are compared. The fixture's tests then
// write a picture and a JSON into one scratch folder, load them through the window and check what
// is drawn, played, exported or reloaded. Colours are read from the panel's last drawn frame, so a
// tick has to come between a change and the look at its pixels.
constexpr std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF, black = 0x000000;

TEST(SheetMetadata, ABadDocumentIsRefusedWithItsLineOrField)
{
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {"{\n \"frames\": [\n  {,\n ]\n}", "s.json, line 3: "},
        {"[1, 2]", "s.json: the document is not an object with \"frames\""},
        {"{\"meta\": {}}", "s.json: frames is missing"},
        {"{\"frames\": 3}", "s.json: frames is neither an array nor an object"},
        {"{\"frames\": []}", "s.json: frames holds no frame"},
        {"{\"frames\": [{\"frame\": {\"x\": 0, \"y\": 0, \"h\": 4}}]}", "s.json: frames[0].frame.w is missing"},
        {"{\"frames\": {\"a\": {\"frame\": {\"x\": 0, \"y\": -1, \"w\": 4, \"h\": 4}}}}",
         "s.json: frames[\"a\"].frame.y is below 0"},
        {"{\"frames\": [{\"frame\": {\"x\": 0, \"y\": 0, \"w\": 4, \"h\": 4}, \"duration\": 1.5}]}",
         "s.json: frames[0].duration is not a whole number"},
        {"{\"frames\": [{\"frame\": {\"x\": 0, \"y\": 0, \"w\": 4, \"h\": 4}, \"trimmed\": true}]}",
         "s.json: frames[0].spriteSourceSize is missing"},
        {"{\"frames\": [{\"frame\": {\"x\": 0, \"y\": 0, \"w\": 4, \"h\": 4}}], \"meta\": {\"frameTags\": "
         "[{\"name\": \"t\", \"from\": 0, \"to\": 1}]}}",
         "s.json: meta.frameTags[0].to names frame 1 of 1"},
        {"{\"frames\": [{\"frame\": {\"x\": 0, \"y\": 0, \"w\": 4, \"h\": 4}}], \"meta\": {\"frameTags\": "
         "[{\"name\": \"t\", \"from\": 0, \"to\": 0, \"direction\": \"sideways\"}]}}",
         "s.json: meta.frameTags[0].direction is not forward, reverse, pingpong or pingpong_reverse"},
    };
    for (const auto& c : cases) {
        const auto reading = readSheetMetadata("s.json", c.json);
        EXPECT_FALSE(reading.metadata.has_value()) << c.json;
        // rfind with position 0 can match only at the very start, so the result is 0 exactly when
        // the message begins with the expected text.
        EXPECT_EQ(reading.error.rfind(c.error, 0), 0u) << reading.error;
    }
    // Keyed by name, the frames keep the file's order, not the keys' sorted one.
    const auto keyed =
        readSheetMetadata("/art/s.json",
                          "{\"frames\": {\"walk 10\": {\"frame\": {\"x\": 4, \"y\": 0, \"w\": 4, \"h\": 4}},"
                          " \"walk 9\": {\"frame\": {\"x\": 0, \"y\": 0, \"w\": 4, \"h\": 4}}},"
                          " \"meta\": {\"image\": \"s.png\", \"size\": {\"w\": 8, \"h\": 4}}}");
    // The lines below dereference the metadata, so a failed reading has to end the test here.
    ASSERT_TRUE(keyed.metadata) << keyed.error;
    EXPECT_EQ(keyed.metadata->names, (std::vector<std::string>{"walk 10", "walk 9"}));
    // The x of "walk 10" is 4, so this also shows that a name and its rectangle stay at the same
    // index.
    EXPECT_EQ(keyed.metadata->frames[0].source.left, 4);
    EXPECT_EQ(keyed.metadata->image, "/art/s.png") << "relative to the JSON";
    EXPECT_EQ(keyed.metadata->width, 8);
}

TEST(SheetMetadata, APipeNamedAsTheDocumentIsRefusedAtOnce)
{
    // A pipe in the JSON's place would wait for a writer for ever; a missing file is told too.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vexil_metadata_pipe_" + std::to_string(::getpid()));
    // The process id in the folder's name keeps test runs going on at the same time out of each
    // other's way.
    std::filesystem::create_directories(folder);
    const std::string pipe = (folder / "sheet.json").string();
    // Opening a pipe to read normally blocks until somebody opens it to write, and nobody does
    // here. A reader that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const MetadataReading fromPipe = readSheetMetadataFile(pipe);
    EXPECT_FALSE(fromPipe.metadata);
    EXPECT_EQ(fromPipe.error, pipe + ": the file cannot be opened: it is a pipe, not a file");
    const MetadataReading missing = readSheetMetadataFile((folder / "missing.json").string());
    EXPECT_FALSE(missing.metadata);
    EXPECT_NE(missing.error.find("missing.json: the file cannot be opened: No such file or directory"),
              std::string::npos)
        << missing.error;
    std::filesystem::remove_all(folder);
}

TEST(SheetMetadata, TagsPlayInTheirDirection)
{
    using vexil::viewer::TagDirection;
    // Both ends of a tag belong to it: from 1 to 4 is four frames.
    const auto sequence = [](TagDirection direction) { return vexil::viewer::tagSequence({"t", 1, 4, direction}); };
    EXPECT_EQ(sequence(TagDirection::forward), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(sequence(TagDirection::reverse), (std::vector<int>{4, 3, 2, 1}));
    // The turning points are not repeated. Looped, the 2 at the end is followed by the 1 at the
    // start, so no frame shows twice in a row; four frames give 4 + 2 = 6 steps.
    EXPECT_EQ(sequence(TagDirection::pingpong), (std::vector<int>{1, 2, 3, 4, 3, 2}));
    EXPECT_EQ(sequence(TagDirection::pingpongReverse), (std::vector<int>{4, 3, 2, 1, 2, 3}));
}

// Puts sheets and their JSON side by side in the scratch folder, which is what lets the window
// find the one from the other, and reads the result back as colours on the panel.
class SheetMetadataTest : public ViewerFixture {
protected:
    vexil::viewer::SheetFunctions& sheetFunctions() { return form->Functions().sheetFunctions(); }

    // Four 4 x 4 frames in a row, red, green, blue and white, on magenta.
    std::string rowSheet(const char* name)
    {
        // With 16 columns x / 4 runs from 0 to 3, one colour for each frame, so a colour on the
        // panel tells which frame was drawn.
        return writeSheet(name, 16, 4, [](int x, int) {
            static const std::uint32_t colors[] = {red, green, blue, white};
            return colors[x / 4];
        });
    }
    std::string writeJson(const char* name, const std::string& text)
    {
        vexil::testing::writeFile(scratch / name, text);
        return (scratch / name).string();
    }
    // Polls a condition for up to three seconds of real time, not of the test's manual clock.
    // qWait runs the event loop, without which no reload could arrive. The condition is called
    // repeatedly and once more for the result, so it must bear being repeated.
    bool waitFor(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done() && std::chrono::steady_clock::now() < end)
            QTest::qWait(20);
        return done();
    }
    // The colour drawn at the frame's top-left corner after one tick.
    std::uint32_t drawnAfterTick()
    {
        // shown() reads the last frame drawn; without the tick it would give the picture from
        // before the change.
        tick();
        return shown(5, 5);
    }
};

TEST_F(SheetMetadataTest, ArrayFramesWithDurationsATrimmedAndARotatedFrame)
{
    // Frame 0: red 4 x 4. Frame 1: green 2 x 2 trimmed out of 4 x 4 at (1, 1). Frame 2: 4 wide and
    // 2 high, blue over white, stored turned a quarter clockwise as 2 x 4 (white left, blue right).
    const std::string sheet = writeSheet("hero.bmp", 8, 4, [](int x, int y) -> std::uint32_t {
        // By columns: 0 to 3 are frame 0, 4 and 5 hold the green 2 x 2 with magenta below it, 6
        // and 7 are the turned frame. A clockwise turn takes the top row to the right column,
        // hence blue in column 7.
        if (x < 4)
            return red;
        if (x < 6)
            return y < 2 ? green : magenta;
        return x == 6 ? white : blue;
    });
    // The rotated frame gives its size upright, 4 x 2, though it is stored as 2 x 4. Taken
    // unturned it would reach column 10 of a sheet 8 wide; turned, it covers columns 6 and 7 and
    // fits.
    writeJson("hero.json", R"({"frames": [
        {"filename": "idle", "frame": {"x": 0, "y": 0, "w": 4, "h": 4}, "duration": 100},
        {"filename": "hit", "frame": {"x": 4, "y": 0, "w": 2, "h": 2}, "duration": 50, "trimmed": true,
         "spriteSourceSize": {"x": 1, "y": 1, "w": 2, "h": 2}, "sourceSize": {"w": 4, "h": 4}},
        {"filename": "lie", "frame": {"x": 6, "y": 0, "w": 4, "h": 2}, "duration": 200, "rotated": true}
    ], "meta": {"image": "hero.bmp"}})");
    start(sheet);
    EXPECT_EQ(sheetFunctions().metadataFile(), (scratch / "hero.json").string()) << "found beside the sheet";
    EXPECT_EQ(ui().SpinEdit3->value(), 3);
    EXPECT_EQ(ui().SpinEdit1->value(), 4) << "the largest frame's size";
    EXPECT_EQ(ui().SpinEdit2->value(), 4);
    EXPECT_TRUE(sheetFunctions().durationsAction()->isEnabled());
    EXPECT_EQ(drawnAfterTick(), red);
    ui().Button5->click();
    tick();
    // The frame's box starts at (5, 5) and the trimmed part is offset by (1, 1), so green covers 6
    // to 7 in both directions and the corners of the 4 x 4 box, 5 and 8, show the background.
    EXPECT_EQ(shown(5, 5), black) << "trimmed: drawn at its offset";
    EXPECT_EQ(shown(6, 6), green);
    EXPECT_EQ(shown(7, 7), green);
    EXPECT_EQ(shown(8, 8), black);
    ui().Button5->click();
    tick();
    // Upright, the frame is 4 x 2: blue in row 5 and white in row 6, from x 5 to 8. Row 7 and
    // column 9 lie just outside it and must be background.
    EXPECT_EQ(
        (std::vector<std::uint32_t>{shown(5, 5), shown(8, 5), shown(5, 6), shown(8, 6), shown(5, 7), shown(9, 5)}),
        (std::vector<std::uint32_t>{blue, blue, white, white, black, black}))
        << "rotated: turned back";

    // Playing, each frame stays its duration.
    ui().Button2->click();
    std::vector<std::pair<int, int>> changes;  // frame, ms
    // No frame has this index, so the first tick is recorded as a change too.
    int last = -1;
    // The clock moves 10 ms after each tick. Frame 0 lasts 100 ms, frame 1 until 150 and frame 2
    // until 350; running on to 400 shows that no further change follows when play does not loop.
    for (int ms = 0; ms <= 400; ms += 10) {
        tick();
        if (form->playback().FrameIndex != last)
            changes.emplace_back(last = form->playback().FrameIndex, ms);
        clock.milliseconds += 10;
    }
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 0}, {1, 100}, {2, 150}}));
    // 100 ticks a second is one every 10 ms, the step used in the loop above.
    EXPECT_EQ(form->VexilTimer().TargetFPS(), 100);

    // The export keeps the durations; with the check item off, the rate rules.
    save.queue(vexil::testing::TypedFileName((scratch / "hero.gif").string()));
    form->Functions().exportAction()->trigger();
    int width = 0, height = 0, maps = 0;
    auto frames = decodeGif((scratch / "hero.gif").string(), width, height, maps);
    std::vector<int> delays;
    for (const DecodedFrame& frame : frames)
        delays.push_back(frame.delay);
    // GIF delays count hundredths of a second: 100, 50 and 200 ms become 10, 5 and 20.
    EXPECT_EQ(delays, (std::vector<int>{10, 5, 20}));
    EXPECT_EQ(width, 4);
    // The picture is 4 wide, so indices 0, 4 and 8 start its first three rows: blue, white, and a
    // transparent one below the frame, which is only 2 high.
    EXPECT_EQ(frames[2].argb[0], 0xFF0000FFu);
    EXPECT_EQ(frames[2].argb[4], 0xFFFFFFFFu);
    EXPECT_EQ(frames[2].argb[8], 0u);
    sheetFunctions().durationsAction()->trigger();
    // At 20 frames a second each frame takes 50 ms, which is the delay of 5 expected for all three
    // below.
    EXPECT_EQ(form->VexilTimer().TargetFPS(), 20);
    save.queue(vexil::testing::TypedFileName((scratch / "rate.gif").string()));
    form->Functions().exportAction()->trigger();
    delays.clear();
    for (const DecodedFrame& frame : decodeGif((scratch / "rate.gif").string(), width, height, maps))
        delays.push_back(frame.delay);
    EXPECT_EQ(delays, (std::vector<int>{5, 5, 5}));
}

TEST_F(SheetMetadataTest, KeyedFramesAndTagsOfEveryDirection)
{
    rowSheet("row.bmp");
    // The keys are out of alphabetical order on purpose of the check: d is frame 0 and a, b, c are
    // 1 to 3, the range of every tag. A reader that sorted the keys would shift all the colours
    // below.
    const std::string json = writeJson("anim.json", R"({"frames": {
        "d": {"frame": {"x": 12, "y": 0, "w": 4, "h": 4}},
        "a": {"frame": {"x": 0, "y": 0, "w": 4, "h": 4}},
        "b": {"frame": {"x": 4, "y": 0, "w": 4, "h": 4}},
        "c": {"frame": {"x": 8, "y": 0, "w": 4, "h": 4}}},
      "meta": {"image": "row.bmp", "frameTags": [
        {"name": "fwd", "from": 1, "to": 3, "direction": "forward"},
        {"name": "rev", "from": 1, "to": 3, "direction": "reverse"},
        {"name": "pp", "from": 1, "to": 3, "direction": "pingpong"},
        {"name": "ppr", "from": 1, "to": 3, "direction": "pingpong_reverse"}]}})");
    start(json);  // the JSON chosen in the open dialog loads its sheet
    EXPECT_EQ(ui().Edit1->text().toStdString(), (scratch / "row.bmp").string());
    ASSERT_EQ(ui().SpinEdit3->value(), 4);
    EXPECT_EQ(drawnAfterTick(), white) << "frame 0 is \"d\", as written";
    QStringList tags;
    for (QAction* action : sheetFunctions().tagMenu()->actions())
        tags << action->text();
    EXPECT_EQ(tags, (QStringList{"All frames", "fwd", "rev", "pp", "ppr"}));
    form->Functions().statusLineAction()->trigger();
    // Playback has to loop, since the expected colours run past the end of each tag's sequence.
    ui().CheckBox2->click();  // loop
    // The first colour is the sequence's second step. For "pp" the steps are a, b, c, b, so the
    // ticks show green, blue, green, then red as it starts over.
    const struct {
        const char* tag;
        // Frames a (red), b (green) and c (blue) as the ticks after "Animation" show them: each
        // tick advances, then draws.
        std::vector<std::uint32_t> colors;
    } cases[] = {
        {"fwd", {green, blue, red, green, blue}},
        {"rev", {green, red, blue, green, red}},
        {"pp", {green, blue, green, red, green, blue}},
        {"ppr", {green, red, green, blue, green, red}},
    };
    for (const auto& c : cases) {
        for (QAction* action : sheetFunctions().tagMenu()->actions())
            if (action->text() == c.tag)
                action->trigger();
        // Starts the chosen tag from its first step, so a case does not depend on where the one
        // before it stopped.
        ui().Button2->click();
        std::vector<std::uint32_t> seen;
        for (std::size_t i = 0; i < c.colors.size(); ++i)
            seen.push_back(drawnAfterTick());
        EXPECT_EQ(seen, c.colors) << c.tag;
        EXPECT_TRUE(form->Functions().statusLine().text().contains(QStringLiteral("Tag %1").arg(c.tag)))
            << form->Functions().statusLine().text().toStdString();
    }
    // The empty name stands for all frames and brings the count back to 4; an unknown name is
    // answered with false.
    EXPECT_TRUE(sheetFunctions().chooseTag(""));
    EXPECT_EQ(ui().SpinEdit3->value(), 4);
    EXPECT_FALSE(sheetFunctions().chooseTag("nope"));
}

TEST_F(SheetMetadataTest, AFrameOutsideTheSheetOrABrokenFileLeavesTheSheetUsable)
{
    const std::string sheet = rowSheet("row.bmp");
    // The frame would cover columns 14 to 17, but the sheet ends at 15.
    writeJson("row.json", R"({"frames": [{"frame": {"x": 14, "y": 0, "w": 4, "h": 4}, "filename": "far"}]})");
    start(sheet);
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text,
              (scratch / "row.json").string() + ": frames[0] (far) at 14, 0, 4 x 4 lies outside the 16 x 4 sheet");
    EXPECT_TRUE(sheetFunctions().metadataFile().empty());
    EXPECT_TRUE(sheetFunctions().layout().plain()) << "the sheet alone, as a grid";
    ui().SpinEdit1->setValue(4);
    ui().SpinEdit3->setValue(4);
    ui().Button5->click();
    EXPECT_EQ(drawnAfterTick(), green);

    // Without metadata, a range of the grid plays.
    sheetFunctions().chooseRange(2, 3);
    form->Functions().statusLineAction()->trigger();
    EXPECT_EQ(ui().SpinEdit3->value(), 2);
    EXPECT_EQ(drawnAfterTick(), blue);
    ui().Button5->click();
    EXPECT_EQ(drawnAfterTick(), white);
    EXPECT_TRUE(form->Functions().statusLine().text().contains(QStringLiteral("Frames 3–4")));

    // Drops the earlier message, so that the count of one below is the broken file's alone.
    messages->clear();
    open.queue(writeJson("broken.json", "{\"frames\": [\n}"));
    ui().Button1->click();
    form->WaitForLoad();
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text.rfind((scratch / "broken.json").string() + ", line 2: ", 0), 0u)
        << messages->shown()[0].text;
    EXPECT_EQ(ui().Edit1->text().toStdString(), sheet) << "the sheet on show stays";
}

TEST_F(SheetMetadataTest, AReloadedPictureKeepsAFrameBeyondTheGridsTiles)
{
    // Four frames of 4 x 4 in a 16 x 4 sheet whose tile width says 8: two tiles of the grid, but
    // the metadata's four frames are what plays.
    const std::string sheet = rowSheet("row.bmp");
    writeJson("row.json", R"({"frames": [
        {"frame": {"x": 0, "y": 0, "w": 4, "h": 4}},
        {"frame": {"x": 4, "y": 0, "w": 4, "h": 4}},
        {"frame": {"x": 8, "y": 0, "w": 4, "h": 4}},
        {"frame": {"x": 12, "y": 0, "w": 4, "h": 4}}
    ]})");
    start(sheet);
    // 16 / 8 gives two tiles, so a reload that limited the frame index by the grid would move it
    // from 3 to 1.
    ui().SpinEdit1->setValue(8);  // a grid of two tiles
    ui().Button6->click();        // the last frame
    ASSERT_EQ(form->playback().FrameIndex, 3);
    const std::string again = rowSheet("row.bmp");  // the picture saved again
    ASSERT_EQ(again, sheet);
    // The index is 3 before the reload as well, so the check below means something only after the
    // note has appeared.
    EXPECT_TRUE(waitFor([&] { return form->Functions().note().startsWith(QStringLiteral("Reloaded ")); }));
    EXPECT_EQ(form->playback().FrameIndex, 3) << "the frame on show stays";
    EXPECT_EQ(drawnAfterTick(), white);
}

TEST_F(SheetMetadataTest, ReloadWatchesTheJsonToo)
{
    const std::string sheet = rowSheet("row.bmp");
    const auto frames = [](int x) {
        return "{\"frames\": [{\"frame\": {\"x\": " + std::to_string(x) + ", \"y\": 0, \"w\": 4, \"h\": 4}}]}";
    };
    writeJson("row.json", frames(4));
    start(sheet);
    EXPECT_EQ(drawnAfterTick(), green);
    writeJson("row.json", frames(8));
    // Each poll ticks again, because the new frames reach the panel only when a frame is drawn.
    EXPECT_TRUE(waitFor([&] { return drawnAfterTick() == blue; })) << "the new frames show";
    writeJson("row.json", "{");
    // Blue is on the panel already, so the test waits for the failure to be noted before it checks
    // that blue has stayed.
    EXPECT_TRUE(waitFor([&] { return form->Functions().note().startsWith(QStringLiteral("Reload failed: ")); }));
    EXPECT_EQ(drawnAfterTick(), blue) << "the last good frames stay";
}

}  // namespace
