/*
 * Declares the Qt implementations of the dialog and clipboard interfaces; an empty optional from
 * either dialog means the user chose nothing.
 */
#pragma once

#include "dialogs.h"

namespace vexil::glowsmith {

class QtSaveDialog : public SaveDialog {
public:
    std::optional<std::string> execute(const SaveDialogOptions& options, QWidget* parent) override;
};

class QtColorDialog : public ColorDialog {
public:
    std::optional<std::uint32_t> execute(std::uint32_t initial, QWidget* parent) override;
};

class QtClipboard : public Clipboard {
public:
    void setImage(const QImage& image) override;
};

}  // namespace vexil::glowsmith
