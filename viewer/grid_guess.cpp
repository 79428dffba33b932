#include "grid_guess.h"

#include <algorithm>
#include <vector>

namespace vexil::viewer {

namespace {

bool isEmpty(std::uint32_t pixel, const std::optional<std::uint32_t>& keyRgb)
{
    return (pixel >> 24) == 0 || (keyRgb && (pixel & 0xFFFFFFu) == *keyRgb);
}

// Wider margins and gaps than this are not looked for: they would be a sheet's empty area.
constexpr int maxGap = 64;

// The lines (columns or rows) of one axis: which hold content, counted for ranges in O(1).
class Axis {
public:
    explicit Axis(const std::vector<bool>& full) : full_(full), sums_(full.size() + 1, 0)
    {
        for (std::size_t i = 0; i < full.size(); ++i)
            sums_[i + 1] = sums_[i] + (full[i] ? 1 : 0);
    }
    int length() const { return int(full_.size()); }
    int content(int from, int to) const { return sums_[std::size_t(to)] - sums_[std::size_t(from)]; }
    bool empty(int from, int to) const { return from >= to || content(from, to) == 0; }
    bool full(int line) const { return full_[std::size_t(line)]; }
    // Empty lines at the start and at the end, and the longest empty run.
    int leading() const
    {
        int n = 0;
        while (n < length() && !full(n))
            ++n;
        return n;
    }
    int trailing() const
    {
        int n = 0;
        while (n < length() && !full(length() - 1 - n))
            ++n;
        return n;
    }
    int longestEmptyRun() const
    {
        int best = 0, run = 0;
        for (int i = 0; i < length(); ++i) {
            run = full(i) ? 0 : run + 1;
            best = std::max(best, run);
        }
        return best;
    }

private:
    const std::vector<bool>& full_;
    std::vector<int> sums_;
};

struct AxisFit {
    int count = 0;  // tiles along the axis; 0: none fits
    int size = 0;
    bool exact = false;  // the tiles cover the whole axis
};

// The tiles along the axis, starting at `margin`, `size` apart by `spacing`, up to the last that
// holds content; 0 tiles when a gap, the margin or the rest holds content, a cell holds none, or
// two cells without a gap cut a run of content.
int tilesAlong(const Axis& axis, int margin, int spacing, int size)
{
    const int pitch = size + spacing;
    int kept = 0, end = margin;
    for (int start = margin; start + size <= axis.length(); start += pitch) {
        if (axis.content(start, start + size) > 0) {
            const int tiles = (start - margin) / pitch + 1;
            // Every cell up to this one holds content and every gap before it is empty.
            for (int k = kept; k < tiles - 1; ++k)
                if (axis.content(margin + k * pitch, margin + k * pitch + size) == 0)
                    return 0;
            if (!axis.empty(end, start))
                return 0;
            if (spacing == 0 && start > margin && axis.full(start - 1) && axis.full(start))
                return 0;
            kept = tiles;
            end = start + size;
        }
    }
    if (kept == 0 || !axis.empty(end, axis.length()))
        return 0;
    return kept;
}

// The best fit of one axis for a margin and spacing: the most tiles; among those a rest after the
// last tile as wide as the margin, else none, else the widest tiles.
AxisFit fitAxis(const Axis& axis, int margin, int spacing)
{
    AxisFit best;
    int bestRank = -1;
    const int length = axis.length();
    for (int size = 1; margin + size <= length; ++size) {
        const int count = tilesAlong(axis, margin, spacing, size);
        if (count == 0)
            continue;
        const int rest = length - margin - count * size - (count - 1) * spacing;
        const int rank = rest == margin ? 2 : rest == 0 ? 1 : 0;
        if (count > best.count ||
            (count == best.count && (rank > bestRank || (rank == bestRank && size > best.size)))) {
            best = AxisFit{count, size, rest == 0 && margin == 0};
            bestRank = rank;
        }
    }
    return best;
}

struct Candidate {
    int margin = 0, spacing = 0;
    AxisFit columns, rows;
    int tiles() const { return columns.count * rows.count; }
};

// Frames run to the last cell, row by row, that holds something.
int countFrames(const SheetPixels& sheet, const Candidate& grid)
{
    int frames = 0;
    const int w = grid.columns.size, h = grid.rows.size;
    for (int cell = 0; cell < grid.tiles(); ++cell) {
        const int cx = grid.margin + (cell % grid.columns.count) * (w + grid.spacing);
        const int cy = grid.margin + (cell / grid.columns.count) * (h + grid.spacing);
        bool holds = false;
        for (int y = cy; y < cy + h && !holds; ++y) {
            const std::uint32_t* row = sheet.pixels + std::size_t(y) * std::size_t(sheet.stride);
            for (int x = cx; x < cx + w && !holds; ++x)
                holds = !isEmpty(row[x], sheet.keyRgb);
        }
        if (holds)
            frames = cell + 1;
    }
    return frames;
}

}  // namespace

std::optional<TileGrid> guessGrid(const SheetPixels& sheet)
{
    const int w = sheet.width, h = sheet.height;
    if (w <= 0 || h <= 0 || !sheet.pixels)
        return std::nullopt;

    // Which columns and rows hold anything that is not empty.
    std::vector<bool> columnFull(std::size_t(w), false), rowFull(std::size_t(h), false);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = sheet.pixels + std::size_t(y) * std::size_t(sheet.stride);
        for (int x = 0; x < w; ++x) {
            if (!isEmpty(row[x], sheet.keyRgb)) {
                columnFull[std::size_t(x)] = true;
                rowFull[std::size_t(y)] = true;
            }
        }
    }
    const Axis columns(columnFull), rows(rowFull);
    if (columns.leading() == w)
        return std::nullopt;  // nothing on the sheet
    std::optional<Candidate> best, plain;
    {
        const int margins = std::min({columns.leading(), columns.trailing(), rows.leading(), rows.trailing(), maxGap});
        const int spacings = std::min(std::max(columns.longestEmptyRun(), rows.longestEmptyRun()), maxGap);
        for (int margin = 0; margin <= margins; ++margin) {
            for (int spacing = 0; spacing <= spacings; ++spacing) {
                Candidate candidate{margin, spacing, fitAxis(columns, margin, spacing), fitAxis(rows, margin, spacing)};
                if (candidate.tiles() < 2)
                    continue;
                if (margin == 0 && spacing == 0)
                    plain = candidate;
                // The most tiles; among those the widest gaps, then the widest margin.
                if (!best || candidate.tiles() > best->tiles() ||
                    (candidate.tiles() == best->tiles() &&
                     (spacing > best->spacing || (spacing == best->spacing && margin > best->margin))))
                    best = candidate;
            }
        }
    }
    // The gaps all fall inside the tiles of an equal division of the whole sheet: they are the
    // tiles' own padding.
    const auto samePitch = [](const AxisFit& a, const AxisFit& b, int spacing) {
        return a.count < 2 || a.size == b.size + spacing;
    };
    if (plain && plain->tiles() == best->tiles() && plain->columns.exact && plain->rows.exact &&
        samePitch(plain->columns, best->columns, best->spacing) && samePitch(plain->rows, best->rows, best->spacing))
        best = plain;
    if (best) {
        return TileGrid{best->columns.size, best->rows.size, countFrames(sheet, *best), best->margin, best->spacing};
    }
    // No gutters: a strip of square tiles.
    if (w > h && w % h == 0)
        return TileGrid{h, h, w / h};
    if (h > w && h % w == 0)
        return TileGrid{w, w, h / w};
    return std::nullopt;
}

}  // namespace vexil::viewer
