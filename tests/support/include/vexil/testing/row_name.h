#pragma once

// Readable, stable names for the rows of parameterised tests: GoogleTest otherwise names a row by
// its index, or prints a struct's raw bytes into the test's name, which differ from run to run.

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>

#include <string>
#include <string_view>
#include <type_traits>

namespace vexil::testing {

// Letters, digits and underscores only, as GoogleTest requires; anything else becomes '_'.
std::string sanitizeRowName(std::string_view text);

// Names a row by its `name` member (or by the value itself when it is a string or a number):
//     INSTANTIATE_TEST_SUITE_P(Rows, Suite, ::testing::ValuesIn(rows), vexil::testing::RowName());
struct RowName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const
    {
        const auto& p = info.param;
        if constexpr (requires { std::string_view(p.name); })
            return sanitizeRowName(std::string_view(p.name));
        else if constexpr (std::is_convertible_v<const T&, std::string_view>)
            return sanitizeRowName(std::string_view(p));
        else if constexpr (std::is_arithmetic_v<T>)
            return sanitizeRowName(std::to_string(p));
        else
            static_assert(sizeof(T) == 0, "give the row a `name` member");
    }
};

// Rows with a `name` print as that name in failure messages. A test file brings the printer in
// with `using vexil::testing::PrintTo;` in the namespace of its rows.
template <class Row>
// clang-format off
concept NamedRow = requires(const Row& row) {
    { row.name } -> std::convertible_to<const char*>;
};
// clang-format on

template <NamedRow Row>
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

}  // namespace vexil::testing
