#pragma once

// The generator's one window: size, the two shape sliders, invert and background colour feed the
// flare computation; the image is shown at its own size, saved as a BMP file and copied.

#include <vexil/app/clipboard.h>
#include <vexil/app/color.h>
#include <vexil/app/dialogs.h>
#include <vexil/bitmap/dib.h>

#include <QWidget>

#include <memory>

namespace Ui {
class TForm1;
}

namespace vexil::glowsmith {

// The desktop services the window uses: main() gives the desktop's, tests scripted ones.
struct Services {
    app::SaveFileDialog& saveDialog;
    app::ColorDialog& colorDialog;
    app::Clipboard& clipboard;
};

class TForm1 : public QWidget {
public:
    explicit TForm1(Services services, QWidget* parent = nullptr);
    ~TForm1() override;

    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void PaintBox1Paint(QObject* Sender);
    void CBSizeChange(QObject* Sender);
    void TrackBar1Change(QObject* Sender);
    void CBInvertClick(QObject* Sender);
    void Button1Click(QObject* Sender);
    void BUCopyClick(QObject* Sender);
    void Button2Click(QObject* Sender);

    // Recomputes FlareBitmap from the controls; does not paint.
    void GenerateFlare();

    const bitmap::Dib& flareBitmap() const { return *FlareBitmap; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Qt paints only inside paint events: a synchronous repaint runs PaintBox1Paint at once.
    void paintNow();
    // The window fits its contents: the extent of its children from the top-left corner.
    void fitToContents();

    std::unique_ptr<Ui::TForm1> ui_;
    Services services_;
    std::unique_ptr<bitmap::Dib> FlareBitmap;
    app::Color ColorBoxColor;  // ColorBox starts with black
    // The save dialog's settings; it shows the last chosen name the next time. A name ending in
    // ".png" is saved as PNG, any other as BMP.
    app::SaveFileRequest SaveDialog1{"bitmaps (*.bmp)|*.bmp|PNG image (*.png)|*.png", "BMP", "*.bmp"};
};

}  // namespace vexil::glowsmith
