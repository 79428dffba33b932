// Start-up from a file named on the command line, the open dialog's folder, and the path field's
// colours under the desktop's palette.

#include "path_field.h"
#include "viewer_fixture.h"

#include <vexil/app/color.h>
#include <vexil/app/command_line.h>
#include <vexil/app/path_text.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <filesystem>

using namespace viewertest;

namespace {

// Two spellings of one file are loaded in turn, and both must leave the same full path in the path
// field, so the relative name has to be resolved on the way in.
TEST_F(ViewerFixture, AFileOnTheCommandLineIsLoadedInPlaceOfTheFirstDialog)
{
    const std::string sheet = fourTileSheet();
    // A name relative to the current folder, as typed in a terminal, and a full one, as a file
    // manager passes it.
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so it has to point at the scratch folder
    // before the window resolves "four.bmp", and it is put back after the loop for the tests that
    // follow.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(scratch.path().string())));
    for (const std::string& given : {std::string("four.bmp"), sheet}) {
        // Recorded requests outlive the window, so they are emptied for each pass; the check below
        // then counts only dialogs of this start.
        open.clear();
        recreateWithStartFile(given);
        form->show();
        form->WaitForLoad();
        EXPECT_TRUE(open.requests().empty()) << given << ": no dialog";
        EXPECT_EQ(ui().Edit1->text().toStdString(), sheet) << given;
        ASSERT_EQ(form->VexilImageList().ImageList().Count(), 1);
        auto& item = *form->VexilImageList().ImageList().Items(0);
        EXPECT_EQ(item.TileWidth(), 32) << "the tile is the whole picture, as after a dialog load";
        EXPECT_EQ(item.TileHeight(), 8);
        EXPECT_EQ(ui().SpinEdit1->value(), 32);
        EXPECT_EQ(ui().SpinEdit2->value(), 8);
        EXPECT_TRUE(item.Transparent());
        EXPECT_NE(item.Texture(), nullptr);
        EXPECT_TRUE(form->VexilTimer().Enabled());
        EXPECT_EQ(form->VexilTimer().TargetFPS(), 20);
    }
    QDir::setCurrent(previous);
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_FALSE(vexil::app::Application::instance().terminated());

    // The first frame shows, and the next dialog opens in the sheet's folder.
    tick();
    // Colours are read from the panel after a tick, since the tick is what draws the frame.
    EXPECT_EQ(shown(6, 5), 0xFF0000u);
    // No answer is queued for this dialog: only the request it records, with its starting folder,
    // matters here.
    ui().Button1->click();
    form->WaitForLoad();
    ASSERT_EQ(open.requests().size(), 1u);
    EXPECT_EQ(open.requests()[0].initialFolder, scratch.path().string());
}

// A name that is not UTF-8 reaches the loader with the bytes it was given.
TEST_F(ViewerFixture, AFileNameThatIsNotUtf8IsLoadedAsGiven)
{
    // The byte 0xE9 opens a three-byte sequence in UTF-8, but "t" and "." cannot continue one, so
    // the name is invalid UTF-8 and a plain text conversion would lose bytes.
    const std::filesystem::path named = scratch.path() / "\xe9t\xe9.bmp";
    // The contents are those of a good sheet, so only the name can make this load fail.
    std::filesystem::copy_file(fourTileSheet(), named);
    // The second entry borrows the characters held by the path above, which must stay alive and
    // unchanged through the parse.
    const char* const argv[] = {"VexilAnimationViewer", named.c_str()};
    vexil::app::CommandLine commandLine("VexilAnimationViewer", "Plays.");
    commandLine.addPositionalArgument("file", "The sheet.");
    commandLine.setMaxPositionalArguments(1);
    ASSERT_EQ(commandLine.parse(2, argv), std::nullopt);
    const std::string given = vexil::app::encodePath(commandLine.positionalArguments().value(0));
    // Comparing the bytes before the load tells a name damaged in parsing or encoding from a
    // failure in the loader.
    EXPECT_EQ(given, named.string());
    recreateWithStartFile(given);
    form->show();
    form->WaitForLoad();
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_EQ(form->VexilImageList().ImageList().Count(), 1);
}

TEST_F(ViewerFixture, AnUnreadableFileOnTheCommandLineIsReportedThenTheDialogAsks)
{
    const std::string broken = writeSheet("broken.bmp", 4, 4, [](int, int) { return 0u; });
    // 40 bytes cannot hold a 14-byte BMP file header and a 40-byte info header, 54 together, so
    // the file exists and opens but ends too early to decode.
    std::filesystem::resize_file(broken, 40);
    const std::string missing = (scratch.path() / "missing.bmp").string();
    const struct {
        std::string startFile;
        bool chooseASheet;  // in the dialog that follows; otherwise cancel it
    } cases[] = {{broken, true}, {missing, false}};
    for (const auto& c : cases) {
        messages->clear();
        open.clear();
        // The terminated flag sits in the single application object, not in the window, so it is
        // reset before each pass to make the checks below speak of this start alone.
        vexil::app::Application::instance().clearTerminated();
        recreateWithStartFile(c.startFile);
        const std::string sheet = fourTileSheet();
        // The answer has to be queued before the window is shown, because the dialog follows the
        // failed load without any click; an empty optional stands for a cancel.
        open.queue(c.chooseASheet ? std::optional<std::string>(sheet) : std::nullopt);
        form->show();
        form->WaitForLoad();

        ASSERT_EQ(messages->shown().size(), 1u) << c.startFile;
        EXPECT_EQ(messages->shown()[0].icon, vexil::app::MessageIcon::error);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The reason after the colon is left open because it differs between a truncated
        // file and a missing one.
        EXPECT_EQ(messages->shown()[0].text.rfind("Cannot load the picture \"" + c.startFile + "\": ", 0), 0u)
            << messages->shown()[0].text;
        ASSERT_EQ(open.requests().size(), 1u) << "then the open dialog, as without a file";
        // The folder of the start file is used although that file failed to load.
        EXPECT_EQ(open.requests()[0].initialFolder, scratch.path().string());
        if (c.chooseASheet) {
            EXPECT_EQ(ui().Edit1->text().toStdString(), sheet);
            EXPECT_TRUE(form->VexilImageList().ImageList().Items(0)->Picture().HasGraphic());
            EXPECT_TRUE(form->VexilTimer().Enabled());
            EXPECT_FALSE(vexil::app::Application::instance().terminated());
        } else {
            EXPECT_TRUE(ui().Edit1->text().isEmpty());
            EXPECT_TRUE(vexil::app::Application::instance().terminated()) << "no sheet: the program ends";
            EXPECT_FALSE(form->VexilTimer().Enabled());
        }
    }
}

TEST_F(ViewerFixture, TheOpenDialogStartsInTheFolderLastUsedInThisRun)
{
    std::filesystem::create_directories(scratch.path() / "other");
    const std::string elsewhere = writeSheet("other/big.bmp", 20, 10, [](int, int) { return 0x123456u; });
    // This start goes through the dialog too and accounts for the first of the four requests
    // counted below.
    start(fourTileSheet());
    open.queue(elsewhere);
    ui().Button1->click();
    form->WaitForLoad();
    // A cancel between two clicks shows that the folder is taken from the last chosen file, not
    // from the last dialog.
    open.queue(std::nullopt);
    ui().Button1->click();
    form->WaitForLoad();
    ui().Button1->click();
    form->WaitForLoad();
    ASSERT_EQ(open.requests().size(), 4u);
    EXPECT_EQ(open.requests()[0].initialFolder, "");
    EXPECT_EQ(open.requests()[1].initialFolder, scratch.path().string());
    EXPECT_EQ(open.requests()[2].initialFolder, (scratch.path() / "other").string());
    EXPECT_EQ(open.requests()[3].initialFolder, (scratch.path() / "other").string()) << "a cancel changes nothing";
}

// Fusion's dark palette as desktops set it: light text on dark fields, and light highlighted text.
QPalette darkPalette()
{
    // Setting a colour without naming a group sets it for the active, inactive and disabled groups
    // alike, so the inactive highlighted text becomes white as well, which the test below relies
    // on.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

TEST_F(ViewerFixture, ThePathFieldTakesTheSystemColorOrTheDarkPalettesAndStaysReadable)
{
    const QPalette original = QApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(212, 208, 200));
    // Dark blue differs from both black and white, so the field showing it proves that the
    // palette's text was kept rather than replaced by a fallback.
    light.setColor(QPalette::Text, QColor(0, 0, 128));
    for (const QPalette& palette : {light, darkPalette()}) {
        QApplication::setPalette(palette);
        // Widgets learn of a new application palette through events, so these are processed before
        // the field's colours are read.
        QCoreApplication::processEvents();
        const QColor system = vexil::app::Color::system(vexil::viewer::inactiveCaptionTextIndex).toQColor();
        EXPECT_EQ(system, palette.color(QPalette::Inactive, QPalette::HighlightedText));
        const QPalette field = ui().Edit1->palette();
        // The dark palette keeps a white "caption text": the field takes the palette's own.
        const QColor expected = palette.color(QPalette::Window) == QColor(53, 53, 53) ? QColor(35, 35, 35) : system;
        EXPECT_EQ(field.color(QPalette::Active, QPalette::Base), expected)
            << "the palette's colour, followed when it changes";
        // 4.5 is the WCAG minimum contrast for normal-sized text.
        EXPECT_GE(vexil::viewer::contrastRatio(field.color(QPalette::Active, QPalette::Text),
                                               field.color(QPalette::Active, QPalette::Base)),
                  4.5);
    }
    EXPECT_EQ(ui().Edit1->palette().color(QPalette::Text), QColor(Qt::white)) << "the dark field: the palette's text";
    // The loop ended on the dark palette; going back to the light one checks that the white text
    // is not kept from the earlier change.
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui().Edit1->palette().color(QPalette::Text), QColor(0, 0, 128))
        << "the palette's own text where it reads";
    // The palette is shared by the whole application, so the original is restored for later tests.
    QApplication::setPalette(original);
    QCoreApplication::processEvents();
}

TEST(PathFieldColors, ContrastFollowsWcagAndTheTextFallsBackToBlackOrWhite)
{
    using vexil::viewer::contrastRatio;
    using vexil::viewer::readableTextColor;
    // WCAG divides the lighter luminance plus 0.05 by the darker plus 0.05: for white on black
    // 1.05 / 0.05 = 21, and for equal colours 1.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    // Grey 119 has a luminance of about 0.184, giving 1.05 / 0.234, or 4.48, just short of 4.5.
    EXPECT_NEAR(contrastRatio(QColor(119, 119, 119), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::red, Qt::red), 1.0, 1e-9);
    const struct {
        QColor background, preferred, expected;
    } rows[] = {
        {Qt::white, Qt::white, Qt::black},
        {QColor(212, 208, 200), Qt::black, Qt::black},
        {QColor(212, 208, 200), QColor(230, 230, 230), Qt::black},
        {QColor(40, 40, 40), QColor(60, 60, 60), Qt::white},
        {QColor(40, 40, 40), QColor(255, 255, 0), QColor(255, 255, 0)},
    };
    // The preferred colour survives only where it reads. On (40, 40, 40), yellow reaches about
    // 13.7 and stays, while (60, 60, 60) reaches about 1.3 and gives way to white; on the light
    // (212, 208, 200), the grey 230 reaches about 1.2 and gives way to black.
    for (const auto& row : rows)
        EXPECT_EQ(readableTextColor(row.background, row.preferred), row.expected)
            << row.background.name().toStdString();
}

}  // namespace
