#pragma once

// The viewer's window offscreen, with dialogs the test answers, a clock the test moves and a
// message presenter that records the boxes.

#include "BmpFixture.h"
#include "Form1.h"
#include "ui_Form1.h"

#include <vexil/app/application.h>
#include <vexil/app/scripted_messages.h>
#include <vexil/d3d/unknown.h>

#include <gtest/gtest.h>

#include <QApplication>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace viewertest {

class ScriptedOpenDialog : public vexil::viewer::OpenDialog {
public:
    bool Execute() override
    {
        ++executed;
        std::optional<std::string> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (!answer)
            return false;
        FileName = *answer;
        return true;
    }
    std::deque<std::optional<std::string>> answers;  // nullopt: cancelled
    int executed = 0;
};

class ScriptedColorDialog : public vexil::viewer::ColorDialog {
public:
    bool Execute() override
    {
        presets.push_back(Color);
        std::optional<QColor> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (!answer)
            return false;
        Color = *answer;
        return true;
    }
    std::deque<std::optional<QColor>> answers;
    std::vector<QColor> presets;  // the colour each run was preset to
};

class ManualClock : public vexil::app::Clock {
public:
    bool QueryPerformanceFrequency(std::int64_t* f) override
    {
        *f = 1'000'000'000;
        return true;
    }
    bool QueryPerformanceCounter(std::int64_t* c) override
    {
        *c = now;
        return true;
    }
    std::uint32_t timeGetTime() override { return std::uint32_t(now / 1'000'000); }
    void timeBeginPeriod(unsigned) override {}
    void timeEndPeriod(unsigned) override {}
    std::int64_t now = 1'000'000'000;
};

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "viewer_tests";
    static char* argv[] = {name, nullptr};
    vexil::app::Application::instance().initialize(argc, argv);
    vexil::app::Application::instance().setTitle("VexilAnimationViewer");
}

// One folder per process: CTest runs the cases side by side.
inline std::filesystem::path scratchFolder()
{
    return std::filesystem::temp_directory_path() / ("vexil_viewer_tests_" + std::to_string(::getpid()));
}

// Writes a sheet into the tests' scratch folder and returns its path.
inline std::string writeSheet(const std::string& name, int width, int height,
                              const std::function<std::uint32_t(int, int)>& rgb)
{
    const auto dir = scratchFolder();
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    const auto bytes = kittest::makeBmp(width, height, rgb);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

constexpr std::uint32_t magenta = 0xFF00FF;

// Four 8 x 8 tiles in a row: red, green, blue, white, each with a magenta top-left pixel.
inline std::string fourTileSheet()
{
    return writeSheet("four.bmp", 32, 8, [](int x, int y) -> std::uint32_t {
        if (x % 8 == 0 && y == 0)
            return magenta;
        static const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        return colours[x / 8];
    });
}

class ViewerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        previous_ = vexil::app::Application::instance().setMessagePresenter(messages);
        vexil::app::Application::instance().clearTerminated();
        live_ = vexil::d3d::Unknown::liveObjects();
        auto openDialog = std::make_unique<ScriptedOpenDialog>();
        auto colorDialog = std::make_unique<ScriptedColorDialog>();
        open = openDialog.get();
        color = colorDialog.get();
        vexil::viewer::ViewerServices services;
        services.dialogs.open = std::move(openDialog);
        services.dialogs.color = std::move(colorDialog);
        services.clock = &clock;
        form = std::make_unique<vexil::viewer::TForm1>(std::move(services));
    }

    void TearDown() override
    {
        form.reset();
        EXPECT_EQ(vexil::d3d::Unknown::liveObjects(), live_) << "the window leaves no counted object behind";
        EXPECT_FALSE(vexil::app::Application::instance().onIdle()) << "nor an idle handler";
        vexil::app::Application::instance().setMessagePresenter(previous_);
        vexil::app::Application::instance().clearTerminated();
        std::error_code ignored;
        std::filesystem::remove_all(scratchFolder(), ignored);
    }

    // Shows the window, answering the start-up dialog with `sheet`.
    void start(const std::optional<std::string>& sheet)
    {
        open->answers.push_back(sheet);
        form->show();
    }
    // Starts on the four-tile sheet with 8 x 8 tiles and the given frame count.
    void startOnFourTiles(int frameCount)
    {
        start(fourTileSheet());
        ui().SpinEdit1->setValue(8);
        ui().SpinEdit2->setValue(8);
        ui().SpinEdit3->setValue(frameCount);
    }

    Ui::Form1& ui() { return form->ui(); }
    // One tick as the timer raises it.
    void tick() { form->VexilTimer().OnTimer()(&form->VexilTimer()); }

    std::uint32_t shown(int x, int y)
    {
        auto frame = ui().Panel1->lastFrame();
        if (!frame)
            return 0xDEADBEEF;
        return frame->pixels[std::size_t(y) * std::size_t(frame->width) + std::size_t(x)] & 0xFFFFFF;
    }

    std::shared_ptr<vexil::app::ScriptedMessagePresenter> messages =
        std::make_shared<vexil::app::ScriptedMessagePresenter>();
    ManualClock clock;
    ScriptedOpenDialog* open = nullptr;
    ScriptedColorDialog* color = nullptr;
    std::unique_ptr<vexil::viewer::TForm1> form;

private:
    std::shared_ptr<vexil::app::MessagePresenter> previous_;
    long live_ = 0;
};

}  // namespace viewertest

namespace viewertest {

// Tears the Qt application down once every test has run, as the program does before it returns.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { vexil::app::Application::instance().shutdown(); }
};

}  // namespace viewertest
