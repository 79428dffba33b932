#include <vexil/app/path_text.h>

#include <QFile>

namespace vexil::app {

namespace {

constexpr char16_t firstEscape = 0xDC80;  // stands for byte 0x80; 0xDCFF for 0xFF

// The length of the well-formed UTF-8 sequence at the start of `bytes`, 0 when there is none
// (a stray continuation byte, a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t sequenceLength(std::string_view bytes)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else
        return 0;
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

}  // namespace

QString decodePath(std::string_view bytes)
{
    QString text;
    std::size_t run = 0;  // the start of the valid part not yet converted
    const auto flush = [&](std::size_t end) {
        text += QFile::decodeName(QByteArray(bytes.data() + run, qsizetype(end - run)));
    };
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t length = sequenceLength(bytes.substr(i))) {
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
