// libFuzzer entry for the BMP decoder (`make fuzz`). Besides what the sanitizers catch, it
// traps when a decoded picture has the wrong size or depends on what the buffer held before,
// which would mean a pixel the decoder never wrote. It decodes with the default limits, the ones
// every file the programs open meets, so that an input that costs a gigabyte for a few bytes
// shows up under `make fuzz`'s memory and time limits.

#include "bmp_decoder_internal.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

std::uint64_t hashPixels(const std::vector<std::uint32_t>& pixels)
{
    std::uint64_t hash = 1469598103934665603u;
    for (std::uint32_t pixel : pixels) {
        hash = (hash ^ pixel) * 1099511628211u;
    }
    return hash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vexil::bitmap;
    const DecodeLimits limits{};
    const std::span<const std::uint8_t> bytes(data, size);
    DecodeResult first = detail::decodeBmpPrefilled(bytes, limits, 0xA5A5A5A5);
    if (!first.ok) {
        if (first.error.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    Picture& picture = first.value;
    if (picture.width <= 0 || picture.height <= 0 || picture.width > limits.maxWidth ||
        picture.height > limits.maxHeight ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
        __builtin_trap();
    }
    // The first picture is kept only as a hash, so that a picture at the limits is held once.
    const std::uint64_t firstHash = hashPixels(picture.pixels);
    const std::size_t firstSize = picture.pixels.size();
    picture.pixels = {};
    const DecodeResult second = detail::decodeBmpPrefilled(bytes, limits, 0x5A5A5A5A);
    if (!second.ok || second.value.pixels.size() != firstSize || hashPixels(second.value.pixels) != firstHash) {
        __builtin_trap();
    }
    return 0;
}
