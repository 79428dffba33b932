#include "color_quantizer.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vexil::viewer {

namespace {

// A box of histogram cells, bounds inclusive, per channel red, green, blue (5 bits each).
struct Box {
    std::array<int, 3> low{}, high{};
    std::uint64_t count = 0;
    int longest() const { return std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]}); }
};

int cellAt(int r, int g, int b)
{
    return r << 10 | g << 5 | b;
}

// Shrinks the box to its occupied cells and counts them; false when it holds nothing.
bool shrink(Box& box, const std::vector<std::uint32_t>& counts)
{
    std::array<int, 3> low{31, 31, 31}, high{0, 0, 0};
    box.count = 0;
    for (int r = box.low[0]; r <= box.high[0]; ++r)
        for (int g = box.low[1]; g <= box.high[1]; ++g)
            for (int b = box.low[2]; b <= box.high[2]; ++b) {
                const std::uint32_t n = counts[std::size_t(cellAt(r, g, b))];
                if (n == 0)
                    continue;
                box.count += n;
                const int at[] = {r, g, b};
                for (int c = 0; c < 3; ++c) {
                    low[std::size_t(c)] = std::min(low[std::size_t(c)], at[c]);
                    high[std::size_t(c)] = std::max(high[std::size_t(c)], at[c]);
                }
            }
    if (box.count == 0)
        return false;
    box.low = low;
    box.high = high;
    return true;
}

// Cuts the box across its longest side where half its pixels lie on either side.
std::pair<Box, Box> split(const Box& box, const std::vector<std::uint32_t>& counts)
{
    int axis = 0;
    for (int c = 1; c < 3; ++c)
        if (box.high[std::size_t(c)] - box.low[std::size_t(c)] >
            box.high[std::size_t(axis)] - box.low[std::size_t(axis)])
            axis = c;
    std::array<std::uint64_t, 32> along{};
    for (int r = box.low[0]; r <= box.high[0]; ++r)
        for (int g = box.low[1]; g <= box.high[1]; ++g)
            for (int b = box.low[2]; b <= box.high[2]; ++b) {
                const int at[] = {r, g, b};
                along[std::size_t(at[axis])] += counts[std::size_t(cellAt(r, g, b))];
            }
    const std::size_t a = std::size_t(axis);
    // The last cell of the lower half: never the box's last, so both halves hold pixels.
    int cut = box.low[a];
    std::uint64_t below = along[std::size_t(cut)];
    while (cut + 1 < box.high[a] && below * 2 < box.count) {
        ++cut;
        below += along[std::size_t(cut)];
    }
    Box lower = box, upper = box;
    lower.high[a] = cut;
    upper.low[a] = cut + 1;
    return {lower, upper};
}

}  // namespace

ColorQuantizer::ColorQuantizer(int maxColors)
    : maxColors_(std::clamp(maxColors, 1, 256)), counts_(cells, 0), sums_(std::size_t(cells) * 3, 0)
{
}

void ColorQuantizer::add(std::uint32_t rgb)
{
    rgb &= 0xFFFFFFu;
    const std::size_t cell = std::size_t(cellOf(rgb));
    ++counts_[cell];
    sums_[cell * 3] += rgb >> 16;
    sums_[cell * 3 + 1] += rgb >> 8 & 0xFF;
    sums_[cell * 3 + 2] += rgb & 0xFF;
    if (!tooMany_) {
        distinct_.try_emplace(rgb, 0);
        if (distinct_.size() > std::size_t(maxColors_)) {
            tooMany_ = true;
            distinct_.clear();
        }
    }
}

void ColorQuantizer::add(const std::uint32_t* rgb, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        add(rgb[i]);
}

void ColorQuantizer::build()
{
    palette_.clear();
    cellIndex_.assign(cells, -1);
    if (!tooMany_) {
        // Few colours: all of them, in ascending order so that the order they came in does not matter.
        exact_ = true;
        for (const auto& [rgb, index] : distinct_)
            palette_.push_back(rgb);
        std::sort(palette_.begin(), palette_.end());
        for (std::size_t i = 0; i < palette_.size(); ++i)
            distinct_[palette_[i]] = int(i);
        return;
    }
    exact_ = false;
    std::vector<Box> boxes;
    Box all;
    all.high = {31, 31, 31};
    if (shrink(all, counts_))
        boxes.push_back(all);
    while (int(boxes.size()) < maxColors_) {
        // The box with the most pixels times its longest side: crowded boxes split first, and
        // long sparse ones (a gradient's ends) are not left as one colour.
        std::size_t chosen = boxes.size();
        std::uint64_t best = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const std::uint64_t weight = boxes[i].count * std::uint64_t(boxes[i].longest());
            if (weight > best) {
                best = weight;
                chosen = i;
            }
        }
        if (chosen == boxes.size())
            break;  // every box is a single cell
        auto [lower, upper] = split(boxes[chosen], counts_);
        shrink(lower, counts_);
        shrink(upper, counts_);
        boxes[chosen] = lower;
        boxes.push_back(upper);
    }
    for (const Box& box : boxes) {
        std::array<std::uint64_t, 3> sum{};
        for (int r = box.low[0]; r <= box.high[0]; ++r)
            for (int g = box.low[1]; g <= box.high[1]; ++g)
                for (int b = box.low[2]; b <= box.high[2]; ++b) {
                    const std::size_t cell = std::size_t(cellAt(r, g, b));
                    for (std::size_t c = 0; c < 3; ++c)
                        sum[c] += sums_[cell * 3 + c];
                }
        const auto mean = [&](std::size_t c) { return std::uint32_t((sum[c] + box.count / 2) / box.count); };
        palette_.push_back(mean(0) << 16 | mean(1) << 8 | mean(2));
    }
    // Every cell that was seen maps to the entry nearest to the mean of its pixels.
    for (int cell = 0; cell < cells; ++cell) {
        const std::uint64_t n = counts_[std::size_t(cell)];
        if (n == 0)
            continue;
        const auto mean = [&](std::size_t c) { return int((sums_[std::size_t(cell) * 3 + c] + n / 2) / n); };
        cellIndex_[std::size_t(cell)] = std::int16_t(nearest(mean(0), mean(1), mean(2)));
    }
}

int ColorQuantizer::nearest(int r, int g, int b) const
{
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        const int dr = int(palette_[i] >> 16) - r;
        const int dg = int(palette_[i] >> 8 & 0xFF) - g;
        const int db = int(palette_[i] & 0xFF) - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

int ColorQuantizer::indexOf(std::uint32_t rgb)
{
    rgb &= 0xFFFFFFu;
    if (exact_) {
        const auto at = distinct_.find(rgb);
        if (at != distinct_.end())
            return at->second;
        return nearest(int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
    }
    std::int16_t& index = cellIndex_[std::size_t(cellOf(rgb))];
    if (index < 0) {
        // A cell nothing fell in: its centre stands for it.
        const int cell = cellOf(rgb);
        index = std::int16_t(nearest((cell >> 10 & 31) * 8 + 4, (cell >> 5 & 31) * 8 + 4, (cell & 31) * 8 + 4));
    }
    return index;
}

}  // namespace vexil::viewer
