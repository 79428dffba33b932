#pragma once

// The form's blanks and widths were measured for the classic 8-point dialog face; the face this
// host substitutes is a little wider. These keep the exact captions readable with it.

#include <QLabel>
#include <QList>
#include <QPointer>

class QAbstractButton;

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

// Widens a check box or button whose caption does not fit, up to the left edge of `next`
// (or without limit when there is none).
void fitCaptionWidth(QAbstractButton* button, const QWidget* next = nullptr);

}  // namespace vexil::viewer
