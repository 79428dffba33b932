#pragma once

// What the kit's tests share: the application with a scripted message presenter, the count of
// live Direct3D objects, and the log filters for the fake Direct3D world.

#include <vexil/app/application.h>
#include <vexil/testing/app_environment.h>
#include <vexil/testing/fake_direct3d.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fake = vexil::testing::fake;

namespace kittest {

// Answers every message box and forgets Terminate requests between tests.
class KitApplicationFixture : public ::testing::Test {
protected:
    void SetUp() override { liveBefore_ = vexil::d3d::Unknown::liveObjects(); }

    // The texts of the message boxes shown, after checking that each was a kit error box.
    std::vector<std::string> errorBoxes() const
    {
        std::vector<std::string> texts;
        for (const auto& request : messages->shown()) {
            EXPECT_EQ(request.caption, "Error");
            EXPECT_EQ(request.icon, vexil::app::MessageIcon::error);
            EXPECT_EQ(request.buttons, vexil::app::MessageButtons::ok);
            EXPECT_EQ(request.owner, nullptr);
            texts.push_back(request.text);
        }
        return texts;
    }
    static bool terminateAsked() { return vexil::app::Application::instance().terminated(); }
    long liveBefore() const { return liveBefore_; }
    long liveSinceSetUp() const { return vexil::d3d::Unknown::liveObjects() - liveBefore_; }

    vexil::testing::ScriptedMessages messages;

private:
    long liveBefore_ = 0;
};

// The kit against the recording fakes of one world.
class KitFixture : public KitApplicationFixture {
protected:
    // The calls the fakes saw, without releases and destructions.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> result;
        for (const std::string& entry : world.log)
            if (entry.rfind("Release ", 0) != 0 && entry.rfind("~", 0) != 0)
                result.push_back(entry);
        return result;
    }
    std::vector<std::string> destroyed() const { return world.entries("~"); }

    fake::World world;
    // Handed to every screen and image list the test makes.
    fake::Direct3DApi direct3d{world};
};

}  // namespace kittest
