/*
 * Encodes a picture as an 8-bit PNG with libpng, one band of rows at a time, and hands the bytes
 * to a ContentSink as libpng produces them. One State serves as libpng's error, memory and output
 * pointer, so the callbacks record a failure where begin, writeRows and finish can read it. Those
 * three run their libpng calls through guarded and turn the ending into a Result with outcome.
 * begin must come first, because it sets the width and the pixel format by which the rows are
 * read.
 */
#include "png_rows.h"

#include <png.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace vexil::glowsmith {

// libpng reports its errors by a long jump back to the call that set it up: every call into it
// goes through `guarded`, whose frame holds nothing that must be destroyed.
struct PngRowWriter::State {
    files::ContentSink* sink = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string error;  // the encoder's message, or the sink's reason
    bool outOfMemory = false;
    bool failed = false;
    int width = 0;
    std::vector<png_bytep> rowPointers;
};

namespace {

using State = PngRowWriter::State;

State& stateOf(png_structp png)
{
    return *static_cast<State*>(png_get_error_ptr(png));
}

[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    State& state = stateOf(png);
    // When onWrite raised the error, the sink's reason is already stored and stays; libpng's
    // message fills in only an empty one.
    if (state.error.empty())
        state.error = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

png_voidp allocate(png_structp png, png_alloc_size_t size)
{
    void* memory = std::malloc(size);
    // The flag makes outcome throw std::bad_alloc where it would otherwise return libpng's
    // message.
    if (!memory)
        stateOf(png).outOfMemory = true;
    return memory;
}

void release(png_structp, png_voidp memory)
{
    std::free(memory);
}

void onWrite(png_structp png, png_bytep data, png_size_t length)
{
    State& state = *static_cast<State*>(png_get_io_ptr(png));
    const Result<void> written = state.sink->write({reinterpret_cast<const char*>(data), length});
    if (!written.ok) {
        state.error = written.error;
        png_error(png, "the file could not be written");
    }
}

void onFlush(png_structp) {}

template <typename Calls>
bool guarded(State& state, Calls&& calls)
{
    // setjmp returns 0 when it is set and nonzero when onError jumps back. It is set anew for each
    // batch of calls, because jumping into a frame that has returned is undefined.
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    calls();
    return true;
}

// After a failed call: out of memory is thrown; any other failure is the result's reason.
Result<void> outcome(State& state, bool done)
{
    if (done)
        return Result<void>::success();
    state.failed = true;
    if (state.outOfMemory)
        throw std::bad_alloc();
    return Result<void>::failure(state.error);
}

}  // namespace

PngRowWriter::PngRowWriter(files::ContentSink& sink) : state_(std::make_unique<State>())
{
    state_->sink = &sink;
    state_->png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, state_.get(), onError, onWarning, state_.get(),
                                            allocate, release);
    if (state_->png)
        state_->info = png_create_info_struct(state_->png);
    if (!state_->png || !state_->info) {
        // The destructor does not run when the constructor throws, so the structs are released
        // here; libpng accepts a null one.
        png_destroy_write_struct(&state_->png, &state_->info);
        throw std::bad_alloc();
    }
    png_set_write_fn(state_->png, state_.get(), onWrite, onFlush);
}

PngRowWriter::~PngRowWriter()
{
    png_destroy_write_struct(&state_->png, &state_->info);
}

Result<void> PngRowWriter::begin(int width, int height, PngPixels pixels)
{
    State& state = *state_;
    state.width = width;
    const bool done = guarded(state, [&] {
        const int colorType = pixels == PngPixels::opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
        png_set_IHDR(state.png, state.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(state.png, state.info);
        // Our pixels lie in memory blue, green, red, then the fourth byte: alpha, or a filler
        // that an opaque picture leaves out.
        png_set_bgr(state.png);
        // An opaque pixel takes four bytes in memory but three in the file. This follows
        // png_write_info, which gives libpng the colour type that png_set_filler consults.
        if (pixels == PngPixels::opaque)
            png_set_filler(state.png, 0, PNG_FILLER_AFTER);
    });
    return outcome(state, done);
}

Result<void> PngRowWriter::writeRows(const std::uint32_t* rows, int count)
{
    State& state = *state_;
    if (state.failed)
        return Result<void>::failure(state.error);
    // The vector lives in State, so an error jump skips no destructor of it, and the capacity of
    // one band serves the next.
    state.rowPointers.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::uint32_t* row = rows + static_cast<std::size_t>(i) * static_cast<std::size_t>(state.width);
        // With a width of 256, row 2 starts 512 pixels in. The const_cast only meets libpng's
        // signature: libpng copies a row before transforming it.
        state.rowPointers[static_cast<std::size_t>(i)] = reinterpret_cast<png_bytep>(const_cast<std::uint32_t*>(row));
    }
    const bool done =
        guarded(state, [&] { png_write_rows(state.png, state.rowPointers.data(), static_cast<png_uint_32>(count)); });
    return outcome(state, done);
}

Result<void> PngRowWriter::finish()
{
    State& state = *state_;
    if (state.failed)
        return Result<void>::failure(state.error);
    const bool done = guarded(state, [&] { png_write_end(state.png, state.info); });
    return outcome(state, done);
}

}  // namespace vexil::glowsmith
