#pragma once

// One palette for many pixels: every colour as it is while there are few enough, otherwise a
// median cut over a histogram of 5 bits per channel. The result depends only on the colours
// added and their counts, never on the order they came in.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vexil::viewer {

class ColorQuantizer {
public:
    // maxColors: 1 to 256.
    explicit ColorQuantizer(int maxColors);

    // Counts one pixel of colour 0xRRGGBB (higher bits are ignored).
    void add(std::uint32_t rgb);
    void add(const std::uint32_t* rgb, std::size_t count);

    // Chooses the palette from everything added; call once, after the last add().
    void build();

    // 0xRRGGBB entries, at most maxColors; exactly the colours added when they were few enough.
    const std::vector<std::uint32_t>& palette() const { return palette_; }
    bool exact() const { return exact_; }

    // The palette entry for a colour, which need not have been added: the entry of that colour
    // when exact, else the nearest one to what its histogram cell held. Only after build(), and
    // only with a palette: something must have been added.
    int indexOf(std::uint32_t rgb);

private:
    static constexpr int cells = 1 << 15;

    static int cellOf(std::uint32_t rgb) { return int((rgb >> 9 & 0x7C00) | (rgb >> 6 & 0x3E0) | (rgb >> 3 & 0x1F)); }
    int nearest(int r, int g, int b) const;

    int maxColors_;
    // Per cell: pixels and the sums of their channels, for the mean of what fell in it.
    std::vector<std::uint32_t> counts_;
    std::vector<std::uint64_t> sums_;                  // 3 per cell
    std::unordered_map<std::uint32_t, int> distinct_;  // kept while it has at most maxColors
    bool tooMany_ = false;
    bool exact_ = false;
    std::vector<std::uint32_t> palette_;
    std::vector<std::int16_t> cellIndex_;  // -1: not looked up yet
};

}  // namespace vexil::viewer
