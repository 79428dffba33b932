#pragma once

// The one colour type of the programs and the kit, with its conversions. The value conversions are
// constexpr and need no Qt, so code that stands without Qt Widgets (the flare computation) uses
// them too; resolving a system colour and the QColor conversions are in the application library.

#include <cstdint>
#include <optional>

class QColor;
class QString;

namespace vexil::app {

// A colour as controls, colour dialogs and `TransparentColor` hold it: red in the lowest byte, then
// green, then blue. A value with its top bit set names a system colour instead, by its index
// (COLOR_BTNFACE and the others) in the lowest byte; it is resolved to red, green and blue before use.
class Color {
public:
    constexpr Color() = default;  // black
    constexpr explicit Color(std::uint32_t value) : value_(value) {}

    static constexpr Color fromRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        return Color(std::uint32_t(red) | std::uint32_t(green) << 8 | std::uint32_t(blue) << 16);
    }
    static constexpr Color system(std::uint8_t index) { return Color(systemFlag | index); }
    // Alpha is dropped: a platform colour has none.
    static Color fromQColor(const QColor& color);
    // "#rrggbb" or a colour name Qt knows (a command line's value); nothing for anything else.
    static std::optional<Color> fromText(const QString& text);

    constexpr std::uint32_t value() const { return value_; }
    constexpr bool isSystem() const { return (value_ & systemFlag) != 0; }

    // The components as stored; meaningful once the colour is resolved.
    constexpr std::uint8_t red() const { return std::uint8_t(value_); }
    constexpr std::uint8_t green() const { return std::uint8_t(value_ >> 8); }
    constexpr std::uint8_t blue() const { return std::uint8_t(value_ >> 16); }

    // The Direct3D colour A * 2^24 + R * 2^16 + G * 2^8 + B. With alpha 0 this is also the pixel
    // of a 32-bit bitmap: red and blue change places against the platform value.
    constexpr std::uint32_t toD3D(std::uint8_t alpha = 0xFF) const
    {
        return std::uint32_t(alpha) << 24 | std::uint32_t(red()) << 16 | std::uint32_t(green()) << 8 | blue();
    }

    // A system colour becomes its current red, green and blue from the application's palette (an
    // index the desktop does not know gives black); any other colour stays as it is.
    Color resolved() const;
    // Resolved first; always opaque.
    QColor toQColor() const;

    friend constexpr bool operator==(Color, Color) = default;

private:
    static constexpr std::uint32_t systemFlag = 0x80000000u;
    std::uint32_t value_ = 0;
};

}  // namespace vexil::app
