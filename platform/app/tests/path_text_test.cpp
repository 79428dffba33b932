#include <vexil/app/command_line.h>
#include <vexil/app/path_text.h>

#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace vexil::app {
namespace {

// Every name comes back byte for byte; valid UTF-8 reads as the characters it spells.
TEST(PathText, KeepsEveryByteOfANameAndReadsUtf8AsText)
{
    const struct {
        std::string bytes;
        QString text;  // what a valid name reads as; empty: not UTF-8
    } cases[] = {
        {"plain.bmp", u"plain.bmp"_qs},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\x9f.png", u"café € 🌟.png"_qs},
        {"\xe9t\xe9.png", {}},                   // Latin-1
        {"\xc3", {}},                            // cut short
        {"\xc0\xaf \xe0\x80\xaf", {}},           // overlong forms
        {"\xed\xa0\x80\xed\xb2\x80", {}},        // surrogates in UTF-8
        {"\xf4\x90\x80\x80 \xff\xfe \x80", {}},  // beyond U+10FFFF, bytes no sequence starts with
        {"\xf0\x90\x82\x80\x80", {}},            // U+10080, whose low half looks like an escape, then one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString text = decodePath(c.bytes);
        EXPECT_EQ(encodePath(text), c.bytes);
        if (!c.text.isEmpty())
            EXPECT_EQ(text, c.text);
        else
            EXPECT_NE(QFile::encodeName(text).toStdString(), c.bytes) << "Qt alone would lose it";
    }
}

TEST(PathText, TheCommandLineGivesAPathValueWithItsBytes)
{
    CommandLine commandLine("Tool", "A tool.");
    commandLine.addOption({"output", "Where.", "FILE"});
    const char* const argv[] = {"Tool", "--output", "dir/\xe9t\xe9.png"};
    ASSERT_EQ(commandLine.parse(3, argv), std::nullopt);
    EXPECT_EQ(commandLine.pathValue("output"), "dir/\xe9t\xe9.png");
}

}  // namespace
}  // namespace vexil::app
