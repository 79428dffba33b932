// The viewer from the command line: every option on the real binary (bad values refused with one
// line naming the option, --export without a display decoded back frame by frame), and the
// pre-set options on the real window.

#include "command_options.h"
#include "decode_animation.h"
#include "panel_functions.h"
#include "sheet_functions.h"
#include "viewer_fixture.h"

#include <vexil/testing/program_run.h>

#include <QAction>

#include <filesystem>

using namespace viewertest;

namespace {

// Tests the options in two ways. viewer runs the real program in the scratch folder and gives back
// its exit code, output and errors, and the written files are decoded and compared by colour and
// delay. openWindowWith reads the same options inside the test and applies them in two steps, some
// before the window is shown and the rest once its start sheet has loaded, after which the fields
// and the drawn pixels can be read. Bad option values end with code 2, files that cannot be read
// or written with code 1.
class CommandLineTest : public ViewerFixture {
protected:
    vexil::testing::ProgramRun viewer(const std::vector<std::string>& arguments)
    {
        // The program runs in the scratch folder, so plain names such as walk.gif in the arguments
        // are the files that path finds.
        return vexil::testing::runProgram(VIEWER_PROGRAM, arguments, scratch.path());
    }
    // Without a line break find gives npos, and substr then returns the whole text.
    std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
    // The window as main() makes it for `arguments`, shown once its start sheet has loaded.
    void openWindowWith(std::vector<const char*> arguments)
    {
        commandLine = std::make_unique<vexil::app::CommandLine>("VexilAnimationViewer", "test");
        vexil::viewer::declareViewerOptions(*commandLine);
        // The parser expects the program's own name first, as main gets it.
        arguments.insert(arguments.begin(), "VexilAnimationViewer");
        ASSERT_EQ(commandLine->parse(int(arguments.size()), arguments.data()), std::nullopt);
        // Parsing and reading are two steps: the first takes the arguments apart, the second turns
        // them into values and can still refuse one, with the text in refusal.
        const vexil::viewer::OptionsReading reading = vexil::viewer::readViewerOptions(*commandLine);
        ASSERT_TRUE(reading.refusal.isEmpty()) << reading.refusal.toStdString();
        vexil::viewer::Services services{
            open, color, save, vexil::d3d::softwareDirect3D(), clock, vexil::viewer::startFileOf(reading.options)};
        // The callback keeps its own copy of the options, because reading is a local variable. It
        // has to be set before the form is made, as the form is given the services in its
        // constructor.
        services.startSheetShown = [options = reading.options](vexil::viewer::TForm1& f) {
            applyOnStartSheet(f, options);
        };
        form = std::make_unique<vexil::viewer::TForm1>(services);
        // This comes before show, and the callback does its part when the sheet is there. Waiting
        // for the load last means that a test finds both parts done.
        applyBeforeStart(*form, reading.options);
        form->show();
        form->WaitForLoad();
    }
    std::unique_ptr<vexil::app::CommandLine> commandLine;
    std::string path(const char* name) { return (scratch / name).string(); }
};

TEST_F(CommandLineTest, ABadValueIsOneLineNamingTheOptionAndExit2)
{
    // The sheet is written first because a case below needs a real file: there only the name after
    // --export may be the reason for the refusal.
    const std::string sheet = fourTileSheet();
    const struct {
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {{"--tile", "0x8"}, "--tile: '0x8' is not WIDTHxHEIGHT with both from 1 to 99999"},
        {{"--tile", "8"}, "--tile: '8' is not WIDTHxHEIGHT with both from 1 to 99999"},
        {{"--frames", "0"}, "--frames: '0' is not a number of frames from 1 to 99999"},
        {{"--fps", "fast"}, "--fps: 'fast' is not a rate from 1 to 99999 frames a second"},
        {{"--position", "5;5"}, "--position: '5;5' is not X,Y with both from 0 to 99999"},
        {{"--key", "#ff00f"}, "--key: '#ff00f' is not #rrggbb, a colour name or none"},
        {{"--background", "nocolour"}, "--background: 'nocolour' is not #rrggbb or a colour name"},
        {{"--zoom", "5"}, "--zoom: '5' is not one of 1, 2, 3, 4, 6, 8, 12 and 16"},
        {{"--play", "twice"}, "--play: 'twice' is not once, loop or pingpong"},
        {{"--tag", ""}, "--tag: '' is no tag name"},
        {{"--grid", "1"}, "--grid: '1' is not MARGIN,SPACING with both from 0 to 99999"},
        {{sheet, "--export", "walk.png"}, "--export: 'walk.png' does not end in .gif or .webp"},
        {{"--export", "walk.gif"}, "--export: 'walk.gif' needs a sheet: name the FILE or give --json"},
    };
    // A refusal leaves standard output empty and says its reason on standard error, so a script
    // that reads the output gets no stray text.
    for (const auto& c : cases) {
        const vexil::testing::ProgramRun run = viewer(c.arguments);
        EXPECT_EQ(run.code, 2) << c.line;
        EXPECT_EQ(firstLine(run.err), std::string("VexilAnimationViewer: ") + c.line);
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    EXPECT_EQ(std::filesystem::directory_iterator(scratch.path())->path().filename(), "four.bmp") << "nothing written";
}

TEST_F(CommandLineTest, ExportWritesTheAnimationWithoutADisplayFrameByFrame)
{
    const std::string sheet = fourTileSheet();
    // 8 x 8 tiles at zoom 2 make frames of 16 x 16, so pixel (x, y) is element y * 16 + x in the
    // checks below.
    auto run = viewer({sheet, "--tile", "8x8", "--frames", "4", "--fps", "20", "--zoom", "2", "--export", "walk.gif"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    int width = 0, height = 0, maps = 0;
    auto frames = decodeGif(path("walk.gif"), width, height, maps);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(width, 16);
    static const std::uint32_t colors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int tile = 0; tile < 4; ++tile) {
        EXPECT_EQ(frames[std::size_t(tile)].argb[0], 0u) << "the keyed corner, 2 x 2 at zoom 2";
        // Element 17 is pixel (1, 1), the last of the keyed 2 x 2 block; element 2 is the first
        // pixel to the right of it.
        EXPECT_EQ(frames[std::size_t(tile)].argb[17], 0u);
        EXPECT_EQ(frames[std::size_t(tile)].argb[2], 0xFF000000u | colors[tile]) << tile;
        EXPECT_EQ(frames[std::size_t(tile)].delay, 5);
    }
    EXPECT_TRUE(gifLoops(path("walk.gif")));

    // The window's menu writes the same bytes for the same settings.
    start(sheet);
    // Size, count and zoom repeat the arguments given above. The rate is not set, so the window's
    // own has to be the same 20 a second for the files to be equal.
    ui().SpinEdit1->setValue(8);
    ui().SpinEdit2->setValue(8);
    ui().SpinEdit3->setValue(4);
    form->Functions().zoom().set(2);
    save.queue(vexil::testing::TypedFileName(path("menu.gif")));
    form->Functions().exportAction()->trigger();
    // Comparing whole files also demands that nothing about the run, such as the file's name, gets
    // into the GIF.
    EXPECT_EQ(vexil::testing::readFile(scratch / "menu.gif"), vexil::testing::readFile(scratch / "walk.gif"));

    // No key, once, back and forth, a grid, WebP at 60 frames a second.
    run = viewer({sheet, "--tile", "8x8", "--frames", "3", "--key", "none", "--play", "once", "--export", "once.gif"});
    ASSERT_EQ(run.code, 0) << run.err;
    frames = decodeGif(path("once.gif"), width, height, maps);
    ASSERT_EQ(frames.size(), 3u);
    // No --zoom is given and the frame is drawn at 1x, so element 0 is the corner texel itself,
    // which is transparent when magenta is the key.
    EXPECT_EQ(frames[0].argb[0], 0xFFFF00FFu) << "magenta stays without a key";
    EXPECT_FALSE(gifLoops(path("once.gif")));

    run = viewer({sheet, "--tile", "8x8", "--frames", "4", "--play", "pingpong", "--export", "pp.webp"});
    ASSERT_EQ(run.code, 0) << run.err;
    frames = decodeWebp(path("pp.webp"), width, height);
    std::vector<std::uint32_t> order;
    for (const DecodedFrame& frame : frames)
        order.push_back(frame.argb[1] & 0xFFFFFF);
    // Back and forth over four frames makes six: 0, 1, 2, 3, 2, 1. The turning points are not
    // shown twice, as frame 0 comes next when the file loops.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x0000FF, 0x00FF00}));

    // Margin 1, tile 6 and spacing 2 make a step of 8, the width of the sheet's own tiles. Every
    // frame therefore starts one texel inside a tile, past the keyed corner, and its first pixel
    // is opaque.
    run = viewer({sheet, "--tile", "6x6", "--grid", "1,2", "--frames", "4", "--fps", "60", "--export", "fast.gif"});
    ASSERT_EQ(run.code, 0) << run.err;
    // Left out frames are a note on standard output and no error: the code stays 0 and the file is
    // written.
    EXPECT_EQ(run.out,
              "fast.gif: 1 of 4 frames were left out, evenly: a GIF shows a frame for 2 hundredths of a "
              "second at least (WebP keeps every frame)\n");
    frames = decodeGif(path("fast.gif"), width, height, maps);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(frames[1].argb[0], 0xFF00FF00u) << "tile 1 starts at 1 + 8";
    std::vector<int> delays;
    for (const DecodedFrame& frame : frames)
        delays.push_back(frame.delay);
    // Frames 0, 1 and 3 remain: rounded to hundredths they start at 0, 2 and 5, and the last ends
    // at 7.
    EXPECT_EQ(delays, (std::vector<int>{2, 3, 2}));
}

TEST_F(CommandLineTest, ExportTakesTheFramesDurationsAndTagsOfTheMetadata)
{
    // Four 8 x 8 tiles; the metadata plays them d, a, b, c with durations, tag "mid" b and c back
    // and forth.
    fourTileSheet();
    // The list is out of the sheet's order on purpose, so the order and the durations can only
    // come from the metadata. 40, 100, 60 and 30 ms divide evenly into 4, 10, 6 and 3 hundredths.
    vexil::testing::writeFile(scratch / "four.json", R"({"frames": [
        {"frame": {"x": 24, "y": 0, "w": 8, "h": 8}, "duration": 40},
        {"frame": {"x": 0, "y": 0, "w": 8, "h": 8}, "duration": 100},
        {"frame": {"x": 8, "y": 0, "w": 8, "h": 8}, "duration": 60},
        {"frame": {"x": 16, "y": 0, "w": 8, "h": 8}, "duration": 30}],
      "meta": {"image": "four.bmp", "frameTags": [{"name": "mid", "from": 1, "to": 3, "direction": "pingpong"}]}})");
    const auto colorsAndDelays = [&](const std::string& file) {
        int width = 0, height = 0, maps = 0;
        std::vector<std::pair<std::uint32_t, int>> seen;
        // Frames are 8 wide here, so element 9 is pixel (1, 1), clear of the keyed corner.
        for (const DecodedFrame& frame : decodeGif(path(file.c_str()), width, height, maps))
            seen.emplace_back(frame.argb[9] & 0xFFFFFF, frame.delay);
        return seen;
    };
    // Beside the sheet, named with --json, or given as the file itself: the same frames.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"four.bmp", "--export", "a.gif"},
          std::vector<std::string>{"--json", "four.json", "--export", "a.gif"},
          std::vector<std::string>{"four.json", "--export", "a.gif"}}) {
        // The three runs write the same a.gif, so the later ones also replace a file that is
        // already there, without a question.
        const auto run = viewer(arguments);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(colorsAndDelays("a.gif"), (std::vector<std::pair<std::uint32_t, int>>{
                                                {0xFFFFFF, 4}, {0xFF0000, 10}, {0x00FF00, 6}, {0x0000FF, 3}}))
            << arguments[0];
    }
    auto run = viewer({"four.bmp", "--tag", "mid", "--export", "mid.gif"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The tag's numbers count entries of the list and not tiles: 1 to 3 are red, green and blue,
    // and the way back adds green once more. The durations go with their frames, so green lasts 6
    // both times.
    EXPECT_EQ(colorsAndDelays("mid.gif"), (std::vector<std::pair<std::uint32_t, int>>{
                                              {0xFF0000, 10}, {0x00FF00, 6}, {0x0000FF, 3}, {0x00FF00, 6}}));
    run = viewer({"four.bmp", "--tag", "walk", "--export", "none.gif"});
    EXPECT_EQ(run.code, 2);
    // The message names four.json though only the bitmap was given: the metadata beside the sheet
    // was found by its name.
    EXPECT_EQ(firstLine(run.err), "VexilAnimationViewer: --tag: 'walk' is not a tag of four.json");
    vexil::testing::writeFile(scratch / "bad.json", "{\"frames\": [}");
    // A file named with --json is not passed over when it is broken, even though a good four.json
    // lies beside the sheet. It is a file's fault and not an option's, hence code 1.
    run = viewer({"four.bmp", "--json", "bad.json", "--export", "none.gif"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.rfind("VexilAnimationViewer: bad.json, line 1: ", 0), 0u) << run.err;
    // The name is refused for its extension alone, so the metadata is not written over.
    run = viewer({"four.bmp", "--export", "four.json"});
    EXPECT_EQ(run.code, 2) << "not a GIF or WebP name";
    EXPECT_FALSE(std::filesystem::exists(scratch / "none.gif"));
}

TEST_F(CommandLineTest, AFailedExportSaysWhyAndLeavesTheOldFileAndTheSheet)
{
    const std::string sheet = fourTileSheet();
    // A folder where the file would go: the writer refuses it, and it stays as it was.
    std::filesystem::create_directory(scratch / "old.gif");
    // The file inside shows afterwards whether the folder was touched.
    vexil::testing::writeFile(scratch / "old.gif" / "inside", "kept");
    auto run = viewer({sheet, "--tile", "8x8", "--export", "old.gif"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.rfind("VexilAnimationViewer: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("old.gif"), std::string::npos) << run.err;
    EXPECT_EQ(vexil::testing::readFile(scratch / "old.gif" / "inside"), "kept");
    run = viewer({"missing.bmp", "--export", "out.gif"});
    EXPECT_EQ(run.code, 1);
    // The whole of standard error is compared: one line, with the name as it was typed.
    EXPECT_EQ(run.err, "VexilAnimationViewer: missing.bmp: the file cannot be opened\n");
    // The link ends in .gif and passes the check of the extension, so it takes the comparison of
    // the files themselves to see that the target is the sheet.
    std::filesystem::create_symlink(sheet, scratch / "link.gif");
    run = viewer({"link.gif", "--export", "link.gif"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("sheet on show"), std::string::npos) << run.err;
}

TEST_F(CommandLineTest, ThePresetOptionsAreTheWindowsFieldsAndPlayback)
{
    const std::string sheet = fourTileSheet();
    // The values differ from one another, apart from the square tile and the zero grid, so options
    // that ended up in each other's fields would be noticed.
    openWindowWith({sheet.c_str(), "--tile", "8x8", "--frames", "3", "--fps", "12", "--position", "7,9", "--key",
                    "#00ff00", "--background", "navy", "--zoom", "3", "--play", "loop", "--grid", "0,0"});
    EXPECT_EQ(ui().SpinEdit1->value(), 8);
    EXPECT_EQ(ui().SpinEdit2->value(), 8);
    EXPECT_EQ(ui().SpinEdit3->value(), 3);
    EXPECT_EQ(ui().SpinEdit4->value(), 12);
    // The rate must have reached the timer as well; the field alone would leave the playback at
    // its old speed.
    EXPECT_EQ(form->VexilTimer().TargetFPS(), 12);
    EXPECT_EQ(ui().SpinEdit5->value(), 7);
    EXPECT_EQ(ui().SpinEdit6->value(), 9);
    EXPECT_TRUE(ui().CheckBox1->isChecked());
    EXPECT_EQ(ui().Panel3->color(), QColor(0, 255, 0));
    EXPECT_EQ(ui().Panel2->color(), QColor(QStringLiteral("navy")));
    EXPECT_EQ(form->Functions().zoom().factor(), 3);
    EXPECT_TRUE(ui().CheckBox2->isChecked());
    EXPECT_TRUE(form->playback().Playing);
    // Playback starts at frame 0 and moves on by one with each tick, so two ticks lead to frame 2,
    // the blue tile.
    tick();
    tick();
    EXPECT_EQ(form->playback().FrameIndex, 2);
    // At 3x the corner texel covers 3 x 3 pixels from (7, 9) on, so the first blue ones are 3 to
    // the right and 3 down.
    EXPECT_EQ(shown(7, 9), magenta) << "the key is green: magenta stays";
    EXPECT_EQ(shown(7 + 24, 9), 0x000080u) << "beyond the tile, 8 x 3 pixels wide: the background";
    EXPECT_EQ(shown(7 + 3, 9), 0x0000FFu) << "tile 2 at 3 times";
    EXPECT_EQ(shown(7, 9 + 3), 0x0000FFu);
}

TEST_F(CommandLineTest, JsonAndTagOpenTheWindowOnTheTagsFrames)
{
    fourTileSheet();
    const std::string json = (scratch / "walk.json").string();
    // walk.json does not share the sheet's name and has to be given with --json. It names the
    // image without a folder, and the window is expected to find it beside the metadata.
    vexil::testing::writeFile(json, R"({"frames": [
        {"frame": {"x": 0, "y": 0, "w": 8, "h": 8}}, {"frame": {"x": 8, "y": 0, "w": 8, "h": 8}},
        {"frame": {"x": 16, "y": 0, "w": 8, "h": 8}}],
      "meta": {"image": "four.bmp", "frameTags": [{"name": "back", "from": 0, "to": 2, "direction": "reverse"}]}})");
    openWindowWith({"--json", json.c_str(), "--tag", "back"});
    EXPECT_EQ(ui().Edit1->text().toStdString(), (scratch / "four.bmp").string());
    EXPECT_EQ(form->Functions().sheetFunctions().selection(), QStringLiteral("Tag back"));
    EXPECT_EQ(ui().SpinEdit3->value(), 3);
    tick();
    // With the tile at (5, 5) and no zoom, (6, 6) is texel (1, 1), past the keyed corner. Played
    // in reverse, frames 0 to 2 begin with 2, which is blue.
    EXPECT_EQ(shown(6, 6), 0x0000FFu) << "the tag's first frame is frame 2";
    EXPECT_TRUE(messages->shown().empty());
}

}  // namespace
