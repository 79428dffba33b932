#pragma once

// The desktop's common dialogs behind small interfaces, so that a window's logic can be driven by a
// test: the Qt implementations are in qt_dialogs.h, scripted ones in the test support library.
// Like every modal loop, a dialog runs no idle processing while it is up.

#include <vexil/app/color.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

class QWidget;

namespace vexil::app {

// Filters are "description|patterns" pairs joined by '|', patterns separated by ';' (see
// qtNameFilters). File names come back as the user writes them on this system.

struct OpenFileRequest {
    std::string filter;           // the first entry is selected
    QWidget* owner = nullptr;     // the dialog is modal over this window
    std::string initialFolder{};  // where the dialog opens; empty: the current folder
};

class OpenFileDialog {
public:
    virtual ~OpenFileDialog() = default;
    // The existing file the user chose; nothing when cancelled.
    virtual std::optional<std::string> execute(const OpenFileRequest& request) = 0;
};

struct SaveFileRequest {
    std::string filter;            // the first entry is selected
    std::string defaultExtension;  // without the dot; added to a name typed without one when the
                                   // selected entry has no extension of its own or the same one
    std::string fileName;          // shown when the dialog opens
    QWidget* owner = nullptr;
    bool confirmOverwrite = false;  // the dialog asks before it accepts an existing file's name
};

// What the user confirmed in a save dialog: the name, and the filter entry chosen (0 is the first).
struct SaveFileChoice {
    std::string fileName;
    std::size_t filter = 0;
};

class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    // The name the user confirmed, with the extension of the file type chosen in the dialog (see
    // extensionForFilter) where the name had none; nothing when cancelled. An existing file is
    // replaced without asking unless the request says confirmOverwrite.
    virtual std::optional<SaveFileChoice> choose(const SaveFileRequest& request) = 0;
    // The chosen name alone.
    std::optional<std::string> execute(const SaveFileRequest& request)
    {
        std::optional<SaveFileChoice> chosen = choose(request);
        if (!chosen)
            return std::nullopt;
        return std::move(chosen->fileName);
    }
};

struct ColorRequest {
    Color color;  // the dialog starts with it
    QWidget* owner = nullptr;
};

class ColorDialog {
public:
    virtual ~ColorDialog() = default;
    // The chosen colour, never a system colour; nothing when cancelled.
    virtual std::optional<Color> execute(const ColorRequest& request) = 0;
};

}  // namespace vexil::app
