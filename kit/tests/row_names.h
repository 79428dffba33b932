#pragma once

// Parameter rows with a `name` print as that name, in test names and in failure messages, so
// that both read well and stay the same from run to run. A test file brings the printer in with
// `using kittest::PrintTo;` in the namespace of its rows.

#include <concepts>
#include <ostream>
#include <string>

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

// The name generator for INSTANTIATE_TEST_SUITE_P: the row's name.
struct RowName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return info.param.name;
    }
};

}  // namespace kittest
