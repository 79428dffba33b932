/*
 * Composes the status text and shows it in a label along the panel's bottom edge. Each drawn
 * frame's time goes into a queue from which the rate is measured, also while the strip is hidden,
 * so the rate is ready when it appears.
 */
#include "status_line.h"

#include "frame_layout.h"

#include <QEvent>

namespace vexil::viewer {

QString statusText(const StatusFacts& f, double measuredRate)
{
    // gridColumns counts tiles along one axis, so the same call with heights gives the rows.
    const int columns = gridColumns(f.sheetWidth, f.tileWidth, f.margin, f.spacing);
    const int rows = gridColumns(f.sheetHeight, f.tileHeight, f.margin, f.spacing);
    QString text = QStringLiteral("Frame %1 of %2 · %3 fps · %4× · %5 × %6 sheet, %7 × %8 tiles of %9 × %10")
                       .arg(f.frameIndex + 1)
                       .arg(f.frameCount)
                       .arg(measuredRate, 0, 'f', 1)
                       .arg(f.zoom)
                       .arg(f.sheetWidth)
                       .arg(f.sheetHeight)
                       .arg(columns)
                       .arg(rows)
                       .arg(f.tileWidth)
                       .arg(f.tileHeight);
    if (f.margin > 0 || f.spacing > 0)
        text += QStringLiteral(", margin %1, spacing %2").arg(f.margin).arg(f.spacing);
    if (!f.selection.isEmpty())
        text += QStringLiteral(" · ") + f.selection;
    if (!f.note.isEmpty())
        text += QStringLiteral(" · ") + f.note;
    return text;
}

StatusLine::StatusLine(QWidget* panel) : QLabel(panel)
{
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QLabel { background: rgba(0, 0, 0, 170); color: white; padding: 1px 4px; }"));
    // Notes and tag names may contain markup characters, which the label's automatic format could
    // take for rich text.
    setTextFormat(Qt::PlainText);
    hide();
    panel->installEventFilter(this);
    place();
}

void StatusLine::frameDrawn(std::chrono::steady_clock::time_point now, const StatusFacts& facts)
{
    frames_.push_back(now);
    // The newest time has age 0, so it always stays in the queue.
    while (!frames_.empty() && now - frames_.front() > std::chrono::seconds(1))
        frames_.pop_front();
    showFacts(facts);
}

void StatusLine::showFacts(const StatusFacts& facts)
{
    if (!isVisible())
        return;
    const QString text = statusText(facts, measuredRate());
    if (text != this->text())
        setText(text);
}

// Divides intervals, not frames: 61 times spanning one second give 60.0. Old times leave only in
// frameDrawn, so the rate keeps its last value while nothing is drawn.
double StatusLine::measuredRate() const
{
    // Frames after the first one in the window, over the time they took, up to a second.
    if (frames_.size() < 2)
        return 0.0;
    const std::chrono::duration<double> span = frames_.back() - frames_.front();
    return span.count() > 0.0 ? double(frames_.size() - 1) / span.count() : 0.0;
}

void StatusLine::place()
{
    QWidget* panel = parentWidget();
    const int height = sizeHint().height();
    setGeometry(0, panel->height() - height, panel->width(), height);
}

// The filter only watches the resize; passing the event on lets the panel handle it too.
bool StatusLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

}  // namespace vexil::viewer
