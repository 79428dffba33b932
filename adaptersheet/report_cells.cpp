#include "report_cells.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace vexil::adaptersheet {
namespace {

std::string cell(std::string_view content)
{
    std::string result;
    result.reserve(content.size() + 9);
    result.append("<td>").append(content).append("</td>");
    return result;
}

std::string joined(std::initializer_list<unsigned long long> numbers, char separator)
{
    std::string result;
    for (unsigned long long n : numbers) {
        if (!result.empty())
            result += separator;
        result += std::to_string(n);
    }
    return result;
}

}  // namespace

std::string textCell(const char (&field)[MAX_DEVICE_IDENTIFIER_STRING])
{
    // The field holds at most 511 characters before its terminator; a record without one
    // still ends there.
    return cell(std::string_view(field, strnlen(field, MAX_DEVICE_IDENTIFIER_STRING - 1)));
}

std::string countCell(DWORD value)
{
    return cell(std::to_string(value));
}

std::string realCell(float value)
{
    // Fixed point with two decimals: even 3.4e38 comes out in full digits, never with an exponent.
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return cell(std::string_view(text, length > 0 ? static_cast<std::size_t>(length) : 0));
}

std::string driverVersionCell(const LARGE_INTEGER& version)
{
    const DWORD high = static_cast<DWORD>(version.HighPart);
    const DWORD low = version.LowPart;
    return cell(joined({high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF}, '.'));
}

std::string identifierCell(const GUID& guid)
{
    // The eight Data4 bytes, first byte most significant, as one unsigned 64-bit number.
    unsigned long long data4 = 0;
    for (std::uint8_t byte : guid.Data4)
        data4 = data4 << 8 | byte;
    return cell("{" + joined({guid.Data1, guid.Data2, guid.Data3, data4}, '-') + "}");
}

std::string whqlCell(DWORD level)
{
    if (level == 0)
        return cell("Not certified");
    if (level == 1)
        return cell("Certified (No date)");
    // A date: day in the low byte, month in the next, year in the high 16 bits.
    return cell(joined({level & 0xFF, (level >> 8) & 0xFF, level >> 16}, '.'));
}

std::string deviceTypeCell(D3DDEVTYPE type)
{
    switch (type) {
    case D3DDEVTYPE_HAL:
        return cell("D3DDEVTYPE_HAL");
    case D3DDEVTYPE_REF:
        return cell("D3DDEVTYPE_REF");
    case D3DDEVTYPE_SW:
        return cell("D3DDEVTYPE_SW");
    }
    // A value outside the enumeration, as a driver might hand back.
    return cell(std::to_string(static_cast<std::uint32_t>(type)));
}

std::string shaderVersionCell(DWORD version)
{
    // The upper half marks the shader type and is not part of the version.
    return cell(joined({(version >> 8) & 0xFF, version & 0xFF}, '.'));
}

std::string flagCell(DWORD word, DWORD flag)
{
    return cell((word & flag) == flag ? "Yes" : "No");
}

}  // namespace vexil::adaptersheet
