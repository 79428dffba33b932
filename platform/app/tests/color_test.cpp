/*
 * Checks conversions between the application's colour value, the Direct3D pixel layout and QColor,
 * then the lookup of system colours in the application's palette. One table of rows feeds the
 * conversion test in each direction, so a swapped channel shows up in at least one comparison. The
 * palette test changes state shared by the whole process and restores it at the end.
 */
#include <vexil/app/color.h>

#include <vexil/testing/app_environment.h>
#include <vexil/testing/color_printer.h>
#include <vexil/testing/row_name.h>

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

using vexil::app::Color;

namespace {

struct ColorRow {
    const char* name;
    Color color;
    std::uint32_t d3d;  // opaque
    QColor qt;
};

class ColorConversions : public ::testing::TestWithParam<ColorRow> {};

TEST_P(ColorConversions, RedIsTheLowestByteOfThePlatformValueAndTheThirdOfTheDirect3DOne)
{
    vexil::testing::testApplication();
    const ColorRow& row = GetParam();
    EXPECT_EQ(row.color.toD3D(), row.d3d);
    // Masking the opaque value leaves its three colour bytes, so one expected number per row
    // serves both alpha values.
    EXPECT_EQ(row.color.toD3D(0), row.d3d & 0x00FFFFFFu) << "alpha 0: the pixel of a 32-bit bitmap";
    EXPECT_EQ(row.color.toQColor(), row.qt);
    EXPECT_EQ(Color::fromQColor(row.qt), row.color);
    EXPECT_EQ(Color::fromRgb(row.color.red(), row.color.green(), row.color.blue()), row.color);
}

// In the mixed row 0x336699 holds blue 0x33, green 0x66 and red 0x99 from the top down. The
// Direct3D order is reversed, giving 0x996633 below the alpha byte. Black and magenta read the
// same in both orders, so the other rows are needed to catch a swap.
INSTANTIATE_TEST_SUITE_P(Values, ColorConversions,
                         ::testing::Values(ColorRow{"black", Color(0), 0xFF000000u, QColor(0, 0, 0)},
                                           ColorRow{"red", Color(0x0000FF), 0xFFFF0000u, QColor(255, 0, 0)},
                                           ColorRow{"green", Color(0x00FF00), 0xFF00FF00u, QColor(0, 255, 0)},
                                           ColorRow{"blue", Color(0xFF0000), 0xFF0000FFu, QColor(0, 0, 255)},
                                           ColorRow{"magenta", Color(0xFF00FF), 0xFFFF00FFu, QColor(255, 0, 255)},
                                           ColorRow{"mixed", Color(0x336699), 0xFF996633u, QColor(0x99, 0x66, 0x33)}),
                         vexil::testing::RowName());

TEST(Color, AQColorLosesItsAlphaAndItsColorModel)
{
    EXPECT_EQ(Color::fromQColor(QColor(10, 20, 30, 40)), Color::fromRgb(10, 20, 30));
    // Hue 0 at full saturation and value is pure red, so the HSV colour must be converted to RGB
    // before its channels are read.
    EXPECT_EQ(Color::fromQColor(QColor::fromHsv(0, 255, 255)), Color(0x0000FF));
    EXPECT_EQ(Color::fromQColor(QColor(10, 20, 30, 40)).toQColor().alpha(), 255);
    // The 0x12 is dropped and the given alpha 0x80 takes the top place; red 0x78, green 0x56 and
    // blue 0x34 follow.
    EXPECT_EQ(Color(0x12345678).toD3D(0x80), 0x80785634u) << "the top byte of a value is no alpha";
}

TEST(Color, ASystemColorIsResolvedFromTheApplicationsPalette)
{
    vexil::testing::testApplication();
    const QPalette previous = QGuiApplication::palette();
    // Starts from the current palette so that only the three roles set below differ.
    QPalette palette = previous;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Base, QColor(4, 5, 6));
    // Set in the inactive group only, so the lookup has to pick the group as well as the role.
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(7, 8, 9));
    QGuiApplication::setPalette(palette);

    constexpr Color buttonFace = Color::system(15);
    // Evaluated at compile time, so building a system colour and asking whether it is one must
    // both stay constexpr.
    static_assert(buttonFace.isSystem() && !Color(0xFFFFFF).isSystem());
    EXPECT_EQ(buttonFace.resolved(), Color::fromRgb(1, 2, 3));
    EXPECT_EQ(buttonFace.toQColor(), QColor(1, 2, 3));
    EXPECT_EQ(Color::system(5).resolved(), Color::fromRgb(4, 5, 6)) << "window background";
    EXPECT_EQ(Color::system(19).resolved(), Color::fromRgb(7, 8, 9)) << "inactive caption text";
    EXPECT_EQ(Color(0xFF00000F).resolved(), Color::fromRgb(1, 2, 3)) << "any value with the top bit set";
    EXPECT_EQ(Color::system(200).resolved(), Color()) << "an index the desktop does not know is black";
    // A plain colour passes through unchanged, so callers may resolve a value without testing its
    // kind first.
    EXPECT_EQ(Color(0x336699).resolved(), Color(0x336699));
    EXPECT_FALSE(buttonFace.resolved().isSystem());

    QGuiApplication::setPalette(previous);
}

}  // namespace
