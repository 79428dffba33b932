#pragma once

#include "engine_host.h"
#include "prefix_owner.h"
#include "run_messages.h"

#include <vexil/files/file_system.h>
#include <vexil/files/owner_identity.h>
#include <vexil/registry/registry.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexil::installer {

// Opens the registry for one run: read-only for a preview, read-write for an apply run.
using RegistryOpener = std::function<registry::StoreResult<std::unique_ptr<registry::RegistryStore>>(registry::Access)>;

// A preview logs what an apply run would do, each finding in its own words.
enum class RunMode { preview, apply };

// The run over the installed IDE versions 5, 6 and 7: cleans their packages, palette pages and
// library paths of DelphiX, earlier Vexil installations and older JEDI DirectX headers, and
// appends the kit's two folders. A preview logs what an apply run would do, in the same order.
// Questions and messages go through the application's message boxes.
//
// An apply run is one transaction: its registry changes are held in memory and each changed
// hive is written once, at the end of the run or where an error ends it (what was done before
// the error stays done). The store checks for a running Wine immediately before it writes, and
// once more right after. Package files are taken away only after the hives that stop naming them
// are written, moved beside the run's backup where the store has a place for them; a failed
// write takes none away and ends the log with a line that says so.
// The host paths of a folder's three probe files, in the engine's probe order, where they exist.
using ProbeHosts = std::array<std::optional<std::filesystem::path>, 3>;

// The probe files found in each folder a run has met; the many folders without any keep none.
// The names and the table's nodes are laid out one after the other in an arena of the run,
// which is given back at once when the run ends: a path list of 100,000 entries would otherwise
// scatter as many small blocks over the heap, and the second list's lookups and the frees would
// then wait on memory more the longer the list is.
struct ProbedFolders {
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    ProbedFolders() : index(&arena) {}
    ProbedFolders(const ProbedFolders&) = delete;
    ProbedFolders& operator=(const ProbedFolders&) = delete;

    std::pmr::monotonic_buffer_resource arena;
    std::pmr::unordered_map<std::pmr::string, int, TextHash, std::equal_to<>> index;  // folder -> in `found`, or -1
    std::vector<ProbeHosts> found;
};

//
// Run by root on a prefix of another user, everything from the folder checks to the last file
// taken away is done with the prefix owner's file-system identity (files::OwnerIdentity). A
// package file is only taken away from the prefix's own drives (PathMapper::onOwnDrive); the
// log names each one that is left.
class InstallEngine {
public:
    // `prefix`: the Wine prefix the run works on, whose owner it works as; empty: the one the
    // files are mapped through.
    InstallEngine(EngineHost& host, const files::FileSystem& files, RegistryOpener openRegistry,
                  std::filesystem::path prefix = {});

    void RunInstall(bool Apply);
    void ProcessDelphiVersion(const std::string& Key, const std::string& RootDir, bool Apply);
    static std::string ExpandDelphiMacro(const std::string& Path, const std::string& RootDir);
    void Log(const std::string& Line);
    bool CheckVexilPath(const std::string& Folder);
    bool CheckDirectXPath(const std::string& Folder);

    static constexpr int kFirstVersion = 5;
    static constexpr int kVersionCount = 3;  // versions 5, 6 and 7

    // The version keys (filled at construction) and the root folders found by the last run.
    const std::array<std::string, kVersionCount>& DelphiKeys() const { return delphiKeys_; }
    const std::array<std::string, kVersionCount>& DelphiRootDirs() const { return delphiRootDirs_; }
    // Whether Wine started in the prefix while the last run wrote a hive, so that it may undo it.
    bool wineStartedWhileWriting() const { return wineStartedWhileWriting_; }
    // How many package files the last apply run meant to take away and could not; the log
    // names each with its reason in place of the line that would say it was removed.
    int packageFilesNotRemoved() const { return packageFilesNotRemoved_; }

    static constexpr const char* kNothingFound = "No Delphi 5, 6 or 7 was found in this prefix; nothing to do.";

private:
    struct Wording;
    struct ValueStep;
    struct PathStep;
    void cleanValues(registry::Registry& reg, const std::string& key, const ValueStep& step, const std::string& rootDir,
                     RunMode mode);
    void rewritePathList(registry::Registry& reg, const PathStep& step, RunMode mode);
    void showFolderMessage(const std::string& text);
    void runInstall(bool Apply);
    // Within a run: which probe files (kProbeFiles) a folder ending in "\" holds, as they will be
    // once the run's package files are gone. Each folder is looked up once a run: the two path
    // lists of a version name the same folders.
    using ProbeHits = std::array<bool, 3>;
    ProbeHits probeFolder(const std::string& folder);
    // True when `path` names a file whose line waits for the end of the run: one of the prefix's
    // own drives that the run will take away, or one outside them that it leaves where it is.
    bool deletePackageFileLater(const std::string& path);
    // Writes the run's changes, then deletes the package files that they no longer name.
    void commitRun(registry::RegistryTransaction& transaction);

    EngineHost& host_;
    const files::FileSystem& files_;
    RegistryOpener openRegistry_;
    registry::RegistryStore* store_ = nullptr;  // the open registry while a run lasts
    // What a run learns of the disk, and the package files it will delete once its changes
    // are written (as Windows paths in the order met, and as host files).
    std::unique_ptr<files::LookupCache> lookups_;
    std::unique_ptr<ProbedFolders> probed_;  // while a run lasts
    std::vector<std::string> pendingDeletes_;
    // An apply run's log from its first package file on, held until the files are gone: the line
    // of a file that could not be taken away says so in place of the line that says it was.
    struct PackageLine {
        std::size_t line;    // in heldLog_
        std::string path;    // the package file, as the value names it
        std::string kit;     // "DelphiX" or "Vexil"
        std::string quoted;  // the value's data, as the line quotes it
    };
    std::optional<std::vector<std::string>> heldLog_;
    std::vector<PackageLine> packageLines_;
    int packageFilesNotRemoved_ = 0;
    std::vector<std::string> lastList_;  // the version's last path list and what each entry held
    std::vector<ProbeHits> lastListFound_;
    std::vector<std::string> leftOutside_;                // package files of the run that lie on no own drive
    std::optional<std::vector<files::Drive>> ownDrives_;  // the prefix's, once a run asks
    std::set<std::filesystem::path> pendingHostDeletes_;
    std::array<std::string, kVersionCount> delphiKeys_;
    std::array<std::string, kVersionCount> delphiRootDirs_;
    std::filesystem::path prefix_;
    bool wineStartedWhileWriting_ = false;
    std::vector<registry::WineStartedWhileSaving> lateWine_;  // of the run, told once it is over
};

}  // namespace vexil::installer
