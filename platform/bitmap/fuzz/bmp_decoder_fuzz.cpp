// libFuzzer entry for the BMP decoder (`make fuzz`). Besides what the sanitizers catch, it
// traps when a decoded picture has the wrong size or depends on what the buffer held before,
// which would mean a pixel the decoder never wrote.

#include "bmp_decoder_internal.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vexil::bitmap;
    // Small limits keep each input quick; the checks in the decoder do not depend on them.
    const DecodeLimits limits{4096, 4096, std::int64_t{1} << 22};
    const std::span<const std::uint8_t> bytes(data, size);
    const DecodeResult first = detail::decodeBmpPrefilled(bytes, limits, 0xA5A5A5A5);
    if (!first.ok) {
        if (first.error.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    const Picture& picture = first.value;
    if (picture.width <= 0 || picture.height <= 0 || picture.width > limits.maxWidth ||
        picture.height > limits.maxHeight ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
        __builtin_trap();
    }
    const DecodeResult second = detail::decodeBmpPrefilled(bytes, limits, 0x5A5A5A5A);
    if (!second.ok || second.value.pixels != picture.pixels) {
        __builtin_trap();
    }
    return 0;
}
