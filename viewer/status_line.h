#pragma once

// A one-line strip over the bottom of the render panel: frame k of n, the rate measured over the
// last second, zoom, sheet size and tile grid, and the last note (a reload's time or error, a
// grid not found).

#include <QLabel>

#include <chrono>
#include <deque>

namespace vexil::viewer {

struct StatusFacts {
    int frameIndex = 0;
    int frameCount = 0;
    int zoom = 1;
    int sheetWidth = 0, sheetHeight = 0;
    int tileWidth = 0, tileHeight = 0;
    int margin = 0, spacing = 0;
    QString selection;  // the tag or range played
    QString note;
};

// The strip's text.
QString statusText(const StatusFacts& facts, double measuredRate);

class StatusLine : public QLabel {
public:
    // A child of `panel`, hidden until shown.
    explicit StatusLine(QWidget* panel);

    // A frame was drawn at `now`; the text follows when the strip is shown.
    void frameDrawn(std::chrono::steady_clock::time_point now, const StatusFacts& facts);
    // Shows `facts` without counting a frame.
    void showFacts(const StatusFacts& facts);
    // Frames drawn in the second up to the last frame.
    [[nodiscard]] double measuredRate() const;
    // Keeps the strip at the bottom of the panel.
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::deque<std::chrono::steady_clock::time_point> frames_;
};

}  // namespace vexil::viewer
