#pragma once

// The outcome of an operation of the platform layers that can fail: the value, or why not. The
// error is the reason for a person unless the operation names a record of its own (a store
// failure that a program words and tells apart). A failed result holds a default value, never a
// partly built one.

#include <string>
#include <type_traits>
#include <utility>

namespace vexil {

// A failure on its way out of a function: it becomes a failed Result of any value type with the
// same error type (see VEXIL_TRY).
template <typename E>
struct [[nodiscard]] Failure {
    E error;
};

template <typename T, typename E = std::string>
struct [[nodiscard]] Result {
    bool ok = false;
    T value{};
    E error{};  // why, when !ok

    Result() = default;
    Result(Failure<E> failed) : error(std::move(failed.error)) {}
    // The result of a value that converts to T, as a pointer to a derived object does to a
    // pointer to its base.
    template <typename U>
    requires(!std::is_same_v<U, T> && std::is_convertible_v<U&&, T>) Result(Result<U, E>&& other)
        : ok(other.ok), value(std::move(other.value)), error(std::move(other.error))
    {
    }

    static Result success(T value) { return Result(true, std::move(value)); }
    static Result failure(E error) { return Failure<E>{std::move(error)}; }

private:
    Result(bool succeeded, T made) : ok(succeeded), value(std::move(made)) {}
};

// An operation that fails or not, and yields nothing else.
template <typename E>
struct [[nodiscard]] Result<void, E> {
    bool ok = false;
    E error{};

    Result() = default;
    Result(Failure<E> failed) : error(std::move(failed.error)) {}

    static Result success()
    {
        Result done;
        done.ok = true;
        return done;
    }
    static Result failure(E error) { return Failure<E>{std::move(error)}; }
};

}  // namespace vexil

#define VEXIL_RESULT_CONCAT_(a, b) a##b
#define VEXIL_RESULT_NAME_(line) VEXIL_RESULT_CONCAT_(vexilTried, line)

// Returns the failure of `expression` (a Result) from the enclosing function, which returns a
// Result of any value type with the same error type; goes on when it succeeded.
#define VEXIL_TRY(expression)                                                                 \
    do {                                                                                      \
        if (auto vexilTried = (expression); !vexilTried.ok)                                   \
            return ::vexil::Failure<decltype(vexilTried.error)>{std::move(vexilTried.error)}; \
    } while (false)

// As VEXIL_TRY, and on success moves the value into `target`: a variable, or the declaration of
// one ("const Hive hive"). It declares a name of its own, so it stands in a block, never as the
// body of an if or a loop without braces.
#define VEXIL_TRY_ASSIGN(target, expression)                                   \
    auto VEXIL_RESULT_NAME_(__LINE__) = (expression);                          \
    if (!VEXIL_RESULT_NAME_(__LINE__).ok)                                      \
        return ::vexil::Failure<decltype(VEXIL_RESULT_NAME_(__LINE__).error)>{ \
            std::move(VEXIL_RESULT_NAME_(__LINE__).error)};                    \
    target = std::move(VEXIL_RESULT_NAME_(__LINE__).value)
