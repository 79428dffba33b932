#pragma once

// Parameter rows with a `name` print as that name, so that the names CTest gives parameterised
// tests (which carry the printed parameter) and failure messages read well and stay the same from
// run to run. A test file brings the printer in with `using kittest::PrintTo;` in the namespace of
// its rows; vexil::testing::RowName names the rows.

#include <concepts>
#include <ostream>

namespace kittest {

template <class Row>
concept NamedRow = requires(const Row& row) {
    { row.name } -> std::convertible_to<const char*>;
};

template <NamedRow Row>
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

}  // namespace kittest
