#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vexil::testing {

// A fresh folder of its own under the system's temporary folder, removed with everything in it.
// Each one has a unique name, so test processes that CTest runs side by side never share files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes `content` to `file`, making its folders first.
void writeFile(const std::filesystem::path& file, std::string_view content);
// The whole content of `file`; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

}  // namespace vexil::testing
