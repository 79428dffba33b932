/*
 * Checks what Hive makes of registry text: parsed, looked up, changed and written back by
 * serialize(). Untouched text must return byte for byte, so the tests compare whole serialized
 * files, and a change may show only in the lines it concerns. Text the test knows to be good goes
 * through parsed(), which reports a failed parse, while the rejection tests call Hive::parse
 * themselves and compare file, line and problem. Changes pass the fixed time kNow, so that the
 * rewritten key headers can be foretold as kNowHeader. The tests on files from the Wine data
 * folder skip themselves when user.reg is not there.
 */
#include <vexil/registry/hive.h>

#include <vexil/testing/temp_dir.h>

#include "hive_data.h"
#include "unicode.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vexil::registry;
using vexil::testing::readFile;
namespace fs = std::filesystem;

namespace {

// VEXIL_TESTDATA_DIR has to be defined by the build as a string literal, or this does not compile.
const fs::path wineData = fs::path(VEXIL_TESTDATA_DIR) / "wine";

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: in a
// helper it would leave the helper and the test would run on. The caller's semicolon ends the
// statement. Only user.reg is looked for, as a sign that the whole set is present.
#define REQUIRE_WINE_FILES()                \
    if (!fs::exists(wineData / "user.reg")) \
    GTEST_SKIP() << "Registry files written by Wine are not available at " << wineData

// The text of a value as UTF-8, whatever type the value has. A missing value gives "<missing>", so
// that a failed expectation can tell it from an empty string.
std::string readString(const Hive& hive, std::u16string_view key, std::u16string_view name)
{
    const HiveValue* value = hive.findValue(key, name);
    if (!value)
        return "<missing>";
    std::u16string text;
    // Two bytes make one UTF-16 unit, the low one first: fc 00 becomes 0x00fc. Testing i + 1
    // leaves out a final odd byte and copes with empty data, where size() - 1 would wrap round.
    for (size_t i = 0; i + 1 < value->data.size(); i += 2)
        text.push_back(static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8)));
    // Just one zero, the terminator, is dropped. Zeros inside the text stay, which the "ctl" value
    // in ReadsWhatWineWrote needs.
    if (!text.empty() && text.back() == 0)
        text.pop_back();
    return toUtf8(text);
}

// A text the test knows to be a good registry file.
Hive parsed(std::string_view text, std::string fileName)
{
    vexil::Result<Hive, HiveParseFailure> hive = Hive::parse(text, std::move(fileName));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
    // returns a Hive cannot do. After a failed parse the test is marked as failed but runs on with
    // whatever hive.value holds.
    EXPECT_TRUE(hive.ok) << hive.error.message();
    return std::move(hive.value);
}

// 2024-06-01 12:00:00 UTC
constexpr FileTime kNow = 116444736000000000ULL + 1717243200ULL * 10000000ULL;
// What follows a key's path in its header once the key was changed at kNow: the closing bracket,
// the time in seconds, then the same time as a FileTime in hex. It starts with the bracket so that
// a test can append it straight to the path.
const std::string kNowHeader = "] 1717243200\n#time=1dab41b3a88a000\n";

TEST(HiveRoundTrip, FilesWineWroteComeBackByteForByte)
{
    REQUIRE_WINE_FILES();
    for (const char* name : {"system.reg", "user.reg", "userdef.reg"}) {
        std::string text = readFile(wineData / name);
        Hive hive = parsed(text, name);
        EXPECT_TRUE(hive.is64Bit()) << name;
        EXPECT_FALSE(hive.modified());
        // Compared inside EXPECT_TRUE so that a failure prints the file's name and not two whole
        // registry files.
        EXPECT_TRUE(hive.serialize() == text) << name << " changed on the way through";
    }
}

TEST(HiveRoundTrip, ReadsWhatWineWrote)
{
    REQUIRE_WINE_FILES();
    Hive user = parsed(readFile(wineData / "user.reg"), "user.reg");
    // Written in other letter cases than the paths around it, so each lookup through it also shows
    // that case does not matter.
    const std::u16string known = u"software\\BORLAND\\Delphi\\7.0\\Known Packages";
    EXPECT_TRUE(user.keyExists(u"Software\\Borland\\Delphi\\7.0")) << "a key that only has subkeys";
    EXPECT_TRUE(user.keyExists(u"Software\\Sample\\EmptyLeaf"));
    EXPECT_FALSE(user.keyExists(u"Software\\Borland\\Delphi\\6.0"));
    ASSERT_EQ(user.values(known).size(), 3u);
    EXPECT_EQ(readString(user, known, u"c:\\komponenten\\j\u00d6rg\\mycomps70.bpl"), "J\u00f6rgs \"Komponenten\" 1.0");

    const std::u16string esc = u"Software\\Sample\\Esc";
    // The empty name is the key's default value, which the file format writes as a bare @. A value
    // really named "@" is a different one, and the next line shows that the two are kept apart.
    EXPECT_EQ(readString(user, esc, u""), "default value");
    EXPECT_EQ(readString(user, esc, u"@"), "at-named value");
    EXPECT_EQ(readString(user, esc, u"Back\\Slash"), "C:\\Path\\With\\Trailing\\");
    // The last character lies beyond 16 bits and is held as two UTF-16 units, so it comes out
    // right only if toUtf8 joins them.
    EXPECT_EQ(readString(user, esc, u"Umlaut \u00e4"), "Gr\u00fc\u00dfe \u00e4\u00f6\u00fc \u20ac \U0001F600");
    // The umlaut is followed by b and 1, which are hex digits, and by g, which is not. A reader
    // that took in too many digits after an escape would swallow the b or the 1.
    EXPECT_EQ(readString(user, esc, u"hexfollow"), "\u00e4bc \u00e41 \u00e4g");
    EXPECT_EQ(readString(user, esc, u"Percent %PATH%"), "%USERPROFILE%\\foo");
    // The type has to survive along with the text: the percent signs above are returned
    // unexpanded, and this marks them as expandable.
    EXPECT_EQ(user.findValue(esc, u"Percent %path%")->type, regExpandSz);
    // clang-format off
    EXPECT_EQ(readString(user, u"Software\\Sample\\Ctl", u"ctl"), "a\tb\nc\rd\x1b" "e\x01" "f\ag" + std::string(1, '\0') + "h\x02" "7");
    // clang-format on
    const HiveValue* bin = user.findValue(esc, u"Bin");
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->type, regBinary);
    ASSERT_EQ(bin->data.size(), 60u) << "hex data continued over three lines";
    // 0x3b is 59, the byte's own index: the end of the last continuation line landed at the end of
    // the data.
    EXPECT_EQ(bin->data[59], 0x3b);
    EXPECT_EQ(user.findValue(u"Software\\Sample\\Ctl", u"custom")->type, 0x1234u);
    // A dword is kept as four bytes, lowest first, so 0x12345678 is held as 78 56 34 12.
    EXPECT_EQ(user.findValue(esc, u"Dw")->data, (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12}));
}

// Builds the expected file from the original by text replacement, so every line not named here
// must come back untouched, its order and spelling included.
TEST(HiveRoundTrip, ChangesExactlyTheIntendedLines)
{
    REQUIRE_WINE_FILES();
    const std::string original = readFile(wineData / "user.reg");
    Hive user = parsed(original, "user.reg");
    const std::u16string delphi = u"Software\\Borland\\Delphi\\7.0\\";
    // The names given here differ in case from those in the file. The lines expected below keep
    // the file's spelling: "search path" is still written as "Search Path".
    ASSERT_TRUE(user.deleteValue(delphi + u"Known Packages", u"$(delphi)\\bin\\DCLDB70.BPL", kNow));
    user.setString(delphi + u"Library", u"search path", u"$(DELPHI)\\Lib;C:\\Gr\u00fc\u00dfe\\;Z:\\a\"b;", kNow);
    user.setString(delphi + u"HandAdded", u"NewVal", u"was a dword", kNow);
    EXPECT_TRUE(user.modified());

    std::string expected = original;
    // Replaces the first match only, so each text to find has to be long enough to hit the right
    // place. The ASSERT leaves just the lambda when the text is missing; the test then goes on and
    // fails at the final comparison as well.
    auto replace = [&](const std::string& from, const std::string& to) {
        size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    // A changed key gets both of its times renewed, the seconds in the header and the #time line,
    // for a deletion just as for a write.
    replace("Known Packages] 1797337979\n#time=1dd8c906b60a2d6\n", "Known Packages" + kNowHeader);
    // The match includes the line break, so the deleted value must not leave an empty line behind.
    replace("\"$(DELPHI)\\\\Bin\\\\dcldb70.bpl\"=\"Borland Database Components\"\n", "");
    replace("Library] 1797337981\n#time=1dd8c906c511c2a\n", "Library" + kNowHeader);
    replace("\"Search Path\"=\"$(DELPHI)\\\\Lib;C:\\\\Edited\\\\Gr\\xfc\\x00dfe;Z:\\\\home\\\\user\\\\lib\"",
            "\"Search Path\"=\"$(DELPHI)\\\\Lib;C:\\\\Gr\\xfc\\x00dfe\\\\;Z:\\\\a\\\"b;\"");
    // This key starts at 0 seconds, and its #time is the first term of kNow in hex, the same
    // moment. Such a key takes the new time like any other.
    replace("HandAdded] 0\n#time=19db1ded53e8000\n", "HandAdded" + kNowHeader);
    // Writing a string over a dword changes the type on the same line; the value keeps its place.
    replace("\"NewVal\"=dword:0000002a", "\"NewVal\"=\"was a dword\"");
    EXPECT_EQ(user.serialize(), expected);

    // What Wine would read back is what was written.
    Hive again = parsed(user.serialize(), "user.reg");
    EXPECT_EQ(readString(again, delphi + u"Library", u"Search Path"), "$(DELPHI)\\Lib;C:\\Gr\u00fc\u00dfe\\;Z:\\a\"b;");
}

TEST(HiveText, ReadsRawUtf8AndRawLatin1AndWritesOnlyEscapes)
{
    // clang-format off
    const std::string text =
        "WINE REGISTRY Version 2\n"
        "\n"
        "[Software\\\\Raw] 1\r\n"
        "#time=1\r\n"
        "\"latin1\"=\"Gr\xfc\xdf" "e\"\r\n"
        "\"utf8\"=\"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\"\r\n";
    // clang-format on
    Hive hive = parsed(text, "user.reg");
    // The key's lines end in \r\n and the first two in \n alone; both kinds must be written back
    // as they were read.
    EXPECT_EQ(hive.serialize(), text);
    // The bytes fc df are not valid UTF-8 and are taken as Latin-1, while the next value, in the
    // same file, is read as UTF-8. The encoding is therefore not settled once for the whole file.
    EXPECT_EQ(readString(hive, u"software\\raw", u"latin1"), "Gr\u00fc\u00dfe");
    EXPECT_EQ(readString(hive, u"software\\raw", u"UTF8"), "Gr\u00fc\u00dfe \u20ac");

    // After the change the old value lines keep their raw bytes and their \r\n. The header keeps
    // its \r\n too, but the renewed #time line and the new value end in \n, and the new value is
    // written with escapes.
    hive.setString(u"Software\\Raw", u"written", u"Gr\u00fc\u00dfe", kNow);
    // clang-format off
    EXPECT_EQ(hive.serialize(),
              "WINE REGISTRY Version 2\n"
              "\n"
              "[Software\\\\Raw] 1717243200\r\n"
              "#time=1dab41b3a88a000\n"
              "\"latin1\"=\"Gr\xfc\xdf" "e\"\r\n"
              "\"utf8\"=\"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\"\r\n"
              "\"written\"=\"Gr\\xfc\\x00dfe\"\n");
    // clang-format on
}

TEST(HiveText, EscapesTheWayWineDoes)
{
    // An escape is short unless the next character could be read as part of it. So \xe9 stands
    // before g, but \x00e9 before a, F or 9. Control characters without a letter are octal: a zero
    // is \0 before x but \000 before 7, and 0x1f is \37 before 8, which is no octal digit. The
    // string with zeros is given its length, 7, because a plain literal would end at the first
    // zero.
    struct Case {
        std::u16string text;
        std::string escaped;
    } cases[] = {
        {u"C:\\Program Files\\", "C:\\\\Program Files\\\\"},
        {u"say \"hi\"", "say \\\"hi\\\""},
        {u"\u00e9g \u00e9a \u00e9F \u00e99 \u00e9", "\\xe9g \\x00e9a \\x00e9F \\x00e99 \\xe9"},
        {u"\u20ac\U0001F600", "\\x20ac\\xd83d\\xde00"},
        {u"\a\b\t\n\v\f\r\x1b", "\\a\\b\\t\\n\\v\\f\\r\\e"},
        // clang-format off
        {std::u16string(u"\0x\0" "7\x1f" "8\x01", 7), "\\0x\\0007\\37" "8\\1"},
        // clang-format on
        {u"[k]", "[k]"},
    };
    for (const Case& t : cases) {
        // For a value the quote is what needs a backslash, so "[k]" stays bare; escapeKeyPath
        // below escapes the brackets instead.
        EXPECT_EQ(escapeRegistryString(t.text, '"', '"'), t.escaped);
        // Wine reads each of them back as it was.
        std::string text = "WINE REGISTRY Version 2\n[K]\n\"v\"=\"" + t.escaped + "\"\n";
        // The key line in this text has no time after the bracket, and the parser has to accept
        // that.
        Hive hive = parsed(text, "t.reg");
        std::u16string back;
        const HiveValue* value = hive.findValue(u"K", u"v");
        ASSERT_NE(value, nullptr);
        // The bound i + 3 stops one unit early and so leaves out the terminating zero by its
        // position. Seven characters make 16 bytes, and i runs from 0 to 12. Units are compared
        // directly, without a detour through UTF-8.
        for (size_t i = 0; i + 3 < value->data.size(); i += 2)
            back.push_back(static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8)));
        EXPECT_EQ(back, t.text) << t.escaped;
    }
    // In a path the brackets are escaped and the separator is doubled.
    EXPECT_EQ(escapeKeyPath(u"Key [x]\\Sub"), "Key \\[x\\]\\\\Sub");
}

// Covers where new lines go: a value among others, the first value of a key, a key that had no
// section yet, and the last key of the file, which has no blank line after it.
TEST(HiveText, NewValuesAndKeysTakeWinesOrder)
{
    const std::string text =
        "WINE REGISTRY Version 2\n"
        ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
        "\n"
        "#arch=win32\n"
        "\n"
        "[A\\\\B\\\\C] 5\n"
        "#time=5\n"
        "#class=\"x\"\n"
        "\n"
        "[A\\\\B\\\\C\\\\Known] 5\n"
        "#time=5\n"
        "\"alpha\"=\"1\"\n"
        "\"gamma\"=\"3\"\n"
        "\n"
        "[A\\\\B\\\\Library\\\\Sub] 5\n"
        "#time=5\n"
        "\"x\"=\"1\"\n"
        "\n"
        "[A\\\\D] 5\n"
        "#time=5\n";
    Hive hive = parsed(text, "user.reg");
    EXPECT_FALSE(hive.is64Bit());
    // "Beta" belongs between "alpha" and "gamma". Sorted by plain character codes, the capital B
    // would come before both.
    hive.setString(u"a\\b\\c\\known", u"Beta", u"2", kNow);
    // This key has a #class line and no values, so its first value goes below that line and above
    // the blank line that ends the section.
    hive.setString(u"A\\B\\C", u"first", u"f", kNow);
    // The key exists only because Library\Sub does; it has no section of its own. Writing to it
    // creates one right before the subkey, spelled "Library" as in the subkey's path and not as
    // the caller wrote it.
    ASSERT_TRUE(hive.keyExists(u"a\\b\\LIBRARY"));
    hive.setString(u"a\\b\\LIBRARY", u"Search Path", u"K;J;", kNow);
    hive.setString(u"A\\D", u"last", u"l", kNow);
    // clang-format off
    EXPECT_EQ(hive.serialize(),
              "WINE REGISTRY Version 2\n"
              ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
              "\n"
              "#arch=win32\n"
              "\n"
              "[A\\\\B\\\\C" + kNowHeader +
              "#class=\"x\"\n"
              "\"first\"=\"f\"\n"
              "\n"
              "[A\\\\B\\\\C\\\\Known" + kNowHeader +
              "\"alpha\"=\"1\"\n"
              "\"Beta\"=\"2\"\n"
              "\"gamma\"=\"3\"\n"
              "\n"
              "[A\\\\B\\\\Library" + kNowHeader +
              "\"Search Path\"=\"K;J;\"\n"
              "\n"
              "[A\\\\B\\\\Library\\\\Sub] 5\n"
              "#time=5\n"
              "\"x\"=\"1\"\n"
              "\n"
              "[A\\\\D" + kNowHeader +
              "\"last\"=\"l\"\n");
    // clang-format on
    EXPECT_EQ(hive.values(u"A\\B\\C\\Known").size(), 3u);
    // Deleting reports whether there was something to delete, so the same name gives true once and
    // false after that.
    EXPECT_TRUE(hive.deleteValue(u"A\\B\\C\\KNOWN", u"ALPHA", kNow));
    EXPECT_FALSE(hive.deleteValue(u"A\\B\\C\\Known", u"alpha", kNow));
    EXPECT_FALSE(hive.deleteValue(u"A\\B", u"x", kNow)) << "a key without values of its own";
}

// Deleted values write nothing, and values added after them take the places they would take had
// the deleted ones never been there: in a short key (scanned) and a long one (indexed).
TEST(HiveText, DeletedValuesLeaveNoTrace)
{
    // The names run from v10 to v39, two digits each, so their order as text is also their order
    // as numbers.
    std::string many;
    for (int i = 10; i < 40; ++i)
        many += "\"v" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\n";
    const std::string text =
        "WINE REGISTRY Version 2\n\n"
        "[Short] 5\n#time=5\n\"a\"=\"1\"\n\"b\"=\"2\"\n#note\n\n"
        "[Long] 5\n#time=5\n" +
        many;
    Hive hive = parsed(text, "user.reg");
    ASSERT_TRUE(hive.deleteValue(u"Short", u"A", kNow));
    ASSERT_TRUE(hive.deleteValue(u"Short", u"b", kNow));
    EXPECT_EQ(hive.findValue(u"Short", u"a"), nullptr);
    EXPECT_TRUE(hive.values(u"Short").empty());
    // A key without values takes a new one below its option lines, here below "#note".
    hive.setString(u"Short", u"c", u"3", kNow);
    // Takes the first, the last and two from the middle, one of which, v25, is added again below.
    for (const char16_t* name : {u"v10", u"V25", u"v39", u"v20"})
        ASSERT_TRUE(hive.deleteValue(u"Long", name, kNow)) << toUtf8(name);
    EXPECT_FALSE(hive.deleteValue(u"Long", u"v25", kNow));
    // The neighbour of a deleted value must still be found under its own name, with its own data.
    EXPECT_EQ(hive.findValue(u"Long", u"v26")->data, stringData(u"26"));
    hive.setString(u"Long", u"v25", u"again", kNow);
    hive.setString(u"Long", u"v40", u"last", kNow);
    // "v0" sorts before "v11" because the names are compared as text, so it becomes the first line
    // of the key.
    hive.setString(u"Long", u"v0", u"first", kNow);
    // 30 values, less 4 deleted, plus 3 added.
    EXPECT_EQ(hive.values(u"Long").size(), 29u);

    std::string expectedMany = "\"v0\"=\"first\"\n";
    // The 27 names that lie between v0 and v40: 11 to 38 without the deleted 20, with v25 back in
    // its old place under its new text.
    for (int i = 11; i < 39; ++i)
        if (i != 20)
            expectedMany += "\"v" + std::to_string(i) + "\"=\"" + (i == 25 ? "again" : std::to_string(i)) + "\"\n";
    expectedMany += "\"v40\"=\"last\"\n";
    EXPECT_EQ(hive.serialize(),
              "WINE REGISTRY Version 2\n\n"
              "[Short" +
                  kNowHeader + "#note\n\"c\"=\"3\"\n\n" + "[Long" + kNowHeader + expectedMany);
}

TEST(HiveText, RejectsWhatItCannotParseNamingTheLine)
{
    const std::string head = "WINE REGISTRY Version 2\n\n[K] 1\n";
    std::string manyValues;
    for (int i = 0; i < 40; ++i)
        manyValues += "\"Value" + std::to_string(i) + "\"=\"x\"\n";
    // The line expected is where the fault shows: for a repeated name or key it is the second one.
    // An empty text has no line to blame and reports 0.
    struct Case {
        std::string text;
        int line;
        std::string problem;
    } cases[] = {
        {"REGEDIT4\n", 1, "not a Wine registry file (the first line must be \"WINE REGISTRY Version 2\")"},
        {"", 0, "not a Wine registry file (the first line must be \"WINE REGISTRY Version 2\")"},
        {"WINE REGISTRY Version 2\n\"v\"=\"1\"\n", 2, "value before the first key"},
        {head + "\"v\"=\"open\n", 4, "missing closing '\"'"},
        {head + "\"v\"=\"ends in a backslash\\\n", 4, "missing closing '\"'"},
        {head + "\"v\"=qword:1\n", 4, "unknown value type"},
        {head + "\"v\"\"1\"\n", 4, "'=' expected after the value name"},
        {head + "\"v\"=hex:01,zz\n", 4, "malformed hex data"},
        {head + "\"v\"=hex:01,100\n", 4, "hex byte out of range"},
        {head + "\"v\"=hex(x):01\n", 4, "malformed value type"},
        {head + "\"v\"=hex:01,\\\n", 4, "hex data continued past the end of the file"},
        {head + "\"v\"=\"1\"\n\"V\"=\"2\"\n", 5, "value \"V\" appears twice in its key"},
        // A key with many values, where the names are no longer compared one by one.
        {head + manyValues + "\"VALUE3\"=\"again\"\n", 4 + 40, "value \"VALUE3\" appears twice in its key"},
        {head + manyValues + "\"value39\"=\"again\"\n", 4 + 40, "value \"value39\" appears twice in its key"},
        {head + "[Other\n", 4, "missing closing ']'"},
        {head + "\n[k] 2\n", 5, "key \"k\" appears twice"},
        {head + "garbage\n", 4, "unrecognised line"},
    };
    for (const Case& t : cases) {
        // Calls the parser directly, since parsed() would count the refusal as a failure.
        const vexil::Result<Hive, HiveParseFailure> hive = Hive::parse(t.text, "/prefix/user.reg");
        ASSERT_FALSE(hive.ok) << "accepted: " << t.text;
        EXPECT_EQ(hive.error.file, "/prefix/user.reg");
        EXPECT_EQ(hive.error.line, t.line) << t.text;
        EXPECT_EQ(hive.error.problem, t.problem) << t.text;
        EXPECT_EQ(hive.error.message(), "/prefix/user.reg, line " + std::to_string(t.line) + ": " + t.problem);
    }
}

// Names and paths are compared as they read, whatever escapes or letter cases spell them.
TEST(HiveText, FindsANameTwiceInAnySpelling)
{
    const std::string head = "WINE REGISTRY Version 2\n\n[K] 1\n";
    // \x56 is V and \x58 is X, so these repeat a name that looks different in the file. The bare @
    // and "" are both the default value, and letters outside ASCII are matched without regard to
    // case too. The problem quotes the second spelling with its escapes resolved: A\"B is reported
    // as A"B.
    struct Case {
        std::string text;
        int line;  // 0: accepted
        std::string problem;
    } cases[] = {
        {head + "\"\\x56\"=\"1\"\n\"v\"=\"2\"\n", 5, "value \"v\" appears twice in its key"},
        {head + "@=\"1\"\n\"\"=\"2\"\n", 5, "value \"\" appears twice in its key"},
        {head + "\"\xc3\xa9t\xc3\xa9\"=\"1\"\n\"\xc3\x89T\xc3\x89\"=\"2\"\n", 5,
         "value \"\xc3\x89T\xc3\x89\" appears twice in its key"},
        {head + "\"a\\\"b\"=\"1\"\n\"A\\\"B\"=\"2\"\n", 5, "value \"A\"B\" appears twice in its key"},
        {head + "\n[S\\\\k\\\\x] 2\n\n[s\\\\K\\\\\\x58] 3\n", 7, "key \"s\\K\\X\" appears twice"},
        {head + "\n[a\\]b] 2\n\n[A\\]B] 3\n", 7, "key \"A]B\" appears twice"},
        {head + "\"a\\\"b\"=\"1\"\n\"a\\\\\"=\"2\"\n\"a\"=\"3\"\n\n[a\\]b] 2\n\n[a\\\\] 3\n", 0, ""},
    };
    for (const Case& t : cases) {
        const vexil::Result<Hive, HiveParseFailure> hive = Hive::parse(t.text, "user.reg");
        if (t.line == 0) {
            ASSERT_TRUE(hive.ok) << hive.error.message();
            EXPECT_EQ(hive.value.values(u"K").size(), 3u);
            EXPECT_TRUE(hive.value.keyExists(u"A]B"));
            EXPECT_EQ(hive.value.serialize(), t.text);
            continue;
        }
        ASSERT_FALSE(hive.ok) << "accepted: " << t.text;
        EXPECT_EQ(hive.error.line, t.line) << t.text;
        EXPECT_EQ(hive.error.problem, t.problem) << t.text;
    }
}

// A key added between others moves them: what was read of them before still reads the same.
TEST(HiveKeys, AKeyAddedBeforeOthersLeavesThemAsTheyRead)
{
    Hive hive =
        parsed("WINE REGISTRY Version 2\n\n[A] 1\n\"v\"=\"a\"\n\n[B\\\\x] 1\n\"v\"=\"bx\"\n\n[C] 1\n\"v\"=\"c\"\n",
               "user.reg");
    // Looked up before the change on purpose: if the hive remembers where it found a key, that
    // memory must not lead to the wrong section afterwards.
    for (const char16_t* key : {u"A", u"C", u"B\\x"})
        ASSERT_NE(hive.findValue(key, u"v"), nullptr) << "read before";
    hive.setString(u"B", u"v", u"b", kNow);  // a section of its own, between A and B\x
    // B goes in as the second section, which moves B\x to third place and C to fourth. Each key
    // holds a different text, so an answer from a neighbouring section would show.
    const std::pair<const char16_t*, std::u16string> expected[] = {
        {u"B\\x", u"bx"}, {u"C", u"c"}, {u"B", u"b"}, {u"A", u"a"}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        const HiveValue* value = hive.findValue(expected[i].first, u"v");
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(value->data, stringData(expected[i].second)) << i;
    }
}

}  // namespace
