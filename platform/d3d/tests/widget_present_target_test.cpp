// The Qt widget that programs present into.

#include <vexil/d3d/present_target.h>
#include <vexil/d3d/widget_present_target.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPalette>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace vexil::d3d {
namespace {

// Drives WidgetPresentTarget as a program would: frames are shown on it and the result is read
// back by grabbing the widget, or by recording its paint events. Other tests check that
// full-screen and minimised state are those of the top-level window. Each test calls application()
// first, because Qt needs a QApplication before any widget is made; they share the one instance it
// creates.
QApplication& application()
{
    // QApplication keeps referring to argc and argv for its whole life, so they must be static
    // too.
    static int argc = 1;
    static char name[] = "d3d_widget_target_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit the devices Qt made while events were processed would go after
    // the parts of Qt they need.
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

TEST(WidgetPresentTargetTest, PaintsTheLastFrameUnscaledAtTheTopLeftAndTheRestInTheBackground)
{
    application();
    WidgetPresentTarget widget;
    QPalette palette = widget.palette();
    // The widget's own background role is set, so the expected colour doesn't depend on the
    // desktop's theme.
    palette.setColor(widget.backgroundRole(), QColor(0x12, 0x34, 0x56));
    widget.setPalette(palette);
    widget.resize(4, 3);
    widget.move(30, 40);
    widget.show();
    EXPECT_TRUE(PresentTarget::isLive(&widget));
    EXPECT_EQ(widget.clientSize().width, 4);
    EXPECT_EQ(widget.clientSize().height, 3);
    EXPECT_EQ(widget.backgroundColor(), 0xFF123456u);
    RECT client{};
    ASSERT_EQ(GetClientRect(&widget, &client), TRUE);
    EXPECT_EQ(client.right, 4);
    EXPECT_EQ(client.bottom, 3);

    // The underscore is a background pixel, which lets the expected pictures below be read as
    // grids.
    constexpr std::uint32_t R = 0xFFFF0000u, B = 0xFF0000FFu, G = 0xFF00FF00u, W = 0xFFFFFFFFu, _ = 0xFF123456u;
    auto frame = std::make_shared<Frame>();
    frame->width = 2;
    frame->height = 2;
    frame->pixels = {R, B, G, W};
    widget.show(frame, RECT{0, 0, 2, 2});
    // Compares pointers: the widget holds the very frame it was given.
    EXPECT_EQ(widget.lastFrame(), frame);

    // Grabbing renders the widget at once, with no need for the event loop. In RGB32 pixels read
    // back with alpha 0xFF, so they compare directly with the constants.
    auto shown = [&] {
        const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels.push_back(image.pixel(x, y));
        return pixels;
    };
    // A smaller frame (the last one before the window grew): pixel for pixel, background beside
    // and below it.
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{R, B, _, _,  //
                                                   G, W, _, _,  //
                                                   _, _, _, _}));

    // A larger frame (the last one before the window shrank): its top-left part, unscaled.
    auto large = std::make_shared<Frame>();
    large->width = 6;
    large->height = 4;
    large->pixels.assign(24, W);
    // The marks sit where mistakes show: index 3 is the last visible column, and index 13 is row
    // 2, column 1 only if rows are stepped by the frame's 6 pixels, not the widget's 4.
    large->pixels[0] = R;
    large->pixels[3] = B;
    large->pixels[6 * 2 + 1] = G;
    widget.show(large, RECT{0, 0, 6, 4});
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{R, W, W, B,  //
                                                   W, W, W, W,  //
                                                   W, G, W, W}));
}

TEST(WidgetPresentTargetTest, ShowsTheBackgroundBeforeTheFirstFrame)
{
    application();
    WidgetPresentTarget widget;
    QPalette palette = widget.palette();
    palette.setColor(widget.backgroundRole(), QColor(0x20, 0x40, 0x60));
    widget.setPalette(palette);
    widget.resize(3, 2);
    widget.show();
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.pixel(x, y), 0xFF204060u) << x << "," << y;
}

TEST(WidgetPresentTargetTest, FullScreenStateGoesToTheTopLevelWindowAndBack)
{
    application();
    QWidget top;
    // Owned by its parent, which deletes it when the test ends.
    auto* panel = new WidgetPresentTarget(&top);
    panel->resize(10, 10);
    top.show();
    panel->setFullScreen(true);
    EXPECT_TRUE(top.windowState() & Qt::WindowFullScreen);
    panel->setFullScreen(false);
    EXPECT_FALSE(top.windowState() & Qt::WindowFullScreen);
}

TEST(WidgetPresentTargetTest, AFrameChangedInPlaceShowsItsChange)
{
    application();
    constexpr std::uint32_t R = 0xFFFF0000u, B = 0xFF0000FFu, G = 0xFF00FF00u;
    WidgetPresentTarget widget;
    widget.resize(2, 1);
    widget.show();
    auto frame = std::make_shared<Frame>(Frame{2, 1, {R, B}});
    widget.show(frame, RECT{0, 0, 2, 1});
    auto grabbed = [&] { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // This grab makes the widget paint the old pixel first; otherwise a picture kept from an
    // earlier paint would go unnoticed below.
    EXPECT_EQ(grabbed().pixel(1, 0), B);

    frame->pixels[1] = G;
    // Right and bottom are exclusive, so this names just the second pixel.
    widget.show(frame, RECT{1, 0, 2, 1});
    const QImage image = grabbed();
    EXPECT_EQ(image.pixel(0, 0), R);
    EXPECT_EQ(image.pixel(1, 0), G);
    EXPECT_EQ(widget.lastFrame(), frame);
}

// Records the area of every paint.
class PaintRecorder : public WidgetPresentTarget {
public:
    std::vector<QRect> painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Noted before the base class paints, so the widget still draws as usual.
        painted.push_back(event->rect());
        WidgetPresentTarget::paintEvent(event);
    }
};

TEST(WidgetPresentTargetTest, OnlyTheChangedRectangleIsPaintedAgain)
{
    application();
    PaintRecorder widget;
    widget.resize(64, 32);
    widget.show();
    auto frame = std::make_shared<Frame>(Frame{64, 32, FramePixels(64 * 32, 0xFF101010u)});
    widget.show(frame, RECT{0, 0, 64, 32});
    // Delivers the paints still pending from showing the window and the first frame; clearing the
    // list afterwards leaves only those caused by the next change.
    QApplication::processEvents();
    widget.painted.clear();

    frame->pixels[std::size_t(5 * 64 + 40)] = 0xFFFFFFFFu;
    // Only the pixel at column 40, row 5 changed, yet the whole given rectangle is expected: 43 -
    // 40 = 3 wide and 9 - 5 = 4 high.
    widget.show(frame, RECT{40, 5, 43, 9});
    QApplication::processEvents();
    EXPECT_EQ(widget.painted, (std::vector<QRect>{QRect(40, 5, 3, 4)}));
    // An empty rectangle says that nothing changed. The list isn't cleared before it, so its size
    // stays at the one paint from above.
    widget.show(frame, RECT{});
    QApplication::processEvents();
    EXPECT_EQ(widget.painted.size(), 1u) << "the same picture again paints nothing";
    // Counts the three calls that pass a frame, including the one that painted nothing; the plain
    // show() of the window isn't among them.
    EXPECT_EQ(widget.presents(), 3u);
}

TEST(WidgetPresentTargetTest, IsMinimisedWithItsTopLevelWindow)
{
    application();
    QWidget top;
    auto* panel = new WidgetPresentTarget(&top);
    top.show();
    EXPECT_FALSE(panel->minimised());
    // The state changes on the parent only, and the panel has to report it.
    top.showMinimized();
    EXPECT_TRUE(panel->minimised());
    top.showNormal();
    EXPECT_FALSE(panel->minimised());
}

}  // namespace
}  // namespace vexil::d3d
