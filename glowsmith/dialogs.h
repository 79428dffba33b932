#pragma once

// The window's ties to the desktop that a test must be able to answer: the file-save dialog, the
// colour dialog and the clipboard. Qt implementations are in qt_dialogs.h.

#include <cstdint>
#include <optional>
#include <string>

class QImage;
class QWidget;

namespace vexil::glowsmith {

// A file-save dialog's settings, in the platform's terms: the filter is "description|pattern"
// pairs joined by '|', the default extension has no dot.
struct SaveDialogOptions {
    std::string filter;
    std::string defaultExtension;
    std::string fileName;  // shown when the dialog opens
};

class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    // The name the user confirmed, as the dialog returns it; nothing when cancelled.
    virtual std::optional<std::string> execute(const SaveDialogOptions& options, QWidget* parent) = 0;
};

class ColorDialog {
public:
    virtual ~ColorDialog() = default;
    // Colours are colour values with red in the lowest byte. Nothing when cancelled.
    virtual std::optional<std::uint32_t> execute(std::uint32_t initial, QWidget* parent) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's content with the image. Throws "Cannot open clipboard" on failure.
    virtual void setImage(const QImage& image) = 0;
};

// A name typed without an extension gets the default one, in the case it is given.
std::string withDefaultExtension(const std::string& fileName, const std::string& extension);

}  // namespace vexil::glowsmith
