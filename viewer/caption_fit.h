#pragma once

// The form's blanks and widths were measured for the classic 8-point dialog face; the face this
// host substitutes is a little wider. These keep the exact captions readable with it.

#include <QLabel>
#include <QList>
#include <QPointer>

namespace vexil::viewer {

// A label whose caption spaces its words out with runs of blanks to stand before a row of
// fields. Its text stays the caption; it paints each word where the blanks put it, but moved
// left where needed so that the word ends before its field.
class SpacedLabel : public QLabel {
public:
    explicit SpacedLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    // The fields the words stand before, in order.
    void setFields(const QList<QWidget*>& fields);
    // Where each word is painted, in the label's coordinates.
    QList<double> wordPositions() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QPointer<QWidget>> fields_;
};

// Widens a label, check box or button whose caption does not fit: first to the right, up to a
// small gap before `next` (without limit when there is none), then to the left, down to the same
// gap after `previous`. A control anchored to the right keeps its place that way while its
// caption stays clear of the colour swatch beside it.
void fitCaptionWidth(QWidget* control, const QWidget* previous = nullptr, const QWidget* next = nullptr);

}  // namespace vexil::viewer
