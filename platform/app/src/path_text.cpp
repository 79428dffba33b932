#include <vexil/app/path_text.h>

#include <vexil/text/utf8.h>

#include <QFile>

namespace vexil::app {

namespace {

constexpr char16_t firstEscape = 0xDC80;  // stands for byte 0x80; 0xDCFF for 0xFF

}  // namespace

QString decodePath(std::string_view bytes)
{
    QString text;
    std::size_t run = 0;  // the start of the valid part not yet converted
    const auto flush = [&](std::size_t end) {
        text += QFile::decodeName(QByteArray(bytes.data() + run, qsizetype(end - run)));
    };
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t length = text::utf8SequenceLength(bytes.substr(i))) {
            i += length;
            continue;
        }
        flush(i);
        text += QChar(char16_t(firstEscape + static_cast<unsigned char>(bytes[i]) - 0x80));
        run = ++i;
    }
    flush(bytes.size());
    return text;
}

std::string encodePath(const QString& text)
{
    std::string bytes;
    qsizetype run = 0;
    const auto flush = [&](qsizetype end) { bytes += QFile::encodeName(text.mid(run, end - run)).toStdString(); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A low surrogate after a high one is half of a character; alone, it is an escaped byte.
        const bool escaped = unit >= firstEscape && unit <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate());
        if (!escaped)
            continue;
        flush(i);
        bytes += char(unit - firstEscape + 0x80);
        run = i + 1;
    }
    flush(text.size());
    return bytes;
}

}  // namespace vexil::app
