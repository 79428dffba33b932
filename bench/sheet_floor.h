#pragma once

// The big sheet that the load benchmarks open, and the floors they are held to: an 8192 x 8192
// 24-bit BMP, written once per run into the temporary folder, and one read() of it with one pass
// turning its BGR bytes into 32-bit texels. The plain floor makes that pass one pixel at a time on
// one thread; the stronger one ("simd_floor") in SSSE3 shuffles, in as many bands on as many
// threads as our decoder uses for the sheet.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace vexil::bench {

inline constexpr int sheetSide = 8192;

// The sheet file, written at the first call and removed at exit. Tiles of varied colours with
// texels of the key colour (magenta) in each. Its second variant has other colours in the same
// places, for a load that must change what the window shows.
const std::filesystem::path& bigSheet(int variant = 0);
// Drops the file's pages from the page cache, so that the next read comes from the disk.
void dropBigSheetFromCache();
// The colour a 32-bit texel of the sheet has at (x, y), counted from the top-left.
std::uint32_t bigSheetTexel(int x, int y, int variant = 0);

// The sheet's pixels per second, as the "Mpix/s" counter the reporter compares.
void setSheetPixels(benchmark::State& state);

// How the floor's pass turns the bytes into texels.
enum class FloorPass { scalar, vectorBands };

// The floor, warm: the file in the page cache, read again and again into the same buffers.
void sheetFloorWarm(benchmark::State& state, FloorPass pass = FloorPass::scalar);

enum class FileCache { dropped, kept };
// The floor, cold: into buffers new to the process each time, taken in huge pages as ours takes
// them (with 4 KiB pages, faulting them in costs more than the rest), from a file that is either
// read from the disk or still in the page cache.
void sheetFloorCold(benchmark::State& state, FileCache cache, FloorPass pass = FloorPass::scalar);

// Registers both floors ("floor" and "simd_floor") of a cold and a warm case, repeated more, as
// the widely spread cases they stand beside.
void registerSheetFloors(const std::string& coldCase, FileCache cache, const std::string& warmCase);

}  // namespace vexil::bench
