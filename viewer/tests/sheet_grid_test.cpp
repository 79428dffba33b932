// "Grid…" and the grid guess on the real window: margin and spacing take effect at once in what
// is drawn, and the dialog, the fields and the status line agree.

#include "grid_dialog.h"
#include "panel_functions.h"
#include "sheet_functions.h"
#include "status_line.h"
#include "viewer_fixture.h"

#include <QAction>
#include <QSpinBox>

using namespace viewertest;

namespace {

constexpr std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;

class SheetGridTest : public ViewerFixture {
protected:
    vexil::viewer::SheetFunctions& sheetFunctions() { return form->Functions().sheetFunctions(); }

    // Three 6 x 6 tiles, red, green and blue, after a magenta margin of 2, 1 apart, a border of 2.
    void startOnSpacedTiles()
    {
        start(writeSheet("spaced.bmp", 24, 10, [](int x, int y) -> std::uint32_t {
            const int px = x - 2, py = y - 2;
            if (px < 0 || py < 0 || py >= 6 || px % 7 == 6 || px >= 20)
                return magenta;
            static const std::uint32_t colors[] = {red, green, blue};
            return colors[px / 7];
        }));
    }
    // The colours drawn at the frame's four corners and just beyond its right edge.
    std::vector<std::uint32_t> corners(int size)
    {
        tick();
        return {shown(5, 5), shown(5 + size - 1, 5), shown(5, 5 + size - 1), shown(5 + size - 1, 5 + size - 1),
                shown(5 + size, 5)};
    }
};

TEST_F(SheetGridTest, TheDialogsMarginAndSpacingApplyAtOnce)
{
    startOnSpacedTiles();
    sheetFunctions().gridAction()->trigger();
    vexil::viewer::GridDialog* dialog = sheetFunctions().gridDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->values(), (vexil::viewer::GridValues{24, 10, 0, 0})) << "the window's fields";
    dialog->tileWidthField()->setValue(6);
    dialog->tileHeightField()->setValue(6);
    EXPECT_EQ(ui().SpinEdit1->value(), 6) << "the dialog's tile fields are the window's";
    EXPECT_EQ(form->VexilImageList().ImageList().Items(0)->TileHeight(), 6);
    dialog->marginField()->setValue(2);
    dialog->spacingField()->setValue(1);
    ui().SpinEdit3->setValue(3);
    const std::uint32_t none = 0x000000;  // the background
    EXPECT_EQ(corners(6), (std::vector<std::uint32_t>{red, red, red, red, none}));
    ui().Button5->click();
    EXPECT_EQ(corners(6), (std::vector<std::uint32_t>{green, green, green, green, none}));
    ui().Button6->click();
    EXPECT_EQ(corners(6), (std::vector<std::uint32_t>{blue, blue, blue, blue, none}));

    // The window's fields show in the dialog; a new sheet starts without margin and spacing.
    ui().SpinEdit1->setValue(5);
    EXPECT_EQ(dialog->tileWidthField()->value(), 5);
    open.queue(fourTileSheet());
    ui().Button1->click();
    form->WaitForLoad();
    EXPECT_EQ(dialog->values(), (vexil::viewer::GridValues{32, 8, 0, 0}));
    EXPECT_TRUE(sheetFunctions().layout().plain());
}

TEST_F(SheetGridTest, TheGuessSetsMarginAndSpacingAndTheStatusLineSaysSo)
{
    startOnSpacedTiles();
    form->Functions().statusLineAction()->trigger();
    form->Functions().guessGridAction()->trigger();
    EXPECT_EQ(ui().SpinEdit1->value(), 6);
    EXPECT_EQ(ui().SpinEdit2->value(), 6);
    EXPECT_EQ(ui().SpinEdit3->value(), 3);
    EXPECT_EQ(sheetFunctions().layout().margin(), 2);
    EXPECT_EQ(sheetFunctions().layout().spacing(), 1);
    ui().Button5->click();
    EXPECT_EQ(corners(6), (std::vector<std::uint32_t>{green, green, green, green, 0x000000}));
    const QString text = form->Functions().statusLine().text();
    EXPECT_TRUE(text.contains(QStringLiteral("3 × 1 tiles of 6 × 6, margin 2, spacing 1"))) << text.toStdString();
}

}  // namespace
