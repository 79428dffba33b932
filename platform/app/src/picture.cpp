#include <vexil/app/picture.h>

#include <vexil/bitmap/picture.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vexil::app {

namespace {

[[noreturn]] void fail(const std::string& name, const std::string& reason)
{
    throw PictureError("Cannot load the picture \"" + name + "\": " + reason);
}

}  // namespace

void TPicture::LoadFromFile(const std::string& fileName)
{
    std::error_code error;
    if (std::filesystem::is_directory(fileName, error))
        fail(fileName, "it is a folder, not a file");
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        fail(fileName, std::strerror(errno));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        fail(fileName, "the file could not be read");
    LoadFromBytes(bytes, fileName);
}

void TPicture::LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& name)
{
    const bitmap::DecodeResult decoded = bitmap::decodePicture(bytes);
    if (!decoded.ok)
        fail(name, decoded.error.empty() ? "it is not a picture" : decoded.error);
    auto graphic = std::make_shared<Graphic>();
    graphic->width = decoded.value.width;
    graphic->height = decoded.value.height;
    graphic->file.assign(bytes.begin(), bytes.end());
    graphic_ = std::move(graphic);
}

std::span<const std::uint8_t> TPicture::FileImage() const
{
    if (!graphic_)
        return {};
    return graphic_->file;
}

}  // namespace vexil::app
