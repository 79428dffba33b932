#include <vexil/app/fonts.h>

#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <mutex>

namespace vexil::app {

namespace {

// The classic 8-point dialog face of the viewer's and GlowSmith's forms: a condensed face first,
// since the captions were fitted to its narrow letters.
constexpr std::array<std::string_view, 4> kDialogFace = {"DejaVu Sans Condensed", "Nimbus Sans", "Liberation Sans",
                                                         "DejaVu Sans"};
// The installer's face: the metric-compatible faces of the same design first.
constexpr std::array<std::string_view, 4> kInstallerFace = {"Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"};

constexpr std::array<FontFallback, 2> kFallbacks = {{
    {"MS Sans Serif", kDialogFace},
    {"Tahoma", kInstallerFace},
}};

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::span<const FontFallback> fontFallbacks()
{
    return kFallbacks;
}

void installFontSubstitutions()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (const FontFallback& row : kFallbacks) {
            QStringList faces;
            for (std::string_view face : row.fallbacks)
                faces.append(toQString(face));
            QFont::insertSubstitutions(toQString(row.face), faces);
        }
    });
}

}  // namespace vexil::app
