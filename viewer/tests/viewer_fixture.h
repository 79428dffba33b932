#pragma once

// The viewer's window offscreen, with dialogs the test answers, a clock the test moves and a
// message presenter that records the boxes.

#include "Form1.h"
#include "ui_Form1.h"

#include <vexil/d3d/direct3d_api.h>
#include <vexil/d3d/unknown.h>
#include <vexil/testing/app_environment.h>
#include <vexil/testing/bmp_builder.h>
#include <vexil/testing/manual_clock.h>
#include <vexil/testing/scripted_dialogs.h>
#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace viewertest {

constexpr std::uint32_t magenta = 0xFF00FF;

class ViewerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vexil::testing::testApplication().setTitle("VexilAnimationViewer");
        live_ = vexil::d3d::Unknown::liveObjects();
        clock.now = vexil::testing::ManualClock::second;
        form = std::make_unique<vexil::viewer::TForm1>(
            vexil::viewer::Services{open, color, save, vexil::d3d::softwareDirect3D(), clock});
    }

    // The window as main() makes it for a file named on the command line.
    void recreateWithStartFile(const std::string& startFile)
    {
        form = std::make_unique<vexil::viewer::TForm1>(
            vexil::viewer::Services{open, color, save, vexil::d3d::softwareDirect3D(), clock, startFile});
    }

    // The window on a Direct3D of the test's own.
    void recreateWith(vexil::d3d::Direct3DApi& direct3d)
    {
        form.reset();
        form = std::make_unique<vexil::viewer::TForm1>(vexil::viewer::Services{open, color, save, direct3d, clock});
    }

    void TearDown() override
    {
        form.reset();
        EXPECT_EQ(vexil::d3d::Unknown::liveObjects(), live_) << "the window leaves no counted object behind";
        EXPECT_FALSE(vexil::app::Application::instance().onIdle()) << "nor an idle handler";
    }

    // Writes a sheet into the test's own folder and returns its path.
    std::string writeSheet(const std::string& name, int width, int height, const vexil::testing::PixelFunction& rgb)
    {
        const auto bytes = vexil::testing::makeBmp(width, height, rgb);
        const auto path = scratch / name;
        vexil::testing::writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return path.string();
    }

    // Four 8 x 8 tiles in a row: red, green, blue, white, each with a magenta top-left pixel.
    std::string fourTileSheet()
    {
        return writeSheet("four.bmp", 32, 8, [](int x, int y) -> std::uint32_t {
            if (x % 8 == 0 && y == 0)
                return magenta;
            static const std::uint32_t colors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
            return colors[x / 8];
        });
    }

    // Shows the window, answering the start-up dialog with `sheet`.
    void start(const std::optional<std::string>& sheet)
    {
        open.queue(sheet);
        form->show();
        form->WaitForLoad();
    }
    // Starts on the four-tile sheet with 8 x 8 tiles and the given frame count.
    void startOnFourTiles(int frameCount)
    {
        start(fourTileSheet());
        ui().SpinEdit1->setValue(8);
        ui().SpinEdit2->setValue(8);
        ui().SpinEdit3->setValue(frameCount);
    }

    Ui::TForm1& ui() { return form->ui(); }
    // One tick as the timer raises it.
    void tick() { form->VexilTimer().OnTimer()(&form->VexilTimer()); }

    std::uint32_t shown(int x, int y)
    {
        auto frame = ui().Panel1->lastFrame();
        if (!frame)
            return 0xDEADBEEF;
        return frame->pixels[std::size_t(y) * std::size_t(frame->width) + std::size_t(x)] & 0xFFFFFF;
    }

    vexil::testing::TempDir scratch;
    vexil::testing::ScriptedMessages messages;
    vexil::testing::ManualClock clock;
    vexil::testing::ScriptedOpenFileDialog open;
    vexil::testing::ScriptedColorDialog color;
    vexil::testing::ScriptedSaveFileDialog save;
    std::unique_ptr<vexil::viewer::TForm1> form;

private:
    long live_ = 0;
};

}  // namespace viewertest
