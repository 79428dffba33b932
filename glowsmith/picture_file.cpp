/*
 * Encodes a picture as PNG in memory first and only then passes the bytes to the atomic writer, so
 * a failed encoding never reaches the target file.
 */
#include "picture_file.h"

#include <vexil/bitmap/bmp_writer.h>
#include <vexil/files/atomic_file.h>

#include <QBuffer>
#include <QImageWriter>

namespace vexil::glowsmith {

bool isPngName(const std::string& fileName)
{
    return QString::fromStdString(fileName).endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
}

void savePng(const QImage& image, const std::string& fileName)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw bitmap::FileCreateError(fileName);
    try {
        files::writeFileAtomically(fileName, {bytes.constData(), static_cast<std::size_t>(bytes.size())});
    } catch (const files::FileWriteError&) {
        // Callers have a single exception type to catch, whether the encoding or the writing
        // failed.
        throw bitmap::FileCreateError(fileName);
    }
}

}  // namespace vexil::glowsmith
