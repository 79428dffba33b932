// The JSON writer that both programs use: text from a driver is written as valid JSON and UTF-8
// whatever bytes it holds, and numbers read back as the same value.

#include "json_value.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>
#include <string>

namespace vexil::adaptersheet {
namespace {

TEST(JsonValueTest, TextIsEscapedAndBytesThatAreNoUtf8BecomeReplacementCharacters)
{
    const struct {
        std::string text;
        const char* written;
    } cases[] = {
        {"GeForce \"Ti\" 4200 \\ 100%", R"("GeForce \"Ti\" 4200 \\ 100%")"},
        {"tab\tnew line\ncarriage\rbell\x07", R"("tab\tnew line\ncarriage\rbell\u0007")"},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", "\"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE\""},
        // Latin-1 from an old driver, a cut sequence, an overlong slash, a surrogate.
        {"Caf\xE9", "\"Caf\xEF\xBF\xBD\""},
        {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string json = JsonValue(JsonValue::Object{{"text", c.text}}).toJson();
        EXPECT_EQ(json, std::string("{\n    \"text\": ") + c.written + "\n}\n");
        QJsonParseError error;
        QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    }
}

TEST(JsonValueTest, NumbersAreTheShortestTextOfTheirValueAndNotFiniteOnesAreNull)
{
    const struct {
        double value;
        const char* written;
    } cases[] = {
        {4294967295.0, "4294967295"},
        {-32768.0, "-32768"},
        {0.0, "0"},
        {0.5, "0.5"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {1e10, "10000000000"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(JsonValue(c.value).toJson(), std::string(c.written) + "\n");
    }
}

TEST(JsonValueTest, ObjectsListTheirKeysInOrderAndNestWithFourSpaces)
{
    const JsonValue value =
        JsonValue::Object{{"b", JsonValue::Array{true, false}}, {"a", JsonValue::Object{}}, {"c", JsonValue::Array{}}};
    EXPECT_EQ(value.toJson(),
              "{\n    \"a\": {},\n    \"b\": [\n        true,\n        false\n    ],\n    \"c\": []\n}\n");
}

}  // namespace
}  // namespace vexil::adaptersheet
