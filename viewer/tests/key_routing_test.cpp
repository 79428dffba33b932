// Which keys reach the window's shortcuts: with Control from anywhere, plain ones only outside the
// fields; the panel takes the focus on a click and gets it back on Return or Escape in a field.

#include "panel_functions.h"
#include "viewer_fixture.h"

#include <QAction>
#include <QApplication>
#include <QTest>

using namespace viewertest;

namespace {

class KeyRoutingTest : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        startOnFourTiles(4);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    int zoom() { return form->Functions().zoom().factor(); }
    // Puts the focus into the X field, as a click there would.
    void focusX()
    {
        ui().SpinEdit5->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), ui().SpinEdit5);
    }
    // A key as the display sends it: to the widget with the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
};

TEST_F(KeyRoutingTest, ControlZoomKeysZoomWithTheFocusInAFieldAndLeaveItUnchanged)
{
    struct Case {
        Qt::Key key;
        int zoomBefore, zoomAfter;
    };
    const Case cases[] = {{Qt::Key_Plus, 1, 2}, {Qt::Key_Equal, 2, 3}, {Qt::Key_Minus, 3, 2}, {Qt::Key_0, 4, 1}};
    for (const Case& c : cases) {
        form->Functions().zoom().set(c.zoomBefore);
        focusX();
        press(c.key, Qt::ControlModifier);
        EXPECT_EQ(zoom(), c.zoomAfter) << QKeySequence(c.key).toString().toStdString();
        EXPECT_EQ(ui().SpinEdit5->text(), QStringLiteral("5")) << "the field is unchanged";
        EXPECT_EQ(QApplication::focusWidget(), ui().SpinEdit5) << "and keeps the focus";
    }
}

TEST_F(KeyRoutingTest, PlainKeysAreTypedIntoTheFieldAndActElsewhere)
{
    focusX();
    for (Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_0, Qt::Key_B, Qt::Key_G})
        press(key);
    EXPECT_EQ(zoom(), 1) << "no zoom key acted";
    EXPECT_FALSE(form->Functions().backAndForthAction()->isChecked());
    EXPECT_EQ(ui().SpinEdit1->value(), 8) << "the grid was not guessed";
    EXPECT_EQ(ui().SpinEdit5->text(), QStringLiteral("5+-0")) << "what an integer is written with was typed";

    // Return leaves the field (whose value is then brought into its range) for the panel.
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), ui().Panel1);
    press(Qt::Key_Plus);
    EXPECT_EQ(zoom(), 2);
    press(Qt::Key_B);
    EXPECT_TRUE(form->Functions().backAndForthAction()->isChecked());

    // Escape does the same; on a button the plain keys act too.
    focusX();
    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), ui().Panel1);
    ui().Button5->setFocus(Qt::TabFocusReason);
    press(Qt::Key_0);
    EXPECT_EQ(zoom(), 1);
}

TEST_F(KeyRoutingTest, AClickOnThePanelTakesTheFocusFromTheField)
{
    focusX();
    QTest::mouseClick(ui().Panel1, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(QApplication::focusWidget(), ui().Panel1);
    press(Qt::Key_Plus);
    EXPECT_EQ(zoom(), 2);
    EXPECT_EQ(ui().SpinEdit5->text(), QStringLiteral("5"));
}

}  // namespace
