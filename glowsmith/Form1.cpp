/*
 * Turns the controls' values into a flare bitmap that is shown, copied or saved. The constructor
 * builds the widgets, computes the first bitmap and only then connects the handlers. A changed
 * size, slider, invert box or colour goes through GenerateFlare, which rewrites FlareBitmap;
 * painting, copying and saving only read it. Handlers that need the new image on screen at once
 * follow with paintNow.
 */
#include "Form1.h"

#include "dib_image.h"
#include "flare.h"
#include "flare_file.h"
#include "ui_Form1.h"

#include <vexil/app/guarded.h>
#include <vexil/bitmap/bmp_writer.h>

#include <QEvent>
#include <QPainter>

namespace vexil::glowsmith {

TForm1::TForm1(Services services, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()), services_(services)
{
    ui_->setupUi(this);
    SaveDialog1.owner = this;
    FormCreate(this);

    // Connected after FormCreate: choosing the first size there raises no change event.
    using app::guarded;
    connect(ui_->CBSize, &QComboBox::currentIndexChanged, this, guarded(this, &TForm1::CBSizeChange, ui_->CBSize));
    connect(ui_->TrackBar1, &QSlider::valueChanged, this, guarded(this, &TForm1::TrackBar1Change, ui_->TrackBar1));
    // Both sliders share one handler, because GenerateFlare reads the two positions afresh.
    connect(ui_->TrackBar2, &QSlider::valueChanged, this, guarded(this, &TForm1::TrackBar1Change, ui_->TrackBar2));
    connect(ui_->CBInvert, &QCheckBox::toggled, this, guarded(this, &TForm1::CBInvertClick, ui_->CBInvert));
    connect(ui_->Button1, &QPushButton::clicked, this, guarded(this, &TForm1::Button1Click, ui_->Button1));
    connect(ui_->Button2, &QPushButton::clicked, this, guarded(this, &TForm1::Button2Click, ui_->Button2));
    connect(ui_->BUCopy, &QPushButton::clicked, this, guarded(this, &TForm1::BUCopyClick, ui_->BUCopy));
    ui_->PaintBox1->OnPaint = guarded(this, &TForm1::PaintBox1Paint);

    for (QWidget* child : {static_cast<QWidget*>(ui_->Panel1), static_cast<QWidget*>(ui_->PaintBox1)})
        child->installEventFilter(this);
    // The filter reacts only to later moves and resizes, so the starting size is set here.
    fitToContents();
}

TForm1::~TForm1()
{
    // The handler is bound to this window, and the QWidget base deletes the paint box after the
    // members are gone: once cleared, a late paint cannot reach them.
    ui_->PaintBox1->OnPaint = nullptr;
    FormDestroy(this);
}

void TForm1::FormCreate(QObject*)
{
    ui_->CBSize->setCurrentIndex(2);
    // GenerateFlare writes through this pointer, so the bitmap has to exist first.
    FlareBitmap = std::make_unique<bitmap::Dib>();
    GenerateFlare();
}

void TForm1::FormDestroy(QObject*)
{
    FlareBitmap.reset();
}

void TForm1::PaintBox1Paint(QObject*)
{
    QPainter* canvas = ui_->PaintBox1->canvas();
    if (canvas && FlareBitmap)
        canvas->drawImage(0, 0, toQImage(*FlareBitmap));
}

void TForm1::CBSizeChange(QObject*)
{
    const int size = ui_->CBSize->currentText().toInt();
    ui_->PaintBox1->resize(size, ui_->PaintBox1->height());
    // The height follows the width the box really took: 512 chosen at 256 x 256 gives 512 x 256,
    // then 512 x 512. GenerateFlare reads that width, so it runs last.
    ui_->PaintBox1->resize(ui_->PaintBox1->width(), ui_->PaintBox1->width());
    GenerateFlare();
}

void TForm1::TrackBar1Change(QObject*)
{
    GenerateFlare();
    paintNow();
}

void TForm1::CBInvertClick(QObject*)
{
    GenerateFlare();
    paintNow();
}

void TForm1::Button1Click(QObject*)
{
    if (const std::optional<app::Color> chosen = services_.colorDialog.execute({ColorBoxColor, this}))
        ColorBoxColor = *chosen;
    // Whatever the answer: a cancelled dialog recomputes the same image.
    GenerateFlare();
    paintNow();
}

void TForm1::BUCopyClick(QObject*)
{
    const std::optional<std::string> chosen = services_.saveDialog.execute(SaveDialog1);
    if (!chosen)
        return;
    // Kept before the write, so the next dialog offers this name even after a failed save.
    SaveDialog1.fileName = *chosen;
    const std::string& name = SaveDialog1.fileName;
    const Result<void, files::FileFailure> saved = isPngName(name) ? savePng(*FlareBitmap, name)
                                                                   : bitmap::saveBmp32(*FlareBitmap, name);
    if (saved.ok)
        return;
    // The platform's box text, and the reason on a line of its own.
    if (saved.error.part == files::FileFailure::Part::file)
        throw bitmap::FileCreateError(name, saved.error.reason);
    throw std::runtime_error(failureText(saved.error, name, "\n"));
}

void TForm1::Button2Click(QObject*)
{
    services_.clipboard.setImage(toQImage(*FlareBitmap));
}

void TForm1::GenerateFlare()
{
    FlareInputs inputs;
    // The picture's size comes from the box's width, not from the combo box's text.
    inputs.size = ui_->PaintBox1->width();
    inputs.p1 = ui_->TrackBar1->value();
    inputs.p2 = ui_->TrackBar2->value();
    inputs.invert = ui_->CBInvert->isChecked();
    inputs.background = ColorBoxColor.resolved().value();
    // Qualified, since the plain name would find this class's own member.
    glowsmith::GenerateFlare(inputs, *FlareBitmap);
}

void TForm1::paintNow()
{
    ui_->PaintBox1->repaint();
}

void TForm1::fitToContents()
{
    // Children starting at x = 8 and spanning 512 give a width of 520: the left gap counts, and
    // none is added on the right.
    const QRect extent = childrenRect();
    setFixedSize(extent.x() + extent.width(), extent.y() + extent.height());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        fitToContents();
    return QWidget::eventFilter(watched, event);
}

}  // namespace vexil::glowsmith
