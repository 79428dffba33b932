#pragma once

// The viewer from the command line: the window opened with its fields pre-set, or, with
// --export, the animation written without a window or a display.
//
//   VexilAnimationViewer sheet.png --tile 64x64 --frames 8 --fps 12 --export sheet.gif

#include <vexil/app/color.h>
#include <vexil/app/command_line.h>

#include <optional>
#include <string>

namespace vexil::viewer {

class TForm1;

enum class PlayMode { once, loop, pingpong };

struct ViewerOptions {
    std::string sheet;  // the positional FILE, as given
    std::optional<int> tileWidth, tileHeight;
    std::optional<int> frames, fps, x, y, zoom;
    bool keyGiven = false;
    std::optional<app::Color> key;  // with keyGiven: nothing is "none"
    std::optional<app::Color> background;
    std::optional<PlayMode> play;
    std::optional<std::string> tag, json, exportFile;
    std::optional<int> margin, spacing;
};

// Exit code of an export that could not be made or written.
inline constexpr int exportFailedExitCode = 1;

void declareViewerOptions(app::CommandLine& commandLine);

// The file the window loads at start: the sheet, or the metadata file that names it.
std::string startFileOf(const ViewerOptions& options);

// The options as given; a bad value gives the one-line reason that names the option.
struct OptionsReading {
    ViewerOptions options;
    QString refusal;
};
OptionsReading readViewerOptions(const app::CommandLine& commandLine);

// With --export: writes the file and returns the exit code; without: nullopt (the window opens).
// A bad value ends the program with badArgumentsExitCode.
std::optional<int> runViewerCommandLine(const app::CommandLine& commandLine);

// The settings the window takes before its first sheet loads (colours, rate, frames, position,
// zoom), and those it takes once the sheet named on the command line is shown (tile, grid,
// metadata, tag, playback).
void applyBeforeStart(TForm1& form, const ViewerOptions& options);
void applyOnStartSheet(TForm1& form, const ViewerOptions& options);

}  // namespace vexil::viewer
