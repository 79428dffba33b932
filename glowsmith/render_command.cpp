/*
 * Turns GlowSmith's command line into a picture file and an exit code. renderFromCommandLine
 * decides first whether there is anything to render; readRequest then checks the options one after
 * another and stops at the first bad one, and renderFile writes the picture and reports a failure
 * on standard error. Nothing is written before every given option has passed its check. Settings
 * that are not given keep the defaults of FlareFile.
 */
#include "render_command.h"

#include "flare_file.h"

#include <vexil/app/color.h>

#include <cstdio>
#include <new>
#include <string>

namespace vexil::glowsmith {

namespace {

// The names stand without dashes; the declarations, the lookups and the refusals share them, and
// the messages add the dashes themselves.
const QString optionOutput = QStringLiteral("output");
const QString optionSize = QStringLiteral("size");
const QString optionP1 = QStringLiteral("p1");
const QString optionP2 = QStringLiteral("p2");
const QString optionInvert = QStringLiteral("invert");
const QString optionBackground = QStringLiteral("background");
const QString optionAlpha = QStringLiteral("alpha");
const QString optionColor = QStringLiteral("colour");

// The whole text must be a decimal int: an empty text, "12a", "0x10" and 2147483648, which
// overflows, all give nullopt.
std::optional<int> parseNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A refusal's reason, or the request.
struct Reading {
    // Empty exactly when the command line is refused; the caller tests this and not the text of
    // the refusal.
    std::optional<FlareFile> request;
    QString refusal;
};

Reading readRequest(const app::CommandLine& commandLine)
{
    FlareFile request;
    const QString output = commandLine.value(optionOutput);
    request.fileName = commandLine.pathValue(optionOutput);
    // The ending picks the format without regard to case, so "glow.BMP" is a BMP file.
    if (output.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
        request.format = FlareFormat::bmp;
    else if (isPngName(request.fileName))
        request.format = FlareFormat::png;
    else
        return {{}, QStringLiteral("Bad file name '%1': the name must end in .bmp or .png.").arg(output)};

    if (commandLine.isSet(optionSize)) {
        const QString text = commandLine.value(optionSize);
        const std::optional<int> size = parseNumber(text);
        // The missing number is tested first, since the other tests read it. 4 and 16384 pass; 2,
        // 5 and 16386 are refused.
        if (!size || *size < 4 || *size > maxRenderSize || *size % 2 != 0)
            return {{},
                    QStringLiteral("Bad size '%1': the size must be an even number from 4 to %2 (the picture is "
                                   "mirrored from its top-left quarter).")
                        .arg(text)
                        .arg(maxRenderSize)};
        request.inputs.size = *size;
    }
    // Both shape options share one check. The pointer says which input to fill, and an option that
    // is not given leaves its default in place.
    for (const auto& [name, target] :
         {std::pair{optionP1, &request.inputs.p1}, std::pair{optionP2, &request.inputs.p2}}) {
        if (!commandLine.isSet(name))
            continue;
        const QString text = commandLine.value(name);
        const std::optional<int> value = parseNumber(text);
        if (!value || *value < 1 || *value > 200)
            return {{}, QStringLiteral("Bad value '%1' for --%2: it must be a number from 1 to 200.").arg(text, name)};
        *target = *value;
    }
    request.inputs.invert = commandLine.isSet(optionInvert);
    if (commandLine.isSet(optionBackground)) {
        const QString text = commandLine.value(optionBackground);
        const std::optional<app::Color> color = app::Color::fromText(text);
        if (!color)
            return {{}, QStringLiteral("Bad colour '%1' for --background: give #rrggbb or a colour name.").arg(text)};
        // The background keeps red in its low byte, so pure red is 0x000000FF; the sprite's colour
        // below has red in the high position, as 0x00FF0000.
        request.inputs.background = color->value();
    }
    const bool alpha = commandLine.isSet(optionAlpha);
    if (commandLine.isSet(optionColor)) {
        const QString text = commandLine.value(optionColor);
        if (!alpha)
            return {{}, QStringLiteral("--colour needs --alpha: it is the colour of the glow sprite.")};
        const std::optional<app::Color> color = app::Color::fromText(text);
        if (!color)
            return {{}, QStringLiteral("Bad colour '%1' for --colour: give #rrggbb or a colour name.").arg(text)};
        // 0x00RRGGBB, the sprite's colour bits under its alpha.
        request.spriteColor = color->toD3D(0);
    }
    // This test must come before the format becomes pngSprite, or it would refuse every sprite.
    if (alpha && request.format != FlareFormat::png)
        return {{}, QStringLiteral("--alpha needs a .png file: a BMP file holds no transparency.")};
    if (alpha)
        request.format = FlareFormat::pngSprite;
    return {request, {}};
}

// Returns the process's exit code. A file failure arrives as a result, but a lack of memory
// arrives as an exception, which PngRowWriter throws too; both end in the same code.
int renderFile(const FlareFile& request)
{
    try {
        const Result<void, files::FileFailure> written = writeFlareFile(request);
        if (!written.ok) {
            std::fprintf(stderr, "%s\n", failureText(written.error, request.fileName, ": ").c_str());
            return renderFailedExitCode;
        }
    } catch (const std::bad_alloc&) {
        // Only plain integers and a fixed format are used here, so the message needs no string to
        // be built when memory has just run out.
        const int size = request.inputs.size;
        std::fprintf(stderr, "Not enough memory for a %d \u00d7 %d glow\n", size, size);
        return renderFailedExitCode;
    }
    return 0;
}

}  // namespace

// The limits and defaults in these texts are typed by hand: a change to maxRenderSize, to the
// range 1 to 200 or to a default must be repeated here.
void declareRenderOptions(app::CommandLine& commandLine)
{
    commandLine.addOption(
        {optionOutput, "Write the picture to FILE (.bmp or .png) instead of opening the window.", "FILE"});
    commandLine.addOption({optionSize, "Width and height, an even number from 4 to 16384 (default 256).", "W"});
    commandLine.addOption({optionP1, "Inner shape, 1 to 200 (default 1).", "N"});
    commandLine.addOption({optionP2, "Outer shape, 1 to 200 (default 30).", "N"});
    commandLine.addOption({optionInvert, "Invert the glow's levels."});
    commandLine.addOption(
        {optionBackground, "Colour outside the circle, #rrggbb or a name (default black).", "COLOUR"});
    commandLine.addOption(
        {optionAlpha, "Write a glow sprite (.png only): the level as alpha, transparent outside the circle."});
    commandLine.addOption(
        {optionColor, "The sprite's colour with --alpha, #rrggbb or a name (default white).", "COLOUR"});
    commandLine.addExitCode(0, "the window was closed, or the picture was written");
    commandLine.addExitCode(renderFailedExitCode, "no display, or the picture could not be written");
    commandLine.addExitCode(app::badArgumentsExitCode, "a bad option or value");
}

std::optional<int> renderFromCommandLine(const app::CommandLine& commandLine)
{
    // Without --output, the first option set in the order of this list is the one named: "--alpha
    // --size 64" is refused for --size.
    if (!commandLine.isSet(optionOutput)) {
        for (const QString& name :
             {optionSize, optionP1, optionP2, optionInvert, optionBackground, optionAlpha, optionColor}) {
            if (commandLine.isSet(name))
                return commandLine.refuse(
                    QStringLiteral("--%1 needs --output: the window has its own controls.").arg(name));
        }
        return std::nullopt;
    }
    const Reading reading = readRequest(commandLine);
    if (!reading.request)
        return commandLine.refuse(reading.refusal);
    return renderFile(*reading.request);
}

}  // namespace vexil::glowsmith
