#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <sys/types.h>

namespace vexil::files::detail {

// What a read of one span found: the bytes read in one run from its start, and why it stopped
// short, if it did (the system's error, or the end of the file).
struct PartsRead {
    std::size_t got = 0;
    int error = 0;
    bool ended = false;
};

// Reads `into` from `offset` of `fd` on, in `parts` equal parts, each on a thread of its own (the
// first on the calling thread, and any that no thread is had for after it), where the page cache
// holds all of it; else in order on the calling thread. The bytes after a part that came short
// (the file ended there, or an error) are not counted, even where a later part read them: the
// file is what was there from the start without a gap.
PartsRead readInParts(int fd, std::span<std::uint8_t> into, off_t offset, int parts);

}  // namespace vexil::files::detail
