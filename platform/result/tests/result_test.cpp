/*
 * Checks how results carry a value or an error out of nested calls, using small helpers that fail
 * on chosen input. A text error from parseDigit travels through sumOfDigits and checkDigits, while
 * a Refusal from make travels through keep. The last test converts a result holding a derived
 * object into one holding its base.
 */
#include <vexil/result.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexil {
namespace {

Result<int> parseDigit(char c)
{
    if (c < '0' || c > '9')
        return Result<int>::failure(std::string("'") + c + "' is no digit");
    return Result<int>::success(c - '0');
}

// Sums the digits, stopping at the first character that is none.
Result<int> sumOfDigits(const std::string& text, std::vector<int>& seen)
{
    int sum = 0;
    for (char c : text) {
        // On a failure the macro returns from sumOfDigits at once, so the two lines below are
        // skipped: "12x4" leaves 1 and 2 in seen, and the partial sum 3 is dropped.
        VEXIL_TRY_ASSIGN(const int digit, parseDigit(c));
        seen.push_back(digit);
        sum += digit;
    }
    return Result<int>::success(sum);
}

Result<void> checkDigits(const std::string& text)
{
    std::vector<int> seen;
    // The error crosses from a Result<int> into a Result<void>; the sum itself is discarded.
    VEXIL_TRY(sumOfDigits(text, seen));
    return Result<void>::success();
}

TEST(Result, AFailurePassesOutUnchangedAndStopsTheFunction)
{
    std::vector<int> seen;
    const Result<int> failed = sumOfDigits("12x4", seen);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "'x' is no digit");
    EXPECT_EQ(failed.value, 0) << "a failed result holds a default value";
    EXPECT_EQ(seen, (std::vector<int>{1, 2})) << "nothing after the failure ran";

    seen.clear();
    const Result<int> summed = sumOfDigits("124", seen);
    ASSERT_TRUE(summed.ok) << summed.error;
    EXPECT_EQ(summed.value, 7);
    EXPECT_TRUE(summed.error.empty());

    EXPECT_TRUE(checkDigits("90").ok);
    const Result<void> refused = checkDigits("9?");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "'?' is no digit");
}

// An error of the operation's own kind, which the caller tells apart by its fields.
struct Refusal {
    int code = 0;
    std::string why;
};

Result<std::unique_ptr<int>, Refusal> make(int n)
{
    // The code is the negated input, so -3 gives code 3.
    if (n < 0)
        return Failure<Refusal>{{-n, "negative"}};
    return Result<std::unique_ptr<int>, Refusal>::success(std::make_unique<int>(n));
}

Result<void, Refusal> keep(int n, std::unique_ptr<int>& into)
{
    // Assigns to the caller's existing pointer instead of declaring a variable. A failure returns
    // before the assignment, so the caller keeps what it had.
    VEXIL_TRY_ASSIGN(into, make(n));
    return Result<void, Refusal>::success();
}

TEST(Result, ATypedErrorKeepsItsFieldsAndMoveOnlyValuesMove)
{
    std::unique_ptr<int> kept;
    ASSERT_TRUE(keep(5, kept).ok);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, 5);

    const Result<void, Refusal> refused = keep(-3, kept);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.code, 3);
    EXPECT_EQ(refused.error.why, "negative");
    EXPECT_EQ(*kept, 5) << "a failure leaves the target as it was";
}

struct Shape {
    // Needed because a Square is destroyed here through a unique_ptr to Shape.
    virtual ~Shape() = default;
    virtual int corners() const = 0;
};
struct Square : Shape {
    int corners() const override { return 4; }
};

Result<std::unique_ptr<Square>> square(bool made)
{
    if (!made)
        return Result<std::unique_ptr<Square>>::failure("no square today");
    return Result<std::unique_ptr<Square>>::success(std::make_unique<Square>());
}

TEST(Result, AResultOfADerivedObjectPassesAsOneOfItsBase)
{
    const Result<std::unique_ptr<Shape>> shape = square(true);
    ASSERT_TRUE(shape.ok);
    EXPECT_EQ(shape.value->corners(), 4);

    const Result<std::unique_ptr<Shape>> none = square(false);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, "no square today");
    EXPECT_FALSE(none.value);
}

}  // namespace
}  // namespace vexil
