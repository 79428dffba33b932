// The Qt widget that programs present into.

#include <vexil/d3d/present_target.h>
#include <vexil/d3d/widget_present_target.h>

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace vexil::d3d {
namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "d3d_widget_target_test";
    static char* argv[] = {name, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}

TEST(WidgetPresentTargetTest, PaintsTheLastFrameOverItsClientArea)
{
    application();
    WidgetPresentTarget widget;
    widget.resize(4, 2);
    widget.move(30, 40);
    widget.show();
    EXPECT_TRUE(PresentTarget::isLive(&widget));
    EXPECT_EQ(widget.clientSize().width, 4);
    EXPECT_EQ(widget.clientSize().height, 2);
    RECT client{};
    ASSERT_EQ(GetClientRect(&widget, &client), TRUE);
    EXPECT_EQ(client.right, 4);
    EXPECT_EQ(client.bottom, 2);

    auto frame = std::make_shared<Frame>();
    frame->width = 2;
    frame->height = 1;
    frame->pixels = {0xFFFF0000u, 0xFF0000FFu};
    widget.present(frame);
    EXPECT_EQ(widget.lastFrame(), frame);

    // A 2 x 1 frame stretched over 4 x 2 pixels.
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.width(), 4);
    EXPECT_EQ(shown.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(2, 0), 0xFF0000FFu);
    EXPECT_EQ(shown.pixel(3, 1), 0xFF0000FFu);
}

TEST(WidgetPresentTargetTest, FullScreenStateGoesToTheTopLevelWindowAndBack)
{
    application();
    QWidget top;
    auto* panel = new WidgetPresentTarget(&top);
    panel->resize(10, 10);
    top.show();
    panel->setFullScreen(true);
    EXPECT_TRUE(top.windowState() & Qt::WindowFullScreen);
    panel->setFullScreen(false);
    EXPECT_FALSE(top.windowState() & Qt::WindowFullScreen);
}

}  // namespace
}  // namespace vexil::d3d
