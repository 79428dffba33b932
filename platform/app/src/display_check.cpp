/*
 * Tells from the arguments and environment whether a window can be opened, and prints one line to
 * stderr if not. A platform named explicitly settles it without a look at the display variables,
 * because some Qt platforms, such as offscreen, need no display.
 */
#include <vexil/app/display_check.h>

#include <cstdio>
#include <cstdlib>

namespace vexil::app {

namespace {

bool isSet(const EnvironmentLookup& lookup, const char* name)
{
    // A variable set to an empty string counts as unset.
    const char* value = lookup(name);
    return value && *value;
}

bool platformOnCommandLine(int argc, const char* const* argv)
{
    // Qt reads "-platform name", and "--platform name" the same way.
    for (int i = 1; i + 1 < argc; ++i) {
        // The loop stops one short of the end, so a trailing "-platform" with no name after it
        // does not count.
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "-platform" || arg == "--platform")
            return true;
    }
    return false;
}

}  // namespace

bool displayAvailable(int argc, const char* const* argv, const EnvironmentLookup& lookup)
{
    if (platformOnCommandLine(argc, argv) || isSet(lookup, "QT_QPA_PLATFORM"))
        return true;
    return isSet(lookup, "DISPLAY") || isSet(lookup, "WAYLAND_DISPLAY");
}

std::string noDisplayMessage(std::string_view program)
{
    return std::string(program) + " needs an X11 or Wayland display (DISPLAY or WAYLAND_DISPLAY is not set).";
}

bool ensureDisplay(std::string_view program, int argc, const char* const* argv)
{
    if (displayAvailable(argc, argv, [](const char* name) { return std::getenv(name); }))
        return true;
    const std::string line = noDisplayMessage(program) + "\n";
    std::fputs(line.c_str(), stderr);
    return false;
}

}  // namespace vexil::app
