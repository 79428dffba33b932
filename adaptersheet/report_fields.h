#pragma once

// The rows of an adapter's two tables, named and rendered once, for the HTML report and the JSON
// document alike.

#include <vexil/d3d/caps.h>

#include <string>
#include <string_view>
#include <vector>

namespace vexil::adaptersheet {

// What Direct3D says of one adapter.
struct AdapterRecord {
    D3DADAPTER_IDENTIFIER8 identifier{};
    D3DCAPS8 caps{};
};

enum class FieldKind {
    text,   // the cell's text is the value
    count,  // a whole number
    real,   // a floating-point number, shown with two decimals
};

struct ReportField {
    const char* name;
    std::string cell;  // "<td>...</td>"
    FieldKind kind;
    double number = 0;  // the value of a count or real
};

// The text between "<td>" and "</td>".
std::string_view cellText(std::string_view cell);

std::vector<ReportField> identityFields(const D3DADAPTER_IDENTIFIER8& identifier);
// The value rows above the flag sections.
std::vector<ReportField> capabilityFields(const D3DCAPS8& caps);

}  // namespace vexil::adaptersheet
