/*
 * Drives Registry, the layer that opens keys and reads or writes their values, over a
 * MemoryRegistryStore that is given the machine and user hives as text and counts the saves of
 * each. A Registry set directly on the store saves when its key is closed; one set on a
 * RegistryTransaction leaves the saving to commit(). The tests compare what a caller reads with
 * what the store was asked to write, and end with the 32-bit view of a 64-bit machine hive.
 */
#include <vexil/registry/memory_store.h>
#include <vexil/registry/registry.h>

#include <gtest/gtest.h>

using namespace vexil::registry;

namespace {

// A machine hive as text. The arch line decides whether Wow6432Node is looked at; `keys` follows
// it directly, with or without a blank line first.
std::string machine(const std::string& arch, const std::string& keys)
{
    return "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=" + arch + "\n" + keys;
}

// The names are out of alphabetical order, so that a sorted listing would be noticed. Between them
// the values cover a plain and an expandable string, a dword, binary without data and a
// multi-string. The key under Wow6432Node is a decoy for the test of the 32-bit view.
const std::string kUser =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Borland\\\\Delphi\\\\7.0\\\\Known Packages] 1797337979\n"
    "#time=1dd8c906b60a2d6\n"
    "\"z.bpl\"=\"Last\"\n"
    "\"a.bpl\"=\"First\"\n"
    "\"x.bpl\"=str(2):\"%DELPHI%\\\\x\"\n"
    "\"n.bpl\"=dword:00000001\n"
    "\"e.bpl\"=hex:\n"
    "\"m.bpl\"=str(7):\"a\\0b\\0\"\n"
    "\n"
    "[Software\\\\Wow6432Node\\\\Borland\\\\Delphi\\\\7.0\\\\Known Packages] 1797337979\n"
    "#time=1dd8c906b60a2d6\n"
    "\"user hive is not redirected\"=\"1\"\n";

TEST(RegistryKeys, OpensExistingKeysOnlyWithoutRegardToCase)
{
    MemoryRegistryStore store(machine("win64", ""), kUser);
    Registry reg(store);
    reg.setRootKey(RootKey::currentUser);
    // A key that is not there is neither created nor left half open, as the next line confirms.
    EXPECT_FALSE(reg.openKey("Software\\Borland\\Delphi\\6.0"));
    EXPECT_FALSE(reg.hasCurrentKey());
    ASSERT_TRUE(reg.openKey("SOFTWARE\\Borland\\Delphi\\7.0")) << "a key that only has subkeys";
    ASSERT_TRUE(reg.openKey("KNOWN PACKAGES")) << "relative to the open key";
    // The path is spelled as the caller asked for it, not as the hive stores it.
    EXPECT_EQ(reg.currentPath(), "SOFTWARE\\Borland\\Delphi\\7.0\\KNOWN PACKAGES");
    // The order is that of the file, not of the alphabet.
    EXPECT_EQ(reg.getValueNames(), (std::vector<std::string>{"z.bpl", "a.bpl", "x.bpl", "n.bpl", "e.bpl", "m.bpl"}));
    EXPECT_TRUE(reg.valueExists("A.BPL"));
    EXPECT_FALSE(reg.valueExists("b.bpl"));
    reg.closeKey();
    // Without an open key the list is simply empty; no error is thrown.
    EXPECT_TRUE(reg.getValueNames().empty());
    EXPECT_FALSE(reg.openKey("Known Packages")) << "with no key open, relative to the root";
    EXPECT_EQ(store.saveCount(RootKey::currentUser), 0) << "nothing changed, nothing saved";
}

TEST(RegistryValues, ReadsStringsAsStoredAndRefusesOtherTypes)
{
    MemoryRegistryStore store(machine("win64", ""), kUser);
    Registry reg(store);
    // No root key was set, so this also relies on the user hive being the default. The leading
    // backslash makes the path start at the root.
    ASSERT_TRUE(reg.openKey("\\Software\\Borland\\Delphi\\7.0\\Known Packages"));
    EXPECT_EQ(reg.readString("a.bpl"), "First");
    EXPECT_EQ(reg.readString("X.bpl"), "%DELPHI%\\x") << "expandable strings are not expanded";
    EXPECT_EQ(reg.readString("missing"), "");
    EXPECT_EQ(reg.readString("e.bpl"), "") << "no data at all reads as empty, whatever its type";
    for (const char* name : {"n.bpl", "m.bpl"}) {
        // Caught by hand, not with EXPECT_THROW, because the message and the value name are
        // checked as well. ADD_FAILURE is reached only when nothing was thrown.
        try {
            reg.readString(name);
            ADD_FAILURE() << name;
        } catch (const RegistryError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("Invalid data type for '") + name + "'");
            EXPECT_EQ(error.valueName(), name);
        }
    }
}

// Text up to its first 0, ASCII or not; a final odd byte is no character.
TEST(RegistryValues, ReadsTextUpToItsFirstZeroInAnyAlphabet)
{
    // In "zero" the units are 0061, 0000, 0062, so only the a counts. "high" has no terminator and
    // ends in the pair d83a dc00, which is U+1E800. It also contains single zero bytes, so the end
    // has to be sought in whole units, not in bytes.
    const std::string user =
        "WINE REGISTRY Version 2\n\n[K] 1\n"
        "\"plain\"=\"abc\"\n"
        "\"wide\"=\"caf\\x00e9 ok\"\n"
        "\"zero\"=hex(1):61,00,00,00,62,00\n"
        "\"zero after wide\"=hex(1):e9,00,00,00,62,00\n"
        "\"odd\"=hex(1):61,00,62\n"
        "\"high\"=hex(1):61,00,3a,d8,00,dc\n";
    MemoryRegistryStore store(machine("win32", ""), user);
    Registry reg(store);
    ASSERT_TRUE(reg.openKey("K"));
    const std::pair<const char*, std::string> cases[] = {
        {"plain", "abc"}, {"wide", "caf\xc3\xa9 ok"},    {"zero", "a"}, {"zero after wide", "\xc3\xa9"},
        {"odd", "a"},     {"high", "a\xf0\x9e\xa0\x80"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(reg.readString(name), text) << name;
}

TEST(RegistryValues, WritesPlainStringsAndSavesOncePerClose)
{
    MemoryRegistryStore store(machine("win64", ""), kUser);
    Registry reg(store);
    ASSERT_TRUE(reg.openKey("Software\\Borland\\Delphi\\7.0\\Known Packages"));
    EXPECT_TRUE(reg.deleteValue("Z.BPL"));
    EXPECT_FALSE(reg.deleteValue("z.bpl"));
    // n.bpl was a dword, which readString refuses; the write replaces its type too, so it can be
    // read below.
    reg.writeString("n.bpl", "now a string");
    // Percent signs in names and texts must be stored as they are, which a formatting function
    // somewhere on the way would spoil.
    reg.writeString("%s and \"quotes\"", "%d");
    EXPECT_EQ(reg.readString("n.bpl"), "now a string");
    EXPECT_EQ(store.saveCount(RootKey::currentUser), 0) << "saved when the key closes";
    reg.closeKey();
    // One deletion and two writes, but a single save.
    EXPECT_EQ(store.saveCount(RootKey::currentUser), 1);
    const std::string& saved = store.savedText(RootKey::currentUser);
    EXPECT_NE(saved.find("\"n.bpl\"=\"now a string\"\n"), std::string::npos);
    EXPECT_NE(saved.find("\"%s and \\\"quotes\\\"\"=\"%d\"\n"), std::string::npos);
    EXPECT_EQ(saved.find("z.bpl"), std::string::npos);

    // closeKey() has left no key to write to. The name "%s" must appear in the message literally.
    try {
        reg.writeString("%s", "x");
        ADD_FAILURE() << "wrote without an open key";
    } catch (const RegistryError& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to set data for '%s'");
        EXPECT_EQ(error.valueName(), "%s");
    }
}

TEST(RegistryTransactions, HoldEveryChangeUntilCommittedThenSaveEachHiveOnce)
{
    const std::string machineText = machine(
        "win32",
        "\n[Software\\\\Borland\\\\Delphi\\\\7.0] 1797337979\n#time=1dd8c906b60a2d6\n\"RootDir\"=\"C:\\\\D7\"\n");
    MemoryRegistryStore store(machineText, kUser);
    {
        // Gone at the end of this block without a commit. Closing the key inside it must not save
        // either, since the Registry works on the transaction and not on the store.
        RegistryTransaction transaction(store);
        Registry reg(transaction);
        EXPECT_FALSE(transaction.hasChanges());
        for (const char* name : {"z.bpl", "a.bpl"}) {
            ASSERT_TRUE(reg.openKey("\\Software\\Borland\\Delphi\\7.0\\Known Packages"));
            EXPECT_TRUE(reg.deleteValue(name));
            reg.closeKey();
        }
        EXPECT_TRUE(transaction.hasChanges());
        EXPECT_EQ(store.saveCount(RootKey::currentUser), 0);
        // Before any save, the saved text is the text the store was given.
        EXPECT_EQ(store.savedText(RootKey::currentUser), kUser);
    }
    EXPECT_EQ(store.saveCount(RootKey::currentUser), 0) << "a transaction never committed writes nothing";

    // A second transaction on the same store. Dropping the first one wrote nothing but did not
    // undo its deletions either: they are still in the store's hives, and this commit saves them
    // along with its own change.
    RegistryTransaction transaction(store);
    Registry reg(transaction);
    ASSERT_TRUE(reg.openKey("Software\\Borland\\Delphi\\7.0\\Known Packages"));
    reg.writeString("x.bpl", "changed");
    reg.closeKey();
    EXPECT_TRUE(transaction.commit().ok);
    EXPECT_EQ(store.saveCount(RootKey::currentUser), 1);
    EXPECT_EQ(store.saveCount(RootKey::localMachine), 0) << "an unchanged hive is not written";
    const std::string& saved = store.savedText(RootKey::currentUser);
    EXPECT_EQ(saved.find("z.bpl"), std::string::npos) << "the earlier changes live in the same hives";
    EXPECT_NE(saved.find("\"x.bpl\"=\"changed\""), std::string::npos);
    // A commit clears the mark of change, so committing again succeeds without another save.
    EXPECT_FALSE(transaction.hasChanges());
    EXPECT_TRUE(transaction.commit().ok);
    EXPECT_EQ(store.saveCount(RootKey::currentUser), 1) << "nothing new, nothing written";
}

TEST(RegistryValues, ReadOnlyStoreRefusesWrites)
{
    MemoryRegistryStore store(machine("win64", ""), kUser, Access::readOnly);
    Registry reg(store);
    ASSERT_TRUE(reg.openKey("Software\\Borland\\Delphi\\7.0\\Known Packages"));
    EXPECT_THROW(reg.writeString("a.bpl", "x"), RegistryError);
    // A refused deletion answers false, the same as for a value that is not there, whereas a
    // refused write throws.
    EXPECT_FALSE(reg.deleteValue("a.bpl"));
    EXPECT_EQ(reg.readString("a.bpl"), "First");
    reg.closeKey();
    EXPECT_EQ(store.savedText(RootKey::currentUser), kUser);
}

TEST(RegistryView, ThirtyTwoBitProgramsSeeWow6432NodeFirstInA64BitMachineHive)
{
    // 7.0 exists in both views with different texts, so the text read tells which key was opened.
    // 5.0 exists only in the plain key and shows the fallback.
    const std::string both =
        "[Software\\\\Borland\\\\Delphi\\\\5.0] 1\n\"RootDir\"=\"64-bit view\"\n\n"
        "[Software\\\\Borland\\\\Delphi\\\\7.0] 1\n\"RootDir\"=\"64-bit view\"\n\n"
        "[Software\\\\Wow6432Node\\\\Borland\\\\Delphi\\\\7.0] 1\n\"RootDir\"=\"32-bit view\"\n";
    struct Case {
        std::string arch, key, rootDir;
    } cases[] = {
        {"win64", "SOFTWARE\\Borland\\Delphi\\7.0", "32-bit view"},
        {"win64", "SOFTWARE\\Borland\\Delphi\\5.0", "64-bit view"},  // only in the plain key
        {"win32", "SOFTWARE\\Borland\\Delphi\\7.0", "64-bit view"},  // no redirection in 32-bit prefixes
    };
    for (const Case& t : cases) {
        MemoryRegistryStore store(machine(t.arch, both), kUser);
        Registry reg(store);
        reg.setRootKey(RootKey::localMachine);
        ASSERT_TRUE(reg.openKey(t.key)) << t.arch << " " << t.key;
        EXPECT_EQ(reg.readString("RootDir"), t.rootDir) << t.arch << " " << t.key;
    }

    // A 64-bit prefix again, but now with the user hive, where the same path must open the plain
    // key.
    MemoryRegistryStore store(machine("win64", both), kUser);
    Registry reg(store);
    ASSERT_TRUE(reg.openKey("Software\\Borland\\Delphi\\7.0\\Known Packages"));
    // This value exists only under Wow6432Node, so finding it would mean that the path had been
    // redirected.
    EXPECT_FALSE(reg.valueExists("user hive is not redirected"));
}

}  // namespace
