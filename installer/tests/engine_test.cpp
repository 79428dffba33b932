/*
 * Drives the install engine against a prefix with made-up hives and files, then compares its log,
 * its messages, the registry and the disk with what is expected. SetUp of the shared fixture
 * builds the prefix, and engine() makes an engine whose opener opens the registry files anew at
 * each call. The checks reopen those files read-only after the run, so they see what was saved and
 * not what the engine held in memory. Snapshots taken before a run prove that previews and refused
 * runs leave the files as they were. The last tests need no installed Delphi: folder checks, macro
 * expansion, message texts and a machine hive without any version.
 */
#include "install_engine.h"

#include "fake_host.h"

#include <vexil/registry/memory_store.h>

#include <vexil/testing/app_environment.h>
#include <vexil/testing/row_name.h>
#include <vexil/testing/test_prefix.h>

#include <gtest/gtest.h>

using namespace vexil;
using namespace vexil::installer;
using registry::Access;
namespace fs = std::filesystem;
using namespace vexil::testing;

namespace {

using OpenedStore = registry::StoreResult<std::unique_ptr<registry::RegistryStore>>;

// A store whose writes fail as a full disk would make them fail.
class FailingSaves : public registry::RegistryStore {
public:
    // Takes over the opened store. Reads and changes in memory still go to it, so a run gets
    // through its whole work and meets the failure only when it saves.
    explicit FailingSaves(std::unique_ptr<registry::RegistryStore> store) : store_(std::move(store)) {}
    registry::Hive& hive(registry::RootKey root) override { return store_->hive(root); }
    // The wrapped store is not asked to save, so its files keep their bytes. The fixed texts of
    // the failure come back in the message and in the log line that
    // FailedWriteDeletesNoPackageFile compares.
    registry::StoreResult<void> save(registry::RootKey) override
    {
        return registry::StoreResult<void>::failure({.kind = registry::StoreFailureKind::unwritableFile,
                                                     .path = "/p/user.reg",
                                                     .failedFile = "/p/.user.reg.XXXXXX",
                                                     .problem = "No space left on device"});
    }
    bool writable() const override { return store_->writable(); }

private:
    std::unique_ptr<registry::RegistryStore> store_;
};

// The backups beside the hives.
std::vector<fs::path> backupsIn(const fs::path& prefix)
{
    // Looks at the top level of the prefix only and at the last extension, so "user.reg.20x.bak"
    // counts and "user.reg" does not. The order of a directory iterator is unspecified, so callers
    // use the first element only after checking that there is exactly one.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(prefix))
        if (entry.path().extension() == ".bak")
            found.push_back(entry.path());
    return found;
}

// The text that CheckDirectXPath wants to find in DirectMusic.pas. The case must match too: the
// folder "Lower" in the folder check test holds the same words in small letters and is refused.
const std::string kMarker = "ppSegmentState: PIDirectMusicSegmentState";
// The engine's own keys begin with "SOFTWARE" in capitals, so the runs also depend on key names
// being found in any case.
const std::string kD5 = "Software\\Borland\\Delphi\\5.0";
const std::string kD6 = "Software\\Borland\\Delphi\\6.0";
const std::string kD7 = "Software\\Borland\\Delphi\\7.0";

// Version 5 has a root folder, version 7 has a right and a wrong one, and version 6 has none and
// so counts as not installed. The root of version 5 ends without a backslash and that of version 7
// with one; the log is expected to show both just as they are stored.
std::string machineHive(const std::string& arch)
{
    HiveText hive("REGISTRY\\Machine", arch);
    hive.key(kD5).str("RootDir", "C:\\Program Files\\Borland\\Delphi5");
    if (arch == "win64") {
        // The 32-bit view is the one a 32-bit program sees.
        hive.key(kD7).str("RootDir", "C:\\WRONG 64-bit view\\");
        // The value the run must pick on win64. If the plain key won instead, the "installation
        // found in" line would show the WRONG folder and the log comparison would fail.
        hive.key("Software\\Wow6432Node\\Borland\\Delphi\\7.0")
            .str("RootDir", "C:\\Program Files (x86)\\Borland\\Delphi7\\");
    } else {
        hive.key(kD7).str("RootDir", "C:\\Program Files (x86)\\Borland\\Delphi7\\");
        // In a 32-bit prefix this is an ordinary key that nothing is redirected to, so its value
        // must not turn up in the log.
        hive.key("Software\\Wow6432Node\\Borland\\Delphi\\7.0").str("RootDir", "C:\\WRONG no redirection here\\");
    }
    return hive.text();
}

// The settings the run cleans up. Packages are matched by their description and in any case:
// "VEXIL Kit for Delphi 5" is found, and C:\Mixed.bpl is found although its file name says
// nothing. A description with both words matches twice and gives two log lines for one value.
std::string userHive(const std::string& arch)
{
    HiveText hive("REGISTRY\\User\\S-1-5-21-0-0-0-1000", arch);
    // The macro in small letters must still lead to the file under the Delphi 5 root folder.
    // keep.bpl matches neither word, so both its value and its file have to survive an apply run.
    hive.key(kD5 + "\\Disabled Packages")
        .str("$(delphi)\\Projects\\Bpl\\dxdraw50.bpl", "DelphiX Draw")
        .str("C:\\old\\keep.bpl", "Keep me")
        .str("C:\\old\\vexilold.bpl", "Old VEXIL screen")
        .str("C:\\old\\both.bpl", "DelphiX-Vexil bridge");
    hive.key(kD5 + "\\Known Packages")
        .str("$(DELPHI)\\Bin\\dclstd50.bpl", "Borland Standard Components")
        .str("C:\\DelphiX\\Bin\\DelphiX_D5.bpl", "DelphiX 5 Runtime")
        .str("C:\\Kit\\Bin\\VexilD5.bpl", "VEXIL Kit for Delphi 5")
        .str("C:\\Mixed.bpl", "DelphiX and vexil together");
    hive.key(kD5 + "\\Library")
        .str("Browsing Path", "$(DELPHI)\\source\\vcl;C:\\DelphiX\\Source;;C:\\OldKit;C:\\Plain\\;C:\\Everything\\;")
        .str("Search Path", "$(DELPHI)\\Lib;C:\\Jedi;c:\\kit\\SOURCE");
    // A page is judged by its component list and not by its own name: the page "DelphiX" lists no
    // class with that word and stays, while "Samples" goes because of TDelphiXSprite.
    hive.key(kD5 + "\\Palette")
        .str("Standard", "TButton;TEdit")
        .str("DelphiX", "TDXDraw;TDXTimer")
        .str("Samples", "TGauge;TDelphiXSprite")
        .str("Vexil", "TVexilScreen;TVexilImageList;TVexilTimer");
    // Not installed on this machine: its user settings stay as they are.
    hive.key(kD6 + "\\Known Packages").str("C:\\DelphiX\\Bin\\DelphiX_D6.bpl", "DelphiX 6 Runtime");
    hive.key(kD7 + "\\Known Packages").str("$(DELPHI)\\Bin\\DelphiX70.bpl", "DelphiX 7 Runtime");
    // An empty path here and no "Search Path" value at all: after an apply run both must hold just
    // the two kit folders.
    hive.key(kD7 + "\\Library").str("Browsing Path", "");
    return hive.text();
}

const std::vector<std::string> kPreviewLog = {
    "Delphi 5 installation found in C:\\Program Files\\Borland\\Delphi5",
    "DelphiX package \"DelphiX and vexil together\" found. Would be removed from Delphi.",
    "Vexil package \"DelphiX and vexil together\" found. Would be removed from Delphi.",
    "Vexil package \"VEXIL Kit for Delphi 5\" found. Would be removed from Delphi.",
    "DelphiX package \"DelphiX 5 Runtime\" found. Would be removed from Delphi.",
    "DelphiX disabled package \"DelphiX-Vexil bridge\" found. BPL would be removed and Delphi config would be adjusted.",
    "Vexil disabled package \"DelphiX-Vexil bridge\" found. BPL would be removed and Delphi config would be adjusted.",
    "Vexil disabled package \"Old VEXIL screen\" found. BPL would be removed and Delphi config would be adjusted.",
    "DelphiX disabled package \"DelphiX Draw\" found. BPL would be removed and Delphi config would be adjusted.",
    "Vexil palette entry \"Vexil\" found. Delphi config would be adjusted.",
    "DelphiX palette entry \"Samples\" found. Delphi config would be adjusted.",
    "DelphiX library path \"C:\\Everything\\\" found. Delphi config would be adjusted.",
    "DirectX JEDI library path \"C:\\Everything\\\" found. Delphi config would be adjusted.",
    "Vexil library path \"C:\\Everything\\\" found. Delphi config would be adjusted.",
    "DirectX JEDI library path \"C:\\OldKit\\\" found. Delphi config would be adjusted.",
    "Vexil library path \"C:\\OldKit\\\" found. Delphi config would be adjusted.",
    "DelphiX library path \"C:\\DelphiX\\Source\\\" found. Delphi config would be adjusted.",
    "New Vexil and DirectX JEDI paths would be added to Delphi Library path",
    "Vexil search path \"c:\\kit\\SOURCE\\\" found. Delphi config would be adjusted.",
    "DirectX JEDI search path \"C:\\Jedi\\\" found. Delphi config would be adjusted.",
    "New Vexil and DirectX JEDI paths would be added to Delphi Search path",
    "",
    "Delphi 7 installation found in C:\\Program Files (x86)\\Borland\\Delphi7\\",
    "DelphiX package \"DelphiX 7 Runtime\" found. Would be removed from Delphi.",
    "New Vexil and DirectX JEDI paths would be added to Delphi Library path",
    "New Vexil and DirectX JEDI paths would be added to Delphi Search path",
    "",
    "All done.",
};

// The same finding in the apply run's words.
std::string applyWording(std::string line)
{
    // The first match wins, so the order counts. The "BPL would be removed" sentence contains
    // "Delphi config would be adjusted."; were the shorter row first, the line would become "BPL
    // would be removed and Delphi config adjusted." The two spaces in "Search  path" belong to the
    // expected apply log.
    const std::pair<std::string, std::string> words[] = {
        {"Would be removed from Delphi.", "Removed from Delphi config."},
        {"BPL would be removed and Delphi config would be adjusted.", "BPL removed and Delphi config adjusted."},
        {"Delphi config would be adjusted.", "Delphi config adjusted."},
        {"paths would be added to Delphi Library path", "paths added to Delphi Library path"},
        {"paths would be added to Delphi Search path", "paths added to Delphi Search  path"},
    };
    // Lines without any of these phrases, such as "All done." and the empty ones, come back
    // unchanged.
    for (const auto& [preview, apply] : words)
        if (size_t at = line.find(preview); at != std::string::npos)
            return line.replace(at, preview.size(), apply);
    return line;
}

// The parameter is the architecture, "win64" or "win32", which decides the layout of the machine
// hive and the view of the drives.
class EngineRun : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Has to come first, since both hives are built from it.
        arch = GetParam();
        prefix.writeHives(machineHive(arch), userHive(arch));
        prefix.addFile("Kit/Source/VexilRegister.pas");
        // DirectMusic.pas with the marker lets the folder check pass, while DirectDraw.pas is what
        // marks a folder in a library path as DirectX JEDI headers.
        // SecondApplyRunMovesTheKitFoldersToTheEnd relies on this difference.
        prefix.addFile("Kit/directx8/DirectMusic.pas", "unit DirectMusic;\r\n  " + kMarker + ";\r\n");
        prefix.addFile("Kit/directx8/DirectDraw.pas");
        prefix.addFile("DelphiX/Source/DelphiXcfg.inc");
        prefix.addFile("Jedi/DirectDraw.pas");
        prefix.addFile("OldKit/VexilRegister.pas");
        prefix.addFile("OldKit/DirectDraw.pas");
        // All three probe files in one folder, so that one path entry gives three findings but is
        // taken out once.
        for (const char* probe : {"DelphiXcfg.inc", "DirectDraw.pas", "VexilRegister.pas"})
            prefix.addFile(std::string("Everything/") + probe);
        prefix.addFile("Plain/readme.txt");
        prefix.addFile("Program Files/Borland/Delphi5/Projects/Bpl/dxdraw50.bpl");
        for (const char* package : {"keep", "vexilold", "both"})
            prefix.addFile(std::string("old/") + package + ".bpl");
        // One folder ends with a backslash and the other does not. Both are accepted, and the
        // expected paths contain them in just these forms.
        host.vexil = "C:\\Kit\\Source\\";
        host.directX = "C:\\Kit\\directx8";
    }

    files::PrefixArch prefixArch() const
    {
        // Compared as a std::string because == on two const char pointers would compare addresses,
        // not letters.
        return std::string(arch) == "win64" ? files::PrefixArch::win64 : files::PrefixArch::win32;
    }

    // The opener captures the fixture, so the engine must not outlive the test. Because it opens
    // the files anew, a second run on the same engine starts from what the first one saved.
    InstallEngine engine(const files::FileSystem& files, bool failingSaves = false)
    {
        return InstallEngine(host, files, [this, failingSaves](Access access) -> OpenedStore {
            // Counted before the attempt, so a failed opening counts as well and a count of zero
            // means that the registry was never asked for.
            ++registryOpens;
            OpenedStore store = registry::WinePrefixStore::open(prefix.path(), access, prefix.places());
            // Only an opened store is wrapped; a refusal to open reaches the engine with its own
            // reason.
            if (failingSaves && store.ok)
                return OpenedStore::success(std::make_unique<FailingSaves>(std::move(store.value)));
            return store;
        });
    }

    // Every package file of the fixture is still there.
    void expectPackageFilesKept()
    {
        EXPECT_TRUE(prefix.hasFile("Program Files/Borland/Delphi5/Projects/Bpl/dxdraw50.bpl"));
        for (const char* package : {"keep", "vexilold", "both"})
            EXPECT_TRUE(prefix.hasFile(std::string("old/") + package + ".bpl")) << package;
    }

    // Opens the files afresh, so the result shows what is on the disk. When that fails it throws,
    // which ends the test with the reason instead of going on with an empty pointer.
    std::unique_ptr<registry::WinePrefixStore> readOnlyStore()
    {
        auto store = registry::WinePrefixStore::open(prefix.path(), Access::readOnly, prefix.places());
        if (!store.ok)
            throw std::runtime_error(registry::describeStoreFailure(store.error));
        return std::move(store.value);
    }

    // The two marker texts keep a missing key or value apart from an empty string, which is a
    // legal path value here.
    std::string userValue(const std::string& key, const std::string& name)
    {
        auto store = readOnlyStore();
        registry::Registry reg(*store);
        if (!reg.openKey(key))
            return "<no key>";
        return reg.valueExists(name) ? reg.readString(name) : "<missing>";
    }

    // The names keep the order in which the store gives them, and the tests compare that order
    // too.
    std::vector<std::string> userValueNames(const std::string& key)
    {
        auto store = readOnlyStore();
        registry::Registry reg(*store);
        reg.openKey(key);
        return reg.getValueNames();
    }

    // With no answer queued, the confirmation lets the run go on. A test that wants a refusal
    // queues "no" beforehand.
    ScriptedMessages messages;
    const char* arch = "";
    TestPrefix prefix;
    FakeHost host;
    int registryOpens = 0;
};

// The snapshot is compared after the run, so a backup or a rewritten hive with the same meaning
// would fail the test as well.
TEST_P(EngineRun, PreviewLogsEverythingAndChangesNoByte)
{
    const auto before = prefix.snapshot();
    files::FileSystem files = prefix.fileSystem(prefixArch());
    InstallEngine run = engine(files);
    run.RunInstall(false);

    EXPECT_EQ(host.log, kPreviewLog);
    EXPECT_TRUE(messages->shown().empty()) << "a preview asks nothing";
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(prefix.snapshot(), before);
    EXPECT_EQ(run.DelphiRootDirs()[0], "C:\\Program Files\\Borland\\Delphi5");
    // The places 0, 1 and 2 stand for versions 5, 6 and 7; a version without a root folder in the
    // machine hive leaves its place empty.
    EXPECT_EQ(run.DelphiRootDirs()[1], "");
    EXPECT_EQ(run.DelphiRootDirs()[2], "C:\\Program Files (x86)\\Borland\\Delphi7\\");
}

TEST_P(EngineRun, ApplyLogsTheSameFindingsAndMakesTheChanges)
{
    // Read before the run, because afterwards user.reg is a different file and its backup must
    // match these bytes.
    const std::string originalUser = readFile(prefix.path() / "user.reg");
    const std::string originalSystem = readFile(prefix.path() / "system.reg");
    files::FileSystem files = prefix.fileSystem(prefixArch());
    InstallEngine run = engine(files);
    run.RunInstall(true);

    std::vector<std::string> expected;
    for (const std::string& line : kPreviewLog)
        expected.push_back(applyWording(line));
    EXPECT_EQ(host.log, expected);
    // Counted from the end: "All done.", the empty line, the search path line, then this one, four
    // places back.
    EXPECT_EQ(host.log[host.log.size() - 2 - 2], "New Vexil and DirectX JEDI paths added to Delphi Library path");

    // One message for the whole run: the confirmation. A warning about Wine or about a file that
    // could not be moved would make it two.
    ASSERT_EQ(messages->shown().size(), 1u);
    const app::MessageRequest& confirm = messages->shown()[0];
    EXPECT_EQ(confirm.caption, "Confirm");
    EXPECT_EQ(confirm.icon, app::MessageIcon::question);
    EXPECT_EQ(confirm.buttons, app::MessageButtons::yesNo);
    EXPECT_EQ(confirm.text,
              "You are about to change your Delphi set up. We do not guarantee anything from this point on since "
              "actually installed packages and paths will be deleted and changed. Are you sure you want to continue?");

    // The registry.
    EXPECT_EQ(userValueNames(kD5 + "\\Known Packages"), (std::vector<std::string>{"$(DELPHI)\\Bin\\dclstd50.bpl"}));
    EXPECT_EQ(userValueNames(kD5 + "\\Disabled Packages"), (std::vector<std::string>{"C:\\old\\keep.bpl"}));
    EXPECT_EQ(userValueNames(kD5 + "\\Palette"), (std::vector<std::string>{"Standard", "DelphiX"}));
    // From "$(DELPHI)\source\vcl;C:\DelphiX\Source;;C:\OldKit;C:\Plain\;C:\Everything\;" the three
    // folders with probe files go, the empty entry stays as ";;", and the two kit folders are
    // added at the end, each followed by a semicolon.
    EXPECT_EQ(userValue(kD5 + "\\Library", "Browsing Path"),
              "$(DELPHI)\\source\\vcl;;C:\\Plain\\;C:\\Kit\\Source\\;C:\\Kit\\directx8;");
    // C:\Jedi goes for its DirectDraw.pas and c:\kit\SOURCE for its VexilRegister.pas; the kit
    // folder then returns at the end in the host's spelling.
    EXPECT_EQ(userValue(kD5 + "\\Library", "Search Path"), "$(DELPHI)\\Lib;C:\\Kit\\Source\\;C:\\Kit\\directx8;");
    EXPECT_EQ(userValueNames(kD6 + "\\Known Packages").size(), 1u) << "not installed, not touched";
    EXPECT_TRUE(userValueNames(kD7 + "\\Known Packages").empty());
    EXPECT_EQ(userValue(kD7 + "\\Library", "Browsing Path"), "C:\\Kit\\Source\\;C:\\Kit\\directx8;");
    EXPECT_EQ(userValue(kD7 + "\\Library", "Search Path"), "C:\\Kit\\Source\\;C:\\Kit\\directx8;");

    // The disk: the disabled packages' files, the backup, the untouched machine hive.
    EXPECT_FALSE(prefix.hasFile("Program Files/Borland/Delphi5/Projects/Bpl/dxdraw50.bpl")) << "macro in lower case";
    EXPECT_FALSE(prefix.hasFile("old/vexilold.bpl"));
    EXPECT_FALSE(prefix.hasFile("old/both.bpl"));
    EXPECT_TRUE(prefix.hasFile("old/keep.bpl"));
    // Only user.reg is rewritten, so there is one backup.
    const std::vector<fs::path> backups = backupsIn(prefix.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readFile(backups[0]), originalUser);
    EXPECT_TRUE(backups[0].filename().string().starts_with("user.reg.20")) << backups[0];
    // The removed package files wait beside the backup, from the drive down, to be put back.
    const fs::path removed = fs::path(backups[0]).replace_extension(".removed");
    // The folder has the backup's name with ".bak" replaced by ".removed", and the paths in it
    // begin at drive_c. The content "x" is what the fixture's files hold, so the files were kept
    // and not created empty.
    for (const char* file : {"drive_c/Program Files/Borland/Delphi5/Projects/Bpl/dxdraw50.bpl",
                             "drive_c/old/vexilold.bpl", "drive_c/old/both.bpl"})
        EXPECT_EQ(readFile(removed / file), "x") << file;
    EXPECT_EQ(readFile(prefix.path() / "system.reg"), originalSystem);
}

TEST_P(EngineRun, SecondApplyRunMovesTheKitFoldersToTheEnd)
{
    // The header folder still passes the folder check, which looks for DirectMusic.pas, but is no
    // longer recognised inside a path. After the first run the search path is
    // "C:\Kit\Source\;C:\Kit\directx8;"; the second run takes out the first entry, keeps the other
    // and adds both again.
    fs::remove(prefix.path() / "drive_c/Kit/directx8/DirectDraw.pas");
    files::FileSystem files = prefix.fileSystem(prefixArch());
    InstallEngine run = engine(files);
    run.RunInstall(true);
    run.RunInstall(true);
    // The kit folder holds VexilRegister.pas and is moved; the header folder without
    // DirectDraw.pas is not recognised and gains one more entry per run.
    EXPECT_EQ(userValue(kD7 + "\\Library", "Search Path"), "C:\\Kit\\directx8;C:\\Kit\\Source\\;C:\\Kit\\directx8;");
    EXPECT_EQ(backupsIn(prefix.path()).size(), 2u) << "the first run's backup is kept";
    // The log is cleared at the start of each run, so both lines come from the second one: one for
    // version 5 and one for version 7.
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(),
                         "Vexil search path \"C:\\Kit\\Source\\\" found. Delphi config adjusted."),
              2);
}

// A folder met again later in the run answers as the disk will be after the run: a probe file
// that a later version's disabled package takes away is no longer found there.
TEST_P(EngineRun, AFolderMetAgainNoLongerHoldsAFileTheRunTakesAway)
{
    // Version 5 is handled first and still finds the file in C:\Shared. Version 7 then lists that
    // file as a disabled package, and its packages are handled before its library path, so neither
    // spelling of the folder may be found there.
    HiveText user("REGISTRY\\User\\S-1-5-21-0-0-0-1000", arch);
    user.key(kD5 + "\\Library").str("Browsing Path", "C:\\Shared");
    user.key(kD7 + "\\Disabled Packages").str("C:\\Shared\\VexilRegister.pas", "Vexil sources as a package");
    user.key(kD7 + "\\Library").str("Browsing Path", "C:\\Shared;c:\\SHARED\\");
    prefix.writeHives(machineHive(arch), user.text());
    prefix.addFile("Shared/VexilRegister.pas");
    files::FileSystem files = prefix.fileSystem(prefixArch());
    InstallEngine run = engine(files);
    run.RunInstall(true);

    const std::vector<std::string> found = {"Vexil library path \"C:\\Shared\\\" found. Delphi config adjusted."};
    std::vector<std::string> pathLines;
    // The opening quote in the search text leaves out the "paths added to Delphi Library path"
    // lines, which name no folder.
    std::copy_if(host.log.begin(), host.log.end(), std::back_inserter(pathLines),
                 [](const std::string& line) { return line.find("library path \"") != std::string::npos; });
    EXPECT_EQ(pathLines, found) << "found for version 5 only";
    EXPECT_EQ(userValue(kD5 + "\\Library", "Browsing Path"), "C:\\Kit\\Source\\;C:\\Kit\\directx8;");
    // Both spellings stay in the path as they were written, since neither is recognised any more.
    EXPECT_EQ(userValue(kD7 + "\\Library", "Browsing Path"),
              "C:\\Shared;c:\\SHARED\\;C:\\Kit\\Source\\;C:\\Kit\\directx8;");
    EXPECT_FALSE(prefix.hasFile("Shared/VexilRegister.pas"));
}

// GoogleTest applies this to each test of the suite, also to the one defined further down.
INSTANTIATE_TEST_SUITE_P(BothArchitectures, EngineRun, ::testing::Values("win64", "win32"), vexil::testing::RowName());

// Shares the fixture but is a suite of its own, so the tests of EngineRun do not run again under
// it and it can have its own list of architectures.
class EngineRefusal : public EngineRun {
protected:
    // Go! stops with the message that Wine runs in the prefix.
    void expectWineRunningRefusal(InstallEngine& run)
    {
        // Caught by hand because the text is compared. An exception of another type is not caught
        // here and fails the test.
        try {
            run.RunInstall(true);
            ADD_FAILURE() << "ran while Wine runs";
        } catch (const registry::RegistryStoreError& error) {
            EXPECT_EQ(std::string(error.what()), wineRunningMessage(prefix.path()));
        }
    }
};

// Pins the order of the first steps: Vexil folder, DirectX folder, question, and only then the
// registry. C:\Jedi holds neither VexilRegister.pas nor DirectMusic.pas, so it fails both checks,
// and an apply run with a wrong folder does not get as far as the question.
TEST_P(EngineRefusal, FailedChecksAndADeclinedQuestionStopBeforeAnything)
{
    files::FileSystem files = prefix.fileSystem(prefixArch());
    InstallEngine run = engine(files);
    const auto before = prefix.snapshot();

    host.vexil = "C:\\Jedi";
    run.RunInstall(true);
    host.vexil = "C:\\Kit\\Source";
    host.directX = "C:\\Jedi";
    run.RunInstall(false);
    host.directX = "C:\\Kit\\directx8";
    messages->queue(app::MessageAnswer::no);
    run.RunInstall(true);

    ASSERT_EQ(messages->shown().size(), 3u);
    EXPECT_EQ(messages->shown()[0].text, "Incorrect Vexil path specified: VexilRegister.pas not found!");
    EXPECT_EQ(messages->shown()[1].text, "Incorrect DirectX path specified: DirectMusic.pas not found!");
    EXPECT_EQ(messages->shown()[2].caption, "Confirm");
    EXPECT_EQ(host.log, std::vector<std::string>{"Welcome"});
    // The host's log is not cleared before the checks and the question are passed, so an earlier
    // log stays readable after a refusal.
    EXPECT_EQ(host.clears, 0);
    EXPECT_EQ(registryOpens, 0);
    EXPECT_EQ(prefix.snapshot(), before);
}

TEST_P(EngineRefusal, RunningWineStopsTheApplyRunWithEveryFileUnchanged)
{
    const auto before = prefix.snapshot();
    auto wine = prefix.startWineServer();
    ASSERT_TRUE(wine->held());

    files::FileSystem files = prefix.fileSystem(prefixArch());
    InstallEngine run = engine(files);
    expectWineRunningRefusal(run);
    // The lock is let go and the temporary folder removed before the comparison; the snapshot
    // covers the folders around the prefix, and what the pretended server left there would count
    // as a change.
    wine.reset();
    EXPECT_EQ(host.log, std::vector<std::string>{"Welcome"}) << "the log is left as it was";
    EXPECT_FALSE(host.busy);
    fs::remove_all(prefix.root() / "tmp");
    EXPECT_EQ(prefix.snapshot(), before);
}

TEST_P(EngineRefusal, UnparsableUserHiveStopsTheRunWithEveryFileUnchanged)
{
    // The added key line lacks its closing bracket, which makes the hive unreadable from that line
    // on.
    writeFile(prefix.path() / "user.reg", userHive(arch) + "[Software\\\\Broken\n");
    const auto before = prefix.snapshot();
    files::FileSystem files = prefix.fileSystem(prefixArch());
    InstallEngine run = engine(files);
    for (bool apply : {false, true}) {
        try {
            run.RunInstall(apply);
            ADD_FAILURE();
        } catch (const registry::RegistryStoreError& error) {
            const std::string good = userHive(arch);
            std::string lines = std::to_string(std::count(good.begin(), good.end(), '\n') + 1);
            EXPECT_EQ(std::string(error.what()), "Cannot read the registry file \"" +
                                                     (prefix.path() / "user.reg").string() + "\": line " + lines +
                                                     ": missing closing ']'. Nothing was changed.");
        }
    }
    EXPECT_EQ(host.log, std::vector<std::string>{"Welcome"});
    EXPECT_EQ(prefix.snapshot(), before);
}

// The whole run is logged before the save fails. The package files must still be there then, so
// they may be moved away only once the registry has been written.
TEST_P(EngineRefusal, FailedWriteDeletesNoPackageFile)
{
    const auto before = prefix.snapshot();
    files::FileSystem files = prefix.fileSystem(prefixArch());
    InstallEngine run = engine(files, true);
    try {
        run.RunInstall(true);
        ADD_FAILURE();
    } catch (const registry::RegistryStoreError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write the registry file \"/p/user.reg\" (/p/.user.reg.XXXXXX: No "
                  "space left on device). The file was left as it was.");
    }
    // Guards the places counted from the end: with a shorter log the unsigned subtraction would
    // wrap around.
    ASSERT_GE(host.log.size(), 3u);
    EXPECT_EQ(host.log[host.log.size() - 3], "New Vexil and DirectX JEDI paths added to Delphi Search  path")
        << "the run got to its end";
    EXPECT_EQ(host.log[host.log.size() - 2], "") << "and \"All done.\" is not said";
    EXPECT_EQ(host.log.back(),
              "Nothing was changed: the registry file \"/p/user.reg\" cannot be written (No space left on device).")
        << "the log agrees with the message";
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(prefix.snapshot(), before);
    expectPackageFilesKept();
}

// Wine started while the run goes on: at the moment of writing, the store finds it and
// nothing of the run reaches the disk, also when a broken value ends the run early.
TEST_P(EngineRefusal, WineStartedDuringTheRunWritesNothing)
{
    for (bool brokenValue : {false, true}) {
        SCOPED_TRACE(brokenValue ? "ended by an error" : "to the end");
        std::string user = userHive(arch);
        if (brokenValue) {
            const std::string samples = "\"Samples\"=\"TGauge;TDelphiXSprite\"\n";
            // Puts a number value before "Samples". The palette is read from the last value to the
            // first, so the run deletes "Vexil" and "Samples" in memory and then fails on "Bad".
            user.replace(user.find(samples), samples.size(), "\"Bad\"=dword:00000001\n" + samples);
        }
        prefix.writeHives(machineHive(arch), user);
        const auto before = prefix.snapshot();
        std::unique_ptr<HeldLock> wine;
        // The first version line is logged after the registry was opened and before it is saved,
        // so the server appears between the two looks for Wine.
        host.onLog = [&](const std::string& line) {
            if (line.starts_with("Delphi 5 installation found"))
                wine = prefix.startWineServer();
        };
        files::FileSystem files = prefix.fileSystem(prefixArch());
        InstallEngine run = engine(files);
        // Holds for the broken value too: the run still tries to save what it has, and the refusal
        // of that save is what the caller gets instead of the data type error.
        expectWineRunningRefusal(run);
        ASSERT_TRUE(wine && wine->held());
        EXPECT_EQ(host.log.back(),
                  "Nothing was changed: Wine is running in the prefix \"" + prefix.path().string() + "\".");
        EXPECT_FALSE(host.busy);
        wine.reset();
        // The callback refers to variables of this pass of the loop and must not be left in the
        // host, which lives on.
        host.onLog = nullptr;
        fs::remove_all(prefix.root() / "tmp");
        EXPECT_EQ(prefix.snapshot(), before) << "\"Nothing was changed.\" is true";
        expectPackageFilesKept();
    }
}

// A wineserver started with a TMPDIR other than the installer's keeps its folder where no
// lock is looked for; it works in that folder, and that is where it is found.
TEST_P(EngineRefusal, WineServerOutsideTheKnownPlacesStopsGo)
{
    // The folder has the name a server for this prefix would use, but lies below "elsewhere", so
    // looking in the usual places for a lock does not find it.
    const fs::path unusual = prefix.root() / "elsewhere/wine-Q2w3E4" / wineServerFolderName(prefix.path());
    const auto before = prefix.snapshot();
    ServerLikeProcess server(unusual);
    ASSERT_TRUE(server.started());
    files::FileSystem files = prefix.fileSystem(prefixArch());
    InstallEngine run = engine(files);
    expectWineRunningRefusal(run);
    EXPECT_EQ(host.log, std::vector<std::string>{"Welcome"});
    std::map<std::string, std::string> after = prefix.snapshot();
    // The server's own lock file is the one expected difference, since the snapshot was taken
    // before the server started.
    after.erase((unusual / "lock").string());
    EXPECT_EQ(after, before) << "no byte of the prefix changed";
}

TEST_P(EngineRefusal, MissingPrefixIsSaidAsSuch)
{
    // Without a prefix the program works on host paths, so the folder checks can pass.
    fs::remove_all(prefix.path());
    writeFile(prefix.root() / "kit/VexilRegister.pas", "x");
    writeFile(prefix.root() / "kit/DirectMusic.pas", kMarker);
    // A mapper without a prefix takes folders as host paths. The folder checks therefore pass, and
    // it is the opening of the registry that reports the missing prefix.
    files::FileSystem files(files::PathMapper(), prefix.root() / "bin/VexilInstaller");
    host.vexil = host.directX = (prefix.root() / "kit").string();
    InstallEngine run = engine(files);
    for (bool apply : {false, true}) {
        try {
            run.RunInstall(apply);
            ADD_FAILURE() << "a missing prefix passed for a machine without Delphi";
        } catch (const registry::RegistryStoreError& error) {
            EXPECT_EQ(std::string(error.what()), noPrefixMessage(prefix.path()));
        }
    }
    EXPECT_EQ(host.log, std::vector<std::string>{"Welcome"});
    // Neither run may create the prefix it did not find.
    EXPECT_FALSE(fs::exists(prefix.path()));
}

// Wine started in the moment between the last look and the rename: the run ends as it does,
// and the user hears that Wine may undo it, and where the old registry is kept.
TEST_P(EngineRefusal, WineStartedJustBeforeTheRenameIsToldWithTheBackup)
{
    files::FileSystem files = prefix.fileSystem(prefixArch());
    std::unique_ptr<HeldLock> wine;
    // Has its own opener because the hook belongs to the prefix store and must be set before that
    // becomes a plain registry store. The hook starts the server when the last look for Wine is
    // already over, so the write goes through.
    InstallEngine run(host, files, [&](Access access) -> OpenedStore {
        auto store = registry::WinePrefixStore::open(prefix.path(), access, prefix.places());
        if (store.ok)
            store.value->setBeforeWrite([&] { wine = prefix.startWineServer(); });
        return store;
    });
    run.RunInstall(true);
    ASSERT_TRUE(wine && wine->held());
    EXPECT_EQ(host.log.back(), "All done.");
    const std::vector<fs::path> backups = backupsIn(prefix.path());
    ASSERT_EQ(backups.size(), 1u);
    // The first message is the confirmation, the second the warning. It comes although the log
    // ends with "All done.", because the change was written and Wine may still overwrite it.
    ASSERT_EQ(messages->shown().size(), 2u);
    const app::MessageRequest& warning = messages->shown()[1];
    EXPECT_EQ(warning.icon, app::MessageIcon::warning);
    EXPECT_EQ(warning.text, "Wine started while the registry file \"" + (prefix.path() / "user.reg").string() +
                                "\" was written. It may undo the change when it saves its registry. The file as it "
                                "was before is kept in \"" +
                                backups[0].string() + "\".");
}

// These tests run on a 64-bit prefix only.
INSTANTIATE_TEST_SUITE_P(Win64Prefix, EngineRefusal, ::testing::Values("win64"), vexil::testing::RowName());

// Unlike a refusal by the store, a bad value does not undo the run: what was changed before it is
// saved, and the error is passed on afterwards.
TEST_P(EngineRun, AnErrorEndsTheRunAndKeepsTheChangesMadeSoFar)
{
    std::string user = userHive(arch);
    const std::string samples = "\"Samples\"=\"TGauge;TDelphiXSprite\"\n";
    user.replace(user.find(samples), samples.size(), "\"Bad\"=dword:00000001\n" + samples);
    prefix.writeHives(machineHive(arch), user);
    files::FileSystem files = prefix.fileSystem(prefixArch());
    InstallEngine run = engine(files);
    try {
        run.RunInstall(true);
        ADD_FAILURE();
    } catch (const registry::RegistryError& error) {
        EXPECT_EQ(std::string(error.what()), "Invalid data type for 'Bad'");
    }
    EXPECT_FALSE(host.busy);
    // "Samples" stands after "Bad" in the hive and is therefore handled before it, so its line is
    // the last one.
    EXPECT_EQ(host.log.back(), "DelphiX palette entry \"Samples\" found. Delphi config adjusted.");
    EXPECT_EQ(userValueNames(kD5 + "\\Palette"), (std::vector<std::string>{"Standard", "DelphiX", "Bad"}))
        << "the values deleted before the error stay deleted";
    // Packages come before the palette, so their values are already gone when the error occurs,
    // and the files of the disabled ones are taken away as well.
    EXPECT_EQ(userValueNames(kD5 + "\\Known Packages").size(), 1u);
    EXPECT_FALSE(prefix.hasFile("old/vexilold.bpl"));
}

TEST(EngineChecks, FolderChecksFindTheProbeFilesAndTheFixedHeaders)
{
    ScriptedMessages messages;
    TestPrefix prefix;
    prefix.addFile("Kit/VexilRegister.pas");
    // The marker stands on the second line, so the check must read beyond the first.
    prefix.addFile("Fixed/DirectMusic.pas", "line 1\r\n" + kMarker + ";\r\n");
    prefix.addFile("Original/DirectMusic.pas", "ppSegmentState: IDirectMusicSegmentState;\r\n");
    prefix.addFile("Lower/DirectMusic.pas", "ppsegmentstate: pidirectmusicsegmentstate;\r\n");
    files::FileSystem files = prefix.fileSystem(files::PrefixArch::win64);
    FakeHost host;
    // An opener that just fails is enough, because the folder checks do not use the registry.
    InstallEngine engine(host, files, [](Access) { return OpenedStore::failure({}); });

    EXPECT_TRUE(engine.CheckVexilPath("C:\\Kit"));
    EXPECT_TRUE(engine.CheckVexilPath("c:\\kit\\"));
    EXPECT_TRUE(engine.CheckDirectXPath("C:\\Fixed"));
    EXPECT_TRUE(engine.CheckDirectXPath("C:\\Fixed\\"));
    EXPECT_TRUE(messages->shown().empty());

    // An empty folder is reported like one without the file, and headers without the marker get a
    // message of their own.
    struct Case {
        bool vexil;
        std::string folder, message;
    } cases[] = {
        {true, "C:\\Fixed", "Incorrect Vexil path specified: VexilRegister.pas not found!"},
        {true, "", "Incorrect Vexil path specified: VexilRegister.pas not found!"},
        {false, "C:\\Kit", "Incorrect DirectX path specified: DirectMusic.pas not found!"},
        {false, "C:\\Original",
         "Incorrect DirectX path specified: Please make sure you point to the Vexil-fixed version of the JEDI DirectX "
         "8 headers!"},
        {false, "C:\\Lower",
         "Incorrect DirectX path specified: Please make sure you point to the Vexil-fixed version of the JEDI DirectX "
         "8 headers!"},
    };
    for (const Case& t : cases) {
        messages->clear();
        EXPECT_FALSE(t.vexil ? engine.CheckVexilPath(t.folder) : engine.CheckDirectXPath(t.folder)) << t.folder;
        ASSERT_EQ(messages->shown().size(), 1u);
        const app::MessageRequest& box = messages->shown()[0];
        EXPECT_EQ(box.text, t.message);
        EXPECT_EQ(box.caption, app::Application::instance().title());
        // Without this, an application without a title would let the comparison above pass on two
        // empty strings.
        EXPECT_FALSE(box.caption.empty());
        EXPECT_EQ(box.buttons, app::MessageButtons::ok);
        EXPECT_EQ(box.icon, app::MessageIcon::none);
    }
}

// The root folder is put in as it stands: "C:\D7\" gives a double backslash, which the expected
// text keeps. A second macro in the path stays, and so does one without its closing bracket.
TEST(EngineMacro, ExpandsTheFirstRootFolderMacroInAnyCase)
{
    struct Case {
        std::string path, root, expanded;
    } cases[] = {
        {"$(DELPHI)\\Projects\\Bpl\\x.bpl", "C:\\D7", "C:\\D7\\Projects\\Bpl\\x.bpl"},
        {"$(delphi)\\Bin\\x.bpl", "C:\\D7", "C:\\D7\\Bin\\x.bpl"},
        {"$(Delphi)\\a\\$(DELPHI)\\b", "C:\\D7", "C:\\D7\\a\\$(DELPHI)\\b"},
        {"$(DELPHI)\\Bin\\x.bpl", "C:\\D7\\", "C:\\D7\\\\Bin\\x.bpl"},
        {"C:\\old\\x.bpl", "C:\\D7", "C:\\old\\x.bpl"},
        {"x$(DELPHI", "C:\\D7", "x$(DELPHI"},
    };
    for (const Case& t : cases)
        EXPECT_EQ(InstallEngine::ExpandDelphiMacro(t.path, t.root), t.expanded) << t.path;
}

TEST(EngineWords, EveryRegistryStoreFailureIsWordedForTheUser)
{
    using registry::StoreFailureKind;
    // Used for wording only; nothing is opened at this path.
    const fs::path prefix = "/home/u/.wine";
    const fs::path user = prefix / "user.reg";
    struct Case {
        registry::StoreFailure failure;
        std::string text;
    } cases[] = {
        {{.kind = StoreFailureKind::noPrefix, .path = prefix},
         "No Wine prefix was found at \"/home/u/.wine\". Set WINEPREFIX to the prefix in which Delphi is installed."},
        {{.kind = StoreFailureKind::wineRunning, .path = prefix},
         "Wine is running in the prefix \"/home/u/.wine\" and would undo any change to its registry. Close all "
         "Windows programs of that prefix, stop Wine with \"wineserver -k\" and try again. Nothing was changed."},
        {{.kind = StoreFailureKind::readOnly, .path = prefix},
         "The registry of \"/home/u/.wine\" is open for reading only."},
        {{.kind = StoreFailureKind::unreadableFile, .path = user},
         "Cannot read the registry file \"/home/u/.wine/user.reg\". Nothing was changed."},
        {{.kind = StoreFailureKind::unreadableFile, .path = user, .problem = "Permission denied"},
         "Cannot read the registry file \"/home/u/.wine/user.reg\": Permission denied. Nothing was changed."},
        {{.kind = StoreFailureKind::unparsableFile, .path = user, .line = 7, .problem = "missing closing ']'"},
         "Cannot read the registry file \"/home/u/.wine/user.reg\": line 7: missing closing ']'. Nothing was changed."},
        {{.kind = StoreFailureKind::unwritableFile,
          .path = user,
          .failedFile = prefix / "user.reg.bak",
          .problem = "a folder is in the way"},
         "Cannot write the registry file \"/home/u/.wine/user.reg\" (/home/u/.wine/user.reg.bak: a folder is in the "
         "way). The file was left as it was."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storeFailureMessage(c.failure), c.text);
    // The two helpers must give the same sentences as the failures, because the tests above
    // compare refused runs with them.
    EXPECT_EQ(noPrefixMessage(prefix), cases[0].text);
    EXPECT_EQ(wineRunningMessage(prefix), cases[1].text);
}

TEST(EngineVersions, NoInstalledVersionSaysSoAtTheEndOfTheLog)
{
    ScriptedMessages messages;
    TestPrefix prefix;
    prefix.addFile("Kit/VexilRegister.pas");
    prefix.addFile("Kit/DirectMusic.pas", kMarker);
    files::FileSystem files = prefix.fileSystem(files::PrefixArch::win32);
    FakeHost host;
    host.vexil = host.directX = "C:\\Kit";
    // The user hive still has settings for versions 5, 6 and 7, but without a root folder in the
    // machine hive none of them counts as installed.
    const std::string empty = HiveText("REGISTRY\\Machine", "win32").text();
    registry::MemoryRegistryStore* last = nullptr;
    InstallEngine engine(host, files, [&](Access access) {
        auto store = std::make_unique<registry::MemoryRegistryStore>(empty, userHive("win32"), access);
        last = store.get();
        return OpenedStore::success(std::move(store));
    });
    EXPECT_EQ(engine.DelphiKeys()[0], "SOFTWARE\\Borland\\Delphi\\5.0");
    EXPECT_EQ(engine.DelphiKeys()[2], "SOFTWARE\\Borland\\Delphi\\7.0");
    for (bool apply : {false, true}) {
        engine.RunInstall(apply);
        // The log holds just these two lines after the second run as well, so it was cleared in
        // between. No version was handled, so there is no empty line either.
        EXPECT_EQ(host.log, (std::vector<std::string>{"All done.",
                                                      "No Delphi 5, 6 or 7 was found in this prefix; nothing to do."}));
    }
    EXPECT_EQ(host.clears, 2);
    // Two runs, each setting the busy state once on and once off.
    EXPECT_EQ(host.busyCalls, 4);
}

}  // namespace
