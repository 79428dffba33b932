#pragma once

#include <QAbstractSpinBox>

#include <cstdint>
#include <functional>

namespace vexil::viewer {

// An integer field with up and down buttons. Its value is its text read as an integer; text
// that is no integer reads as the minimum. The range is enforced when the program sets a value
// and when the field loses the focus, so a value typed but not yet left can lie outside it.
class TSpinEdit : public QAbstractSpinBox {
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    std::int32_t minimum() const { return minimum_; }
    void setMinimum(std::int32_t value) { minimum_ = value; }
    std::int32_t maximum() const { return maximum_; }
    void setMaximum(std::int32_t value) { maximum_ = value; }

    std::int32_t value() const;
    // Shows the value brought into the range.
    void setValue(std::int32_t value);
    QString text() const;
    // Replaces the text as typing would (no range check).
    void setText(const QString& text);

    // Called whenever the text changes, by typing or by the program.
    std::function<void(QObject* Sender)> OnChange;

    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::int32_t checkValue(std::int64_t value) const;

    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 0;
};

}  // namespace vexil::viewer
