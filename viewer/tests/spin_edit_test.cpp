/*
 * Tests a number field whose value is read from its text. The fixture gives each test a field with
 * the range 1 to 99 and the text 20, and counts change reports. The tests then separate what
 * typing may leave in the field from what the range enforces later.
 */
#include "spin_edit.h"

#include <vexil/testing/app_environment.h>

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using vexil::viewer::TSpinEdit;

namespace {

// Widgets need the application before they are made.
struct ApplicationFirst {
    ApplicationFirst() { vexil::testing::testApplication(); }
};

// Bases are constructed before members, so ApplicationFirst has made the application by the time
// the widget `spin` is constructed.
struct SpinEditTest : ::testing::Test, ApplicationFirst {
    void SetUp() override
    {
        spin.setMinimum(1);
        spin.setMaximum(99);
        spin.setValue(20);
        // Set after the starting value, so that setValue(20) is not counted and `changes` begins
        // at 0.
        spin.OnChange = [this](QObject* sender) {
            EXPECT_EQ(sender, &spin);
            ++changes;
        };
    }
    TSpinEdit spin;
    int changes = 0;
};

TEST_F(SpinEditTest, ReadsItsTextAndTextThatIsNoIntegerAsTheMinimum)
{
    // Reading does not clamp: -3 and 150 come back as they stand. The last row is an integer too
    // large for an int, and gives the minimum, not 99.
    const std::pair<const char*, int> rows[] = {{"42", 42}, {" 7 ", 7}, {"-3", -3}, {"150", 150},
                                                {"", 1},    {"+", 1},   {"1-2", 1}, {"99999999999", 1}};
    for (const auto& [text, value] : rows) {
        spin.setText(text);
        EXPECT_EQ(spin.value(), value) << '"' << text << '"';
    }
}

TEST_F(SpinEditTest, TheRangeHoldsWhenTheProgramSetsAValueAndWhenTheFieldIsLeft)
{
    spin.setValue(500);
    EXPECT_EQ(spin.text().toStdString(), "99");
    spin.setValue(-5);
    EXPECT_EQ(spin.text().toStdString(), "1");

    QWidget window;
    spin.setParent(&window);
    QLineEdit other(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    spin.setFocus();
    spin.setText("250");
    EXPECT_EQ(spin.value(), 250) << "typed, not yet left";
    // Taken after setText, so the one extra change is the rewrite from 250 to 99 on leaving.
    const int before = changes;
    other.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(spin.text().toStdString(), "99");
    EXPECT_EQ(changes, before + 1);
    // A QWidget deletes its children, and `window` dies before the fixture's member `spin`, so the
    // field must be detached first.
    spin.setParent(nullptr);
}

TEST_F(SpinEditTest, StepsWithinTheRangeAndReportsEveryChange)
{
    spin.setValue(98);
    changes = 0;
    spin.stepBy(1);
    spin.stepBy(1);
    EXPECT_EQ(spin.value(), 99);
    EXPECT_EQ(changes, 1) << "the text changed once";
    spin.stepBy(-200);
    EXPECT_EQ(spin.value(), 1);
}

TEST_F(SpinEditTest, OnlyWhatAnIntegerIsWrittenWithCanBeTyped)
{
    QWidget window;
    spin.setParent(&window);
    window.show();
    spin.setFocus();
    spin.setText("");
    QTest::keyClicks(&spin, "1a2-");
    EXPECT_EQ(spin.text().toStdString(), "12-");
    spin.setParent(nullptr);
}

}  // namespace
