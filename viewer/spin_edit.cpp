/*
 * Keeps the number solely as the line edit's text, so value() parses it afresh on each call. The
 * buttons, setValue() and the correction on focus loss pass the number through checkValue() and
 * write it with setText(), while typing is filtered by character alone. Whichever way the text
 * changes, the line edit's textChanged signal leads to OnChange.
 */
#include "spin_edit.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace vexil::viewer {

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
}

std::int32_t TSpinEdit::value() const
{
    bool ok = false;
    const int parsed = lineEdit()->text().trimmed().toInt(&ok, 10);
    return ok ? parsed : minimum_;
}

std::int32_t TSpinEdit::checkValue(std::int64_t value) const
{
    // A range of one value (or none) is not enforced.
    if (maximum_ == minimum_)
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    if (value < minimum_)
        return minimum_;
    if (value > maximum_)
        return maximum_;
    return static_cast<std::int32_t>(value);
}

void TSpinEdit::setValue(std::int32_t value)
{
    setText(QString::number(checkValue(value)));
}

QString TSpinEdit::text() const
{
    return lineEdit()->text();
}

void TSpinEdit::setText(const QString& text)
{
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void TSpinEdit::stepBy(int steps)
{
    // Added in 64 bits: from 2147483647 a step up gives 2147483648, which checkValue() clamps
    // instead of overflowing.
    setText(QString::number(checkValue(std::int64_t(value()) + steps)));
}

QValidator::State TSpinEdit::validate(QString& input, int&) const
{
    // Only what an integer is written with can be typed.
    for (QChar c : input)
        if (!c.isDigit() && c != u'-' && c != u'+')
            return QValidator::Invalid;
    // An empty field or a lone minus sign must pass, being a step towards a number; value() reads
    // both as the minimum.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

void TSpinEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusOutEvent(event);
    const std::int32_t current = value();
    // With a range of 1 to 8, a typed 20 becomes 8 here.
    if (checkValue(current) != current)
        setValue(current);
}

}  // namespace vexil::viewer
