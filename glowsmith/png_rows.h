#pragma once

// A PNG file written row by row as the rows are ready, so that a picture never has to be in
// memory whole.

#include <vexil/files/atomic_file.h>
#include <vexil/result.h>

#include <cstdint>
#include <memory>

namespace vexil::glowsmith {

// The rows' pixels: 0x00RRGGBB written as opaque RGB, or 0xAARRGGBB written as RGBA.
enum class PngPixels { opaque, withAlpha };

class PngRowWriter {
public:
    // Writes into `sink`. Throws std::bad_alloc when the encoder finds no memory, here or later.
    explicit PngRowWriter(files::ContentSink& sink);
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // The header, then `height` rows of `width` pixels through writeRows, then finish. A failure
    // is the sink's reason when a write failed, else the encoder's; nothing more is written.
    [[nodiscard]] Result<void> begin(int width, int height, PngPixels pixels);
    [[nodiscard]] Result<void> writeRows(const std::uint32_t* rows, int count);
    [[nodiscard]] Result<void> finish();

    // The encoder's side, which libpng's callbacks reach too.
    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace vexil::glowsmith
