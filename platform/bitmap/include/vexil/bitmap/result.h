#pragma once

// The outcome of an operation of the bitmap layer that can fail: the value, or the reason for a
// person. A failed result holds a default value, never a partly built one.

#include <string>
#include <utility>

namespace vexil::bitmap {

template <typename T>
struct [[nodiscard]] Result {
    bool ok = false;
    T value{};
    std::string error;  // the reason, for a person, when !ok

    static Result success(T value) { return Result{true, std::move(value), {}}; }
    static Result failure(std::string reason) { return Result{false, T{}, std::move(reason)}; }
};

// An operation that fails or not, and yields nothing else.
template <>
struct [[nodiscard]] Result<void> {
    bool ok = false;
    std::string error;

    static Result success() { return Result{true, {}}; }
    static Result failure(std::string reason) { return Result{false, std::move(reason)}; }
};

}  // namespace vexil::bitmap
