// The window in the desktop's theme: swatches that show on a dark window, and the panel's hint.

#include "color_swatch.h"
#include "viewer_fixture.h"

#include <QApplication>
#include <QImage>

using namespace viewertest;

namespace {

// Checks the colour swatch under the palette the test run started with and under a dark one, by
// grabbing the widget as an image and comparing single pixels. The palette belongs to the whole
// application, so it is put back at the end; the panel's tooltip is checked separately.
QPalette darkWindowPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(40, 40, 40));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    return dark;
}

TEST_F(ViewerFixture, ASwatchIsFramedInTheTextColourAndTheRestIsItsColour)
{
    const QPalette original = QApplication::palette();
    for (const QPalette& palette : {original, darkWindowPalette()}) {
        QApplication::setPalette(palette);
        // Delivers the events of the palette change before the swatch is grabbed.
        QCoreApplication::processEvents();
        vexil::viewer::ColorSwatch& swatch = *ui().Panel2;  // black, the background colour
        const QImage image = swatch.grab().toImage();
        const QRect inside = swatch.contentsRect();
        const QColor text = palette.color(QPalette::WindowText);
        for (const QPoint at : {inside.topLeft(), inside.bottomRight(), QPoint(inside.left(), inside.center().y())})
            EXPECT_EQ(image.pixelColor(at), text) << "the line around the colour";
        EXPECT_EQ(image.pixelColor(inside.center()), QColor(Qt::black));
        // One pixel further in is already the colour, so the line is a single pixel wide.
        EXPECT_EQ(image.pixelColor(inside.topLeft() + QPoint(1, 1)), QColor(Qt::black));
        ui().Panel2->setColor(QColor(10, 200, 30));
        EXPECT_EQ(swatch.grab().toImage().pixelColor(inside.center()), QColor(10, 200, 30));
        // The next palette's round expects to find black again.
        ui().Panel2->setColor(Qt::black);
    }
    // Later tests in the same process would otherwise run with the dark palette.
    QApplication::setPalette(original);
    QCoreApplication::processEvents();
}

TEST_F(ViewerFixture, ThePanelHintsAtItsMenu)
{
    EXPECT_EQ(ui().Panel1->toolTip(), QStringLiteral("Right-click for zoom, reload, export and more"));
}

}  // namespace
