/*
 * Checks the decision whether a graphical program can start, from its arguments and environment
 * alone, and the message for when it cannot. The environment is passed in as a lookup function, so
 * the cases need neither a real display nor changes to the process's variables.
 */
#include <vexil/app/display_check.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::vector<const char*> arguments;  // after the program name
    bool available;
};

TEST(DisplayCheck, TrustsAChosenPlatformElseNeedsAnX11OrWaylandDisplay)
{
    // Variables that are set but empty count as unset. A platform option counts only with a value
    // after it, and the value alone, without the option, is an ordinary argument.
    const Case cases[] = {
        {"nothing set", {}, {}, false},
        {"X11", {{"DISPLAY", ":0"}}, {}, true},
        {"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {"both empty", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false},
        {"unrelated variables", {{"XDG_SESSION_TYPE", "x11"}, {"HOME", "/home/u"}}, {}, false},
        {"platform in the environment", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        {"empty platform", {{"QT_QPA_PLATFORM", ""}}, {}, false},
        {"platform on the command line", {}, {"-platform", "offscreen"}, true},
        {"double dash", {}, {"sheet.bmp", "--platform", "vnc"}, true},
        {"platform without a name", {}, {"-platform"}, false},
        {"a file named like the option's value", {}, {"offscreen"}, false},
    };
    for (const Case& c : cases) {
        // The program name takes the first place, as in a real argv, so the case's arguments start
        // at index 1.
        std::vector<const char*> argv{"program"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Returns null for a missing variable and an empty string for an empty one, as getenv
        // does, which keeps the two cases apart.
        const auto lookup = [&](const char* name) -> const char* {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(vexil::app::displayAvailable(int(argv.size()), argv.data(), lookup), c.available) << c.name;
    }
}

TEST(DisplayCheck, TheMessageNamesTheProgramAndWhatIsMissing)
{
    EXPECT_EQ(vexil::app::noDisplayMessage("GlowSmith"),
              "GlowSmith needs an X11 or Wayland display (DISPLAY or WAYLAND_DISPLAY is not set).");
}

}  // namespace
