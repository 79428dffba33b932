/*
 * Makes captions fit in two separate ways. SpacedLabel splits its text into words, pairs them by
 * index with the fields given to setFields(), and paints them one by one at the places
 * wordPositions() computes. fitCaptionWidth() instead resizes a control between its neighbours.
 * Both compare parent-relative positions, so the widgets involved must share one parent.
 */
#include "caption_fit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace vexil::viewer {

namespace {

struct Word {
    QString text;
    double x;  // where the blanks put it
};

QList<Word> words(const QString& text, const QFontMetricsF& metrics)
{
    QList<Word> result;
    static const QRegularExpression word(QStringLiteral("\\S+"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Measuring the whole text before the word, blanks included, gives the x it would have if
        // painted in one piece.
        result.push_back({m.captured(), metrics.horizontalAdvance(text.left(m.capturedStart()))});
    }
    return result;
}

}  // namespace

void SpacedLabel::setFields(const QList<QWidget*>& fields)
{
    fields_.clear();
    for (QWidget* field : fields)
        fields_.push_back(field);
    update();
}

QList<double> SpacedLabel::wordPositions() const
{
    const QFontMetricsF metrics(font());
    QList<double> positions;
    const QList<Word> list = words(text(), metrics);
    for (qsizetype i = 0; i < list.size(); ++i) {
        double x = list[i].x;
        if (i < fields_.size() && fields_[i]) {
            // With the label at x 10 and the field at 60, end is 49; a 30 wide word that the
            // blanks put at 25 moves to 19. The previous field's edge is applied last, so staying
            // clear of it wins when there is no room for both. A word without a living field stays
            // where the blanks put it.
            const double end = fields_[i]->x() - this->x() - 1;
            x = std::min(x, end - metrics.horizontalAdvance(list[i].text));
            if (i > 0 && fields_[i - 1])
                x = std::max(x, double(fields_[i - 1]->geometry().right() + 1 - this->x()));
        }
        positions.push_back(x);
    }
    return positions;
}

void SpacedLabel::paintEvent(QPaintEvent* event)
{
    if (fields_.isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetricsF metrics(font());
    const QList<Word> list = words(text(), metrics);
    const QList<double> positions = wordPositions();
    for (qsizetype i = 0; i < list.size(); ++i)
        painter.drawText(QPointF(positions[i], metrics.ascent()), list[i].text);
}

void fitCaptionWidth(QWidget* control, const QWidget* previous, const QWidget* next)
{
    constexpr int gap = 2;
    const int wanted = control->sizeHint().width();
    const QRect place = control->geometry();
    if (wanted <= place.width())
        return;
    int right = place.left() + wanted - 1;
    // The outer max keeps a control that already reaches into the gap from shrinking. For a
    // control from 100 to 149 that wants 70, with next at 160, right becomes 157 and 12 pixels are
    // missing; with previous ending at 80, left then moves to 88.
    if (next)
        right = std::max(place.right(), std::min(right, next->x() - gap - 1));
    int left = place.left();
    const int missing = wanted - (right - left + 1);
    if (missing > 0 && previous)
        left = std::min(left, std::max(left - missing, previous->geometry().right() + 1 + gap));
    control->setGeometry(left, place.top(), right - left + 1, place.height());
}

}  // namespace vexil::viewer
