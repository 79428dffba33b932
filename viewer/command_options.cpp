/*
 * Turns the command line into settings for the viewer. The options are declared first, then read
 * and checked into a ViewerOptions, where the first bad value ends the reading.
 * runViewerCommandLine() gives an exit code after a refusal or an export, and otherwise nothing,
 * so that the window can open. The form then takes the same options in two steps,
 * applyBeforeStart() ahead of the first sheet and applyOnStartSheet() once it is shown. Options
 * that were not given stay empty and leave the form's own values alone.
 */
#include "command_options.h"

#include "Form1.h"
#include "field_limits.h"
#include "headless_export.h"
#include "panel_functions.h"
#include "sheet_functions.h"
#include "ui_Form1.h"
#include "zoom.h"

#include <vexil/app/application.h>
#include <vexil/app/display_check.h>
#include <vexil/app/path_text.h>

#include <QAction>
#include <QRegularExpression>

#include <algorithm>

namespace vexil::viewer {

namespace {

// Each name is shared by the option's declaration, its reading and its refusal, so the three
// cannot drift apart.
const QString optionTile = QStringLiteral("tile");
const QString optionFrames = QStringLiteral("frames");
const QString optionFps = QStringLiteral("fps");
const QString optionPosition = QStringLiteral("position");
const QString optionKey = QStringLiteral("key");
const QString optionBackground = QStringLiteral("background");
const QString optionZoom = QStringLiteral("zoom");
const QString optionPlay = QStringLiteral("play");
const QString optionTag = QStringLiteral("tag");
const QString optionJson = QStringLiteral("json");
const QString optionGrid = QStringLiteral("grid");
const QString optionExport = QStringLiteral("export");

// Reads a whole decimal number from minimum to fieldMaximum, with blanks around it allowed. Empty
// text, trailing letters and values too large for an int fail in toInt(); with base 10 fixed,
// "0x10" is refused and "010" is ten.
std::optional<int> number(const QString& text, int minimum)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < minimum || value > fieldMaximum)
        return std::nullopt;
    return value;
}

// Two numbers joined by `separator`: "64x64", "5,5".
std::optional<std::pair<int, int>> pair(const QString& text, const QString& separator, int minimum)
{
    // The separator is itself a pattern. Inside its own group the "|" of "x|X" chooses only
    // between the two letters, and because that group does not capture, the numbers stay captures
    // 1 and 2. A sign has no place in the form, so "-5,5" does not match.
    const QRegularExpression form(QStringLiteral("^\\s*(\\d+)\\s*(?:%1)\\s*(\\d+)\\s*$").arg(separator));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern accepts digits of any length, so the range is still to be checked here.
    const std::optional<int> a = number(match.captured(1), minimum), b = number(match.captured(2), minimum);
    if (!a || !b)
        return std::nullopt;
    return std::pair{*a, *b};
}

}  // namespace

// The sheet wins when both are given; the metadata file counts only without one, and with neither
// the result is empty.
std::string startFileOf(const ViewerOptions& options)
{
    return options.sheet.empty() && options.json ? *options.json : options.sheet;
}

void declareViewerOptions(app::CommandLine& commandLine)
{
    commandLine.addPositionalArgument("file", "The sprite sheet to show at start-up (otherwise the open dialog asks).",
                                      "[FILE]");
    commandLine.setMaxPositionalArguments(1);
    commandLine.addOption({optionTile, "Tile width and height, as 64x64.", "WxH"});
    commandLine.addOption({optionFrames, QStringLiteral("Number of frames, 1 to %1.").arg(fieldMaximum), "N"});
    commandLine.addOption({optionFps, QStringLiteral("Frames per second, 1 to %1.").arg(fieldMaximum), "R"});
    commandLine.addOption({optionPosition, "Where the frame's top-left corner is drawn, as 5,5.", "X,Y"});
    commandLine.addOption(
        {optionKey, "The transparent colour, #rrggbb or a name, or none (default magenta).", "COLOUR"});
    commandLine.addOption({optionBackground, "The background colour, #rrggbb or a name (default black).", "COLOUR"});
    commandLine.addOption({optionZoom, "Magnification: 1, 2, 3, 4, 6, 8, 12 or 16.", "N"});
    commandLine.addOption({optionPlay, "Play once, loop, or pingpong (back and forth).", "MODE"});
    commandLine.addOption({optionTag, "Play only the frames of this tag of the sheet's metadata.", "NAME"});
    commandLine.addOption(
        {optionJson, "The sheet's frames from this metadata file (its meta.image is the sheet).", "FILE"});
    commandLine.addOption(
        {optionGrid, "Margin before the first tile and spacing between tiles, as 1,2.", "MARGIN,SPACING"});
    commandLine.addOption(
        {optionExport, "Write the animation to FILE (.gif or .webp) without a window, and exit.", "FILE"});
    commandLine.addExitCode(0, "the window was closed, or the export was written");
    // The next line describes both failures under one code, which holds only while the two
    // constants are equal.
    static_assert(exportFailedExitCode == app::noDisplayExitCode);
    commandLine.addExitCode(exportFailedExitCode, "no display, or the export could not be made or written");
    commandLine.addExitCode(app::badArgumentsExitCode, "a bad option or value");
}

// Checks the options in a fixed order and stops at the first bad one. What was read before it
// stays in the result, so the options are complete only when refusal is empty.
OptionsReading readViewerOptions(const app::CommandLine& commandLine)
{
    OptionsReading reading;
    ViewerOptions& o = reading.options;
    // Fills in the reason and returns a copy of the reading, so a failed check can leave with one
    // statement. The three texts go into a single arg() call, which replaces them in one pass: a
    // "%3" typed as part of the value is shown as typed.
    const auto bad = [&](const QString& option, const QString& why) {
        reading.refusal = QStringLiteral("--%1: '%2' %3").arg(option, commandLine.value(option), why);
        return reading;
    };
    if (!commandLine.positionalArguments().isEmpty())
        o.sheet = app::encodePath(commandLine.positionalArguments().first());
    if (commandLine.isSet(optionTile)) {
        const auto tile = pair(commandLine.value(optionTile), QStringLiteral("x|X"), 1);
        if (!tile)
            return bad(optionTile, QStringLiteral("is not WIDTHxHEIGHT with both from 1 to %1").arg(fieldMaximum));
        o.tileWidth = tile->first;
        o.tileHeight = tile->second;
    }
    if (commandLine.isSet(optionFrames) && !(o.frames = number(commandLine.value(optionFrames), 1)))
        return bad(optionFrames, QStringLiteral("is not a number of frames from 1 to %1").arg(fieldMaximum));
    if (commandLine.isSet(optionFps) && !(o.fps = number(commandLine.value(optionFps), 1)))
        return bad(optionFps, QStringLiteral("is not a rate from 1 to %1 frames a second").arg(fieldMaximum));
    if (commandLine.isSet(optionPosition)) {
        const auto at = pair(commandLine.value(optionPosition), QStringLiteral(","), 0);
        if (!at)
            return bad(optionPosition, QStringLiteral("is not X,Y with both from 0 to %1").arg(fieldMaximum));
        o.x = at->first;
        o.y = at->second;
    }
    if (commandLine.isSet(optionKey)) {
        // Three cases must stay apart: without the option keyGiven is false, "none" sets keyGiven
        // and leaves key empty, and a colour sets both. The comparison is exact, so "None" is
        // tried as a colour.
        o.keyGiven = true;
        if (commandLine.value(optionKey) != QStringLiteral("none") &&
            !(o.key = app::Color::fromText(commandLine.value(optionKey))))
            return bad(optionKey, QStringLiteral("is not #rrggbb, a colour name or none"));
    }
    if (commandLine.isSet(optionBackground) &&
        !(o.background = app::Color::fromText(commandLine.value(optionBackground))))
        return bad(optionBackground, QStringLiteral("is not #rrggbb or a colour name"));
    if (commandLine.isSet(optionZoom)) {
        const std::optional<int> zoom = number(commandLine.value(optionZoom), 1);
        // Being in range is not enough: 5 is a valid number but no zoom step, and
        // applyBeforeStart() gets to a zoom only by stepping.
        if (!zoom || std::find(Zoom::steps.begin(), Zoom::steps.end(), *zoom) == Zoom::steps.end())
            return bad(optionZoom, QStringLiteral("is not one of 1, 2, 3, 4, 6, 8, 12 and 16"));
        o.zoom = zoom;
    }
    if (commandLine.isSet(optionPlay)) {
        const QString play = commandLine.value(optionPlay);
        if (play == QStringLiteral("once"))
            o.play = PlayMode::once;
        else if (play == QStringLiteral("loop"))
            o.play = PlayMode::loop;
        else if (play == QStringLiteral("pingpong"))
            o.play = PlayMode::pingpong;
        else
            return bad(optionPlay, QStringLiteral("is not once, loop or pingpong"));
    }
    if (commandLine.isSet(optionTag)) {
        if (commandLine.value(optionTag).isEmpty())
            return bad(optionTag, QStringLiteral("is no tag name"));
        o.tag = commandLine.value(optionTag).toStdString();
    }
    if (commandLine.isSet(optionJson))
        o.json = commandLine.pathValue(optionJson);
    if (commandLine.isSet(optionGrid)) {
        const auto grid = pair(commandLine.value(optionGrid), QStringLiteral(","), 0);
        if (!grid)
            return bad(optionGrid, QStringLiteral("is not MARGIN,SPACING with both from 0 to %1").arg(fieldMaximum));
        o.margin = grid->first;
        o.spacing = grid->second;
    }
    if (commandLine.isSet(optionExport)) {
        const QString file = commandLine.value(optionExport);
        if (!file.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive) &&
            !file.endsWith(QStringLiteral(".webp"), Qt::CaseInsensitive))
            return bad(optionExport, QStringLiteral("does not end in .gif or .webp"));
        // Relies on the sheet and the metadata file having been read above, so this check has to
        // come after theirs.
        if (o.sheet.empty() && !o.json)
            return bad(optionExport, QStringLiteral("needs a sheet: name the FILE or give --json"));
        o.exportFile = app::encodePath(file);
    }
    return reading;
}

std::optional<int> runViewerCommandLine(const app::CommandLine& commandLine)
{
    const OptionsReading reading = readViewerOptions(commandLine);
    // Tested before the export, because after a refusal the options may be only partly read.
    if (!reading.refusal.isEmpty())
        return commandLine.refuse(reading.refusal);
    if (!reading.options.exportFile)
        return std::nullopt;
    return exportWithoutWindow(reading.options, commandLine);
}

void applyBeforeStart(TForm1& form, const ViewerOptions& o)
{
    Ui::TForm1& u = form.ui();
    // A sheet named with its metadata takes its frames from there; a JSON file alone is opened as
    // the start file and names its sheet.
    if (o.json && !o.sheet.empty())
        form.Functions().sheetFunctions().useMetadataFile(*o.json);
    // "none" only clears the check box; the colour in Panel3 is left as it is.
    if (o.keyGiven) {
        u.CheckBox1->setChecked(o.key.has_value());
        if (o.key)
            u.Panel3->setColor(o.key->toQColor());
    }
    if (o.background)
        u.Panel2->setColor(o.background->toQColor());
    if (o.frames)
        u.SpinEdit3->setValue(*o.frames);
    if (o.fps)
        u.SpinEdit4->setValue(*o.fps);
    if (o.x)
        u.SpinEdit5->setValue(*o.x);
    if (o.y)
        u.SpinEdit6->setValue(*o.y);
    if (o.zoom) {
        // Through the menu's own items, so that they stay enabled as they should.
        PanelFunctions& functions = form.Functions();
        // The loop below only zooms in, so it has to start from the actual size.
        functions.actualSizeAction()->trigger();
        // Triggering a disabled action does nothing, so without the isEnabled() test the loop
        // would never end if zooming in stopped short of the wanted factor.
        while (functions.zoom().factor() < *o.zoom && functions.zoomInAction()->isEnabled())
            functions.zoomInAction()->trigger();
    }
}

void applyOnStartSheet(TForm1& form, const ViewerOptions& o)
{
    Ui::TForm1& u = form.ui();
    PanelFunctions& functions = form.Functions();
    // pair() gives both halves or none, so testing one half of each option is enough. Whatever was
    // not given keeps its current value: "--grid 1,2" alone applies margin 1 and spacing 2 with
    // the tile size now in SpinEdit1 and SpinEdit2.
    if (o.tileWidth || o.margin) {
        const SheetFunctions& sheet = functions.sheetFunctions();
        functions.sheetFunctions().applyGrid(
            o.tileWidth.value_or(u.SpinEdit1->value()), o.tileHeight.value_or(u.SpinEdit2->value()),
            o.margin.value_or(sheet.layout().margin()), o.spacing.value_or(sheet.layout().spacing()));
    }
    // An unknown tag is reported but does not stop the start: the playback below is still applied.
    if (o.tag && !functions.sheetFunctions().chooseTag(*o.tag))
        app::Application::instance().showException("--tag: '" + *o.tag + "' is not a tag of the sheet's metadata");
    if (!o.play)
        return;
    // Playback comes last, after the grid and the tag have been applied.
    switch (*o.play) {
    case PlayMode::once:
        u.Button2->click();
        break;
    case PlayMode::loop:
        u.CheckBox2->setChecked(true);
        break;
    case PlayMode::pingpong:
        functions.backAndForthAction()->setChecked(true);
        break;
    }
}

}  // namespace vexil::viewer
