// libFuzzer entry for every row of the picture format table (`make fuzz`). The first byte picks
// the row and the format's signature goes before the rest, so that the fuzzer spends its time
// behind the signature: in the size checks and the readers. It traps when a check passes a
// picture the decode then gives at another size, when a decoded picture is over the limits, and
// when a refusal has no reason. Under `make fuzz`'s memory limit, bytes that cost a gigabyte
// show as a crash.

#include "vexil/bitmap/picture_format.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// The shortest start each row's sniff takes, in the table's order.
constexpr std::string_view signatures[] = {"BM", "\x89PNG\r\n\x1A\n", "\xFF\xD8", "GIF89a"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vexil::bitmap;
    using vexil::Result;
    if (size == 0) {
        return 0;
    }
    const std::span<const PictureFormat> formats = pictureFormats();
    const std::size_t row = data[0] % formats.size();
    const std::string_view signature = row < std::size(signatures) ? signatures[row] : std::string_view{};
    std::vector<std::uint8_t> bytes(signature.begin(), signature.end());
    bytes.insert(bytes.end(), data + 1, data + size);
    const PictureFormat& format = formats[row];
    if (!format.sniff(bytes)) {
        __builtin_trap();  // the signature above no longer matches its row
    }

    const DecodeLimits limits{};
    const Result<PictureSize> checked = format.check(bytes, limits);
    if (!checked.ok) {
        if (checked.error.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    const Result<void> decoded = format.decodeInto(
        bytes, limits, 0,
        [&](int w, int h) {
            width = w;
            height = h;
            pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
            return Result<PixelRows>::success({pixels.data(), static_cast<std::size_t>(w)});
        },
        nullptr);
    if (!decoded.ok) {
        if (decoded.error.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    if (width != checked.value.width || height != checked.value.height || width > limits.maxWidth ||
        height > limits.maxHeight || std::int64_t{width} * height > limits.maxPixels) {
        __builtin_trap();
    }
    return 0;
}
