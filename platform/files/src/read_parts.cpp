#include "read_parts.h"

#include <vexil/threads/run_parts.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace vexil::files::detail {

namespace {

// Reads into `into` from `offset` on, starting `part.got` bytes in.
void readPart(int fd, std::span<std::uint8_t> into, off_t offset, PartsRead& part)
{
    while (part.got < into.size()) {
        const ssize_t n = ::pread(fd, into.data() + part.got, into.size() - part.got, offset + off_t(part.got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            part.error = errno;
            return;
        }
        if (n == 0) {
            part.ended = true;  // the file shrank while read: what is there is the file
            return;
        }
        part.got += static_cast<std::size_t>(n);
    }
}

// Whether the page cache holds every page of the range. Parts read side by side from the disk
// would defeat its read-ahead, so a range the cache does not hold (or where the system does not
// tell: a file the user may not write to) is read in order. Mapping the file touches none of it.
bool inPageCache(int fd, off_t offset, std::size_t length)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (length == 0 || page == 0 || offset < 0)
        return false;
    const std::size_t lead = std::size_t(offset) % page;
    const std::size_t mapped = lead + length;
    void* map = ::mmap(nullptr, mapped, PROT_READ, MAP_SHARED, fd, offset - off_t(lead));
    if (map == MAP_FAILED)
        return false;
    std::vector<unsigned char> resident((mapped + page - 1) / page);
    const bool known = ::mincore(map, mapped, resident.data()) == 0;
    ::munmap(map, mapped);
    return known && std::all_of(resident.begin(), resident.end(), [](unsigned char in) { return (in & 1) != 0; });
}

}  // namespace

PartsRead readInParts(int fd, std::span<std::uint8_t> into, off_t offset, int parts)
{
    // No part without a byte to read (one for an empty span).
    parts = int(std::min<std::size_t>(std::size_t(std::max(parts, 1)), std::max<std::size_t>(into.size(), 1)));
    if (parts > 1 && !inPageCache(fd, offset, into.size()))
        parts = 1;
    const auto start = [&](int part) { return into.size() * std::size_t(part) / std::size_t(parts); };
    std::vector<PartsRead> found(static_cast<std::size_t>(parts));
    const auto work = [&](int part) {
        readPart(fd, into.subspan(start(part), start(part + 1) - start(part)), offset + off_t(start(part)),
                 found[std::size_t(part)]);
    };
    threads::runParts(parts, work);

    PartsRead all;
    for (int part = 0; part < parts; ++part) {
        const PartsRead& one = found[std::size_t(part)];
        all.got += one.got;
        if (one.got < start(part + 1) - start(part)) {
            all.error = one.error;
            all.ended = one.ended;
            break;
        }
    }
    return all;
}

}  // namespace vexil::files::detail
