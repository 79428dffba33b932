// The window as built from its form file, its start-up and its failures.

#include "viewer_fixture.h"

#include <vexil/app/file_filters.h>
#include <vexil_version.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

using namespace viewertest;

namespace {

struct Place {
    const char* name;
    QRect rect;
};

TEST_F(ViewerFixture, ControlsSitWhereTheFormFilePutsThem)
{
    const Place places[] = {
        {"Button1", {0, 2, 75, 25}},      {"Edit1", {80, 4, 266, 21}},      {"Panel2", {441, 2, 25, 25}},
        {"Panel3", {609, 2, 25, 25}},     {"SpinEdit1", {56, 32, 57, 22}},  {"SpinEdit2", {168, 32, 57, 22}},
        {"SpinEdit3", {288, 32, 57, 22}}, {"SpinEdit4", {376, 32, 57, 22}}, {"SpinEdit5", {451, 32, 57, 22}},
        {"SpinEdit6", {523, 32, 57, 22}}, {"Button3", {4, 58, 75, 25}},     {"Button4", {88, 58, 75, 25}},
        {"Button5", {172, 58, 75, 25}},   {"Button6", {256, 58, 75, 25}},   {"Button2", {341, 58, 75, 25}},
        {"Panel1", {0, 88, 636, 365}},
    };
    for (const Place& place : places) {
        auto* widget = form->findChild<QWidget*>(place.name);
        // Stops the test at a missing control, since the next line dereferences it.
        ASSERT_NE(widget, nullptr) << place.name;
        EXPECT_EQ(widget->geometry(), place.rect) << place.name;
    }
    // The render panel fills the bottom of the window: 88 + 365 = 453 high, and 636 wide.
    EXPECT_EQ(form->size(), QSize(636, 453));
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("VexilAnimationViewer 1.1 by the Vexil team (") + VEXIL_HOME_PAGE + ")");
    EXPECT_EQ(ui().Label1->text(), QString("Tilewidth:") + QString(21, ' ') + "Tileheight:" + QString(21, ' ') +
                                       "Framecount:" + QString(21, ' ') + "FPS:" + QString(22, ' ') +
                                       "X:" + QString(21, ' ') + "Y:");
    EXPECT_EQ(ui().Button1->text(), "Load Image");
    EXPECT_EQ(ui().Button2->text(), "Animation");
    EXPECT_EQ(ui().CheckBox1->text(), "Use transparent color:");
    EXPECT_TRUE(ui().CheckBox1->isChecked());
    EXPECT_EQ(ui().CheckBox2->text(), "Loop animation");
    EXPECT_FALSE(ui().CheckBox2->isChecked());
    EXPECT_TRUE(ui().Edit1->isReadOnly());
    EXPECT_EQ(ui().Panel2->color(), QColor(0, 0, 0));
    EXPECT_EQ(ui().Panel3->color(), QColor(255, 0, 255));

    // Minimum, maximum and starting value of each field.
    const std::pair<vexil::viewer::TSpinEdit*, std::array<int, 3>> spins[] = {
        {ui().SpinEdit1, {1, 99999, 1}},  {ui().SpinEdit2, {1, 99999, 1}}, {ui().SpinEdit3, {1, 99999, 1}},
        {ui().SpinEdit4, {1, 99999, 20}}, {ui().SpinEdit5, {0, 99999, 5}}, {ui().SpinEdit6, {0, 99999, 5}}};
    for (const auto& [spin, range] : spins) {
        EXPECT_EQ(spin->minimum(), range[0]) << spin->objectName().toStdString();
        EXPECT_EQ(spin->maximum(), range[1]);
        EXPECT_EQ(spin->value(), range[2]);
    }

    // Each word of the spaced caption ends before its field, whatever face stands in.
    const QList<double> positions = ui().Label1->wordPositions();
    // Skipping empty parts turns the runs of 21 or 22 spaces into single breaks, leaving six words
    // that pair by index with the six positions and the six fields.
    const QStringList words = ui().Label1->text().split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(positions.size(), 6);
    const QFontMetricsF metrics(ui().Label1->font());
    const vexil::viewer::TSpinEdit* fields[] = {ui().SpinEdit1, ui().SpinEdit2, ui().SpinEdit3,
                                                ui().SpinEdit4, ui().SpinEdit5, ui().SpinEdit6};
    // Label offset, word offset and word width add up to the right end of the word. With the
    // places above, "Tilewidth:" must end by x = 56 and "Y:" by x = 523.
    for (int i = 0; i < 6; ++i)
        EXPECT_LE(ui().Label1->x() + positions[i] + metrics.horizontalAdvance(words[i]), fields[i]->x())
            << words[i].toStdString();
}

TEST_F(ViewerFixture, CaptionsFitAndStayClearOfTheSwatches)
{
    // Whatever face stands in for the form's, the colon of each caption stays visible.
    const struct {
        QWidget* control;
        QWidget* previous;
        QWidget* next;
    } rows[] = {
        {ui().Label2, ui().Edit1, ui().Panel2},
        {ui().CheckBox1, ui().Panel2, ui().Panel3},
        {ui().CheckBox2, ui().Button2, nullptr},
    };
    for (const auto& row : rows) {
        const std::string name = row.control->objectName().toStdString();
        // The size hint is the width the control needs for its text in the current font, so a
        // narrower control would cut the caption.
        EXPECT_GE(row.control->width(), row.control->sizeHint().width()) << name;
        // QRect::right() is the last column inside the rectangle, x + width - 1. Edit1 at 80 with
        // width 266 ends at 345, so Label2 may start at 346 at the earliest; likewise its own last
        // column may be 440 at most, before Panel2 at 441.
        EXPECT_GT(row.control->x(), row.previous->geometry().right()) << name;
        if (row.next) {
            EXPECT_LT(row.control->geometry().right(), row.next->x()) << name;
        }
    }
}

TEST_F(ViewerFixture, TheComponentsCarryTheirStoredSettings)
{
    // These are the values before start() has run: the screen is still 513 wide, not the panel's
    // 636, and the timer is off with all rates 0.
    auto& screen = form->VexilScreen();
    EXPECT_FALSE(screen.FullScreen());
    EXPECT_EQ(screen.Width(), 513);
    EXPECT_EQ(screen.Height(), 365);
    EXPECT_EQ(screen.bpp(), 32);
    EXPECT_EQ(screen.BBCount(), 0);
    EXPECT_FALSE(screen.ZBuffer());
    EXPECT_EQ(form->VexilImageList().VexilScreen(), &screen);
    EXPECT_EQ(form->VexilImageList().ImageList().Count(), 0);
    auto& timer = form->VexilTimer();
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.TargetFPS(), 0);
    EXPECT_EQ(timer.MinFPS(), 0);
    EXPECT_EQ(timer.MaxFPS(), 0);
    EXPECT_EQ(timer.FPSWarningFrames(), 0);
    EXPECT_EQ(form->OpenDialog1().filter,
              "Bitmaps (*.bmp)|*.bmp|All pictures|*.bmp;*.png;*.jpg;*.jpeg;*.gif|Sheet data|*.json");
    // The filter alternates descriptions and patterns, split by "|". A description that already
    // names its pattern stays as it is; the others get theirs appended in brackets, with the
    // semicolons turned into spaces.
    EXPECT_EQ(vexil::app::qtNameFilters(form->OpenDialog1().filter),
              (QStringList{"Bitmaps (*.bmp)", "All pictures (*.bmp *.png *.jpg *.jpeg *.gif)", "Sheet data (*.json)"}));
}

TEST_F(ViewerFixture, StartUpAsksForASheetAndStartsTheTimerAtTheFrameRate)
{
    const std::string sheet = fourTileSheet();
    start(sheet);
    ASSERT_EQ(open.requests().size(), 1u);
    EXPECT_EQ(open.requests()[0].filter, form->OpenDialog1().filter);
    EXPECT_EQ(open.requests()[0].owner, form.get()) << "modal over the window";
    EXPECT_EQ(open.requests()[0].initialFolder, "") << "the first time in the current folder";
    EXPECT_EQ(ui().Edit1->text().toStdString(), sheet);
    ASSERT_EQ(form->VexilImageList().ImageList().Count(), 1);
    auto& item = *form->VexilImageList().ImageList().Items(0);
    EXPECT_EQ(item.TileWidth(), 32) << "the tile is the whole picture";
    EXPECT_EQ(item.TileHeight(), 8);
    EXPECT_EQ(ui().SpinEdit1->value(), 32);
    EXPECT_EQ(ui().SpinEdit2->value(), 8);
    EXPECT_TRUE(item.Transparent());
    // The same magenta as Panel3's colour, (255, 0, 255); it reads the same in RGB and BGR order.
    EXPECT_EQ(item.TransparentColor(), 0xFF00FF);
    EXPECT_NE(item.Texture(), nullptr);

    auto& timer = form->VexilTimer();
    EXPECT_TRUE(timer.Enabled());
    // 20 is the starting value of the FPS field, SpinEdit4; target, minimum and maximum all take
    // it.
    EXPECT_EQ(timer.TargetFPS(), 20);
    EXPECT_EQ(timer.MinFPS(), 20);
    EXPECT_EQ(timer.MaxFPS(), 20);
    EXPECT_TRUE(form->VexilScreen().Initialized());
    EXPECT_EQ(form->VexilScreen().Width(), 636) << "the swap chain follows the render area from the start";
    EXPECT_TRUE(messages->shown().empty());

    // The first tick draws frame 0 (the whole picture) at (5, 5) on black.
    tick();
    auto frame = ui().Panel1->lastFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 636);
    EXPECT_EQ(frame->height, 365);
    EXPECT_EQ(shown(5, 5), 0x000000u) << "the keyed corner";
    EXPECT_EQ(shown(6, 5), 0xFF0000u);
    // The last pixel of the 32 x 8 picture, so the whole sheet is drawn and not just its first
    // tile.
    EXPECT_EQ(shown(5 + 31, 5 + 7), 0xFFFFFFu);
    EXPECT_EQ(shown(4, 5), 0x000000u);

    // Showing again does not run the start-up again.
    form->hide();
    form->show();
    form->WaitForLoad();
    EXPECT_EQ(open.requests().size(), 1u);
}

TEST_F(ViewerFixture, NoSheetChosenAtStartEndsTheProgram)
{
    start(std::nullopt);
    EXPECT_TRUE(vexil::app::Application::instance().terminated());
    EXPECT_FALSE(form->VexilTimer().Enabled());
    // The window is only expected to be gone once the pending events have run; termination and the
    // idle timer are checked before that.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible()) << "the window closes";
}

TEST_F(ViewerFixture, AFileThatIsNoPictureIsReportedAndTheProgramCarriesOn)
{
    const std::string broken = writeSheet("broken.bmp", 4, 4, [](int, int) { return 0u; });
    // Cuts the file inside its headers: a BMP file header takes 14 bytes and the usual info header
    // 40 more, so 40 bytes cannot hold both.
    std::filesystem::resize_file(broken, 40);
    start(broken);

    ASSERT_EQ(messages->shown().size(), 1u);
    const auto& box = messages->shown()[0];
    EXPECT_EQ(box.caption, "VexilAnimationViewer");
    EXPECT_EQ(box.icon, vexil::app::MessageIcon::error);
    // rfind with position 0 can only match at the very start, so 0 means the text begins with this
    // prefix.
    EXPECT_EQ(box.text.rfind("Cannot load the picture \"" + broken + "\": ", 0), 0u) << box.text;
    // The fixed wording is 28 characters, 25 up to and including the opening quote and 3 for the
    // closing quote, colon and space. A longer text has something after the prefix.
    EXPECT_GT(box.text.size(), broken.size() + 28) << "with the reason";

    EXPECT_EQ(ui().Edit1->text().toStdString(), broken) << "the path shows already";
    // The list entry exists although its picture failed to load, so code that walks the list must
    // cope with an item without a graphic.
    ASSERT_EQ(form->VexilImageList().ImageList().Count(), 1);
    EXPECT_FALSE(form->VexilImageList().ImageList().Items(0)->Picture().HasGraphic());
    EXPECT_EQ(form->VexilTimer().MaxFPS(), 0) << "the rest of the start-up was skipped";
    EXPECT_FALSE(vexil::app::Application::instance().terminated());

    // Drawing the item without a picture draws the background only; loading a good sheet works.
    tick();
    EXPECT_EQ(shown(6, 6), 0x000000u);
    open.queue(fourTileSheet());
    ui().Button1->click();
    form->WaitForLoad();
    // Still the one message from the broken file; the good sheet adds none.
    EXPECT_EQ(messages->shown().size(), 1u);
    EXPECT_TRUE(form->VexilImageList().ImageList().Items(0)->Picture().HasGraphic());
}

TEST_F(ViewerFixture, CancellingALaterLoadChangesNothing)
{
    startOnFourTiles(4);
    // Moves to frame 1, so that a wrong return to frame 0 would be noticed below.
    ui().Button5->click();
    auto* item = form->VexilImageList().ImageList().Items(0);
    open.queue(std::nullopt);
    ui().Button1->click();
    form->WaitForLoad();
    // Comparing the pointer shows that the item was not replaced, even by an equal one.
    EXPECT_EQ(form->VexilImageList().ImageList().Items(0), item);
    EXPECT_EQ(form->playback().FrameIndex, 1);
    EXPECT_FALSE(vexil::app::Application::instance().terminated());
}

TEST_F(ViewerFixture, LoadingASheetStopsAndReturnsToFrameZeroKeepingTheOtherFields)
{
    startOnFourTiles(4);
    // 12 differs from the field's starting value of 5, as the frame count of 4 does from its 1, so
    // a kept value can be told from a reset one.
    ui().SpinEdit5->setValue(12);
    ui().Button2->click();
    tick();
    tick();
    EXPECT_EQ(form->playback().FrameIndex, 2);
    open.queue(writeSheet("big.bmp", 20, 10, [](int, int) { return 0x123456u; }));
    ui().Button1->click();
    form->WaitForLoad();
    EXPECT_EQ(form->playback().FrameIndex, 0);
    EXPECT_FALSE(form->playback().Playing);
    // The tile takes the size of the whole new picture, 20 x 10, while the frame count stays at 4.
    EXPECT_EQ(ui().SpinEdit1->value(), 20);
    EXPECT_EQ(ui().SpinEdit2->value(), 10);
    EXPECT_EQ(ui().SpinEdit3->value(), 4);
    EXPECT_EQ(ui().SpinEdit5->value(), 12);
}

TEST_F(ViewerFixture, AnchoredControlsFollowTheWindowsEdges)
{
    start(fourTileSheet());
    // The two captions may have been widened to the left for the face in use.
    const int label2 = ui().Label2->x();
    const int checkBox1 = ui().CheckBox1->x();
    // 100 wider and 50 higher than the 636 x 453 of the form. Edit1 and Panel1 grow, the
    // right-hand controls move by 100, and Button1 and SpinEdit6 stay put.
    form->resize(736, 503);
    EXPECT_EQ(ui().Button1->geometry(), QRect(0, 2, 75, 25));
    EXPECT_EQ(ui().Edit1->geometry(), QRect(80, 4, 366, 21));
    EXPECT_EQ(ui().Label2->x(), label2 + 100);
    EXPECT_EQ(ui().Panel2->geometry(), QRect(541, 2, 25, 25));
    EXPECT_EQ(ui().CheckBox1->x(), checkBox1 + 100);
    EXPECT_EQ(ui().Panel3->geometry(), QRect(709, 2, 25, 25));
    EXPECT_EQ(ui().SpinEdit6->geometry(), QRect(523, 32, 57, 22));
    EXPECT_EQ(ui().Panel1->geometry(), QRect(0, 88, 736, 415));
}

TEST_F(ViewerFixture, AResizePresentsAtTheNewPanelSizeUnstretched)
{
    startOnFourTiles(4);
    form->resize(700, 500);
    EXPECT_EQ(form->VexilScreen().Width(), 700);
    // The panel starts at y = 88, so 500 - 88 = 412 rows are left.
    EXPECT_EQ(form->VexilScreen().Height(), 412);
    EXPECT_TRUE(form->VexilTimer().Enabled());
    tick();
    auto frame = ui().Panel1->lastFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 700);
    EXPECT_EQ(frame->height, 412);
    EXPECT_EQ(shown(6, 6), 0xFF0000u);
    EXPECT_EQ(shown(12, 12), 0xFF0000u);
    // The tile covers columns 5 to 12. Stretching a 636-wide image to 700 would move its right
    // edge from 13 to about 14.3 and colour this pixel red.
    EXPECT_EQ(shown(13, 6), 0x000000u) << "the 8-pixel tile keeps its size";
}

// The timer is the first component the window deletes; by then the sheet must be gone.
TEST_F(ViewerFixture, DestroyingTheWindowDeletesTheSheetFirst)
{
    startOnFourTiles(4);
    auto& list = form->VexilImageList();
    ASSERT_EQ(list.ImageList().Count(), 1);
    // Stays empty if the signal never fires, so a missed signal is not mistaken for a count of 0.
    std::optional<int> sheetsWhenTheTimerWent;
    // The slot runs inside form.reset() and reads the image list there, so the list must still be
    // alive when the timer goes. The captured locals outlive the reset.
    QObject::connect(&form->VexilTimer(), &QObject::destroyed,
                     [&] { sheetsWhenTheTimerWent = list.ImageList().Count(); });
    form.reset();
    EXPECT_EQ(sheetsWhenTheTimerWent, 0);
}

}  // namespace
