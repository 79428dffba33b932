#include "install_engine.h"

#include <vexil/app/application.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vexil::installer {

namespace fs = std::filesystem;

namespace {

const char* const kConfirmRun =
    "You are about to change your Delphi set up. We do not guarantee anything from this point on since actually "
    "installed packages and paths will be deleted and changed. Are you sure you want to continue?";

// Outside text goes in as data, never as a format.
std::string formatLine(std::string_view format, const std::string& argument)
{
    std::string line(format);
    // Only the first "%s" is replaced and the inserted text is not scanned again, so a package
    // name that itself contains "%s" is logged as it is. A format without "%s" comes back
    // unchanged.
    if (size_t at = line.find("%s"); at != std::string::npos)
        line.replace(at, 2, argument);
    return line;
}

// Changes ASCII letters only and keeps the length, so a position found in the result is valid in
// the original text too; ExpandDelphiMacro depends on that.
std::string asciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Adds the separator only where it is missing: "C:\Vexil" and "C:\Vexil\" both give "C:\Vexil\".
// An empty folder gives "\".
std::string withBackslash(const std::string& folder)
{
    return !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
}

// Entries between ";" separators; an empty value has none, and a final ";" ends the last one.
std::vector<std::string> splitPathList(const std::string& value)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start < value.size()) {
        // Empty entries in the middle are kept: "a;;b;" gives "a", "" and "b".
        size_t separator = value.find(';', start);
        if (separator == std::string::npos) {
            entries.push_back(value.substr(start));
            break;
        }
        entries.push_back(value.substr(start, separator - start));
        start = separator + 1;
    }
    return entries;
}

// Resets the busy state in the destructor, so that every way out of a run, an exception included,
// gives the user the normal cursor back.
struct BusyCursor {
    explicit BusyCursor(EngineHost& host) : host(host) { host.setBusy(true); }
    ~BusyCursor() { host.setBusy(false); }
    EngineHost& host;
};

// Points the engine at the run's registry and forgets it, with what the run learnt of the
// disk, when the run ends.
struct RunScope {
    RunScope(registry::RegistryStore*& slot, registry::RegistryStore* store, std::unique_ptr<files::LookupCache>& cache,
             std::unique_ptr<ProbedFolders>& probed, std::vector<std::string>& deletes,
             std::set<std::filesystem::path>& hostDeletes)
        : slot(slot), cache(cache), probed(probed), deletes(deletes), hostDeletes(hostDeletes)
    {
        slot = store;
        cache = std::make_unique<files::LookupCache>();
        probed = std::make_unique<ProbedFolders>();
    }
    ~RunScope()
    {
        slot = nullptr;
        cache.reset();
        probed.reset();
        deletes.clear();
        hostDeletes.clear();
    }
    registry::RegistryStore*& slot;
    std::unique_ptr<files::LookupCache>& cache;
    std::unique_ptr<ProbedFolders>& probed;
    std::vector<std::string>& deletes;
    std::set<std::filesystem::path>& hostDeletes;
};

}  // namespace

// A finding's line in each kind of run; "%s" stands for what was found.
struct InstallEngine::Wording {
    const char* preview;
    const char* apply;

    const char* operator[](RunMode mode) const
    {
        switch (mode) {
        case RunMode::preview:
            return preview;
        case RunMode::apply:
            return apply;
        }
        return preview;
    }
};

struct InstallEngine::ValueStep {
    const char* key;
    bool quotesName;    // the line names the value (a palette page) rather than its data
    bool deletesFiles;  // the value's name is a package file to delete with it
    // Each word is looked for on its own, so data that mentions both produces both lines.
    Wording delphiX;    // data that mentions DelphiX
    Wording vexil;      // data that mentions Vexil
};

struct InstallEngine::PathStep {
    const char* value;
    Wording probeLines[3];  // a folder holding the probe file of the same place in kProbeFiles
    // Logged once per list as it stands, without a "%s" to fill.
    Wording added;
};

namespace {

// The order is tied to PathStep::probeLines: the index of a file here picks the line that is
// logged for it. A file added here needs a further entry in that array and in every row of
// pathSteps, or the lookup runs past its end.
const char* const kProbeFiles[] = {"DelphiXcfg.inc", "DirectDraw.pas", "VexilRegister.pas"};

RunMode runMode(bool apply)
{
    return apply ? RunMode::apply : RunMode::preview;
}

}  // namespace

InstallEngine::InstallEngine(EngineHost& host, const files::FileSystem& files, RegistryOpener openRegistry,
                             fs::path prefix)
    : host_(host),
      files_(files),
      openRegistry_(std::move(openRegistry)),
      prefix_(prefix.empty() ? files.paths().prefix().value_or(fs::path()) : std::move(prefix))
{
    for (int i = 0; i < kVersionCount; ++i)
        delphiKeys_[i] = "SOFTWARE\\Borland\\Delphi\\" + std::to_string(kFirstVersion + i) + ".0";
}

void InstallEngine::Log(const std::string& Line)
{
    if (heldLog_)
        heldLog_->push_back(Line);
    else
        host_.appendLog(Line);
}

// Finds the macro in any case but replaces only its first occurrence: "$(DELPHI)\Bin\X.bpl" with
// the root "C:\Delphi7" becomes "C:\Delphi7\Bin\X.bpl". A path without the macro is returned
// unchanged.
std::string InstallEngine::ExpandDelphiMacro(const std::string& Path, const std::string& RootDir)
{
    const std::string macro = "$(delphi)";
    size_t at = asciiLower(Path).find(macro);
    if (at == std::string::npos)
        return Path;
    std::string result = Path;
    result.replace(at, macro.size(), RootDir);
    return result;
}

void InstallEngine::showFolderMessage(const std::string& text)
{
    app::Application& application = app::Application::instance();
    application.messageBox({text, application.title(), app::MessageIcon::none, app::MessageButtons::ok, nullptr});
}

bool InstallEngine::CheckVexilPath(const std::string& Folder)
{
    bool found = false;
    {
        const files::OwnerIdentity asOwner = actAsPrefixOwner(prefix_);
        found = files_.fileExists(withBackslash(Folder) + "VexilRegister.pas");
    }
    if (found)
        return true;
    showFolderMessage("Incorrect Vexil path specified: VexilRegister.pas not found!");
    return false;
}

bool InstallEngine::CheckDirectXPath(const std::string& Folder)
{
    const std::string file = withBackslash(Folder) + "DirectMusic.pas";
    std::optional<Result<std::string>> read;
    {
        const files::OwnerIdentity asOwner = actAsPrefixOwner(prefix_);
        if (files_.fileExists(file))
            read = files_.readFile(file);
    }
    if (!read) {
        showFolderMessage("Incorrect DirectX path specified: DirectMusic.pas not found!");
        return false;
    }
    // Only the kit's fixed edition of the headers declares this parameter with its own type.
    const Result<std::string>& text = *read;
    if (!text.ok || text.value.find("ppSegmentState: PIDirectMusicSegmentState") == std::string::npos) {
        showFolderMessage(
            "Incorrect DirectX path specified: Please make sure you point to the Vexil-fixed version of the JEDI "
            "DirectX 8 headers!");
        return false;
    }
    return true;
}

void InstallEngine::RunInstall(bool Apply)
{
    wineStartedWhileWriting_ = false;
    lateWine_.clear();
    // Told once the run is over, with the running user's own identity again, also when an
    // error ended it after its write.
    auto tellLateWine = [this] {
        app::Application& application = app::Application::instance();
        for (const registry::WineStartedWhileSaving& late : std::exchange(lateWine_, {}))
            application.messageBox({lateWineMessage(late), application.title(), app::MessageIcon::warning,
                                    app::MessageButtons::ok, nullptr});
    };
    // The error box shows what the store says in the installer's words.
    try {
        runInstall(Apply);
    } catch (const registry::RegistryStoreError& error) {
        tellLateWine();
        throw registry::RegistryStoreError(error.failure(), storeFailureMessage(error.failure()));
    } catch (...) {
        tellLateWine();
        throw;
    }
    tellLateWine();
}

void InstallEngine::runInstall(bool Apply)
{
    if (!CheckVexilPath(host_.vexilFolder()))
        return;
    if (!CheckDirectXPath(host_.directXFolder()))
        return;
    if (Apply) {
        app::MessageAnswer answer = app::Application::instance().messageBox(
            {kConfirmRun, "Confirm", app::MessageIcon::question, app::MessageButtons::yesNo, nullptr});
        if (answer != app::MessageAnswer::yes)
            return;
    }

    BusyCursor busy(host_);
    const files::OwnerIdentity asOwner = actAsPrefixOwner(prefix_);
    // Opened before the log is cleared: a registry that cannot be used (no prefix, Wine
    // running, a broken file) stops the run with the log as it was.
    registry::StoreResult<std::unique_ptr<registry::RegistryStore>> opened =
        openRegistry_(Apply ? registry::Access::readWrite : registry::Access::readOnly);
    if (!opened.ok)
        throw registry::RegistryStoreError(std::move(opened.error));
    const std::unique_ptr<registry::RegistryStore> store = std::move(opened.value);
    registry::RegistryTransaction transaction(*store);
    RunScope scope(store_, &transaction, lookups_, probed_, pendingDeletes_, pendingHostDeletes_);
    leftOutside_.clear();
    ownDrives_.reset();
    host_.clearLog();
    packageFilesNotRemoved_ = 0;
    packageLines_.clear();
    // The log's held lines go to it at the end of the run, also when an error ends it.
    struct HeldLog {
        InstallEngine& engine;
        ~HeldLog()
        {
            std::optional<std::vector<std::string>> lines = std::exchange(engine.heldLog_, std::nullopt);
            engine.packageLines_.clear();
            if (lines)
                for (const std::string& line : *lines)
                    engine.host_.appendLog(line);
        }
    } held{*this};

    bool anyFound = false;
    try {
        registry::Registry reg(transaction);
        reg.setRootKey(registry::RootKey::localMachine);
        for (int i = 0; i < kVersionCount; ++i) {
            if (!reg.openKey(delphiKeys_[i]))
                continue;
            std::string rootDir = reg.readString("RootDir");
            delphiRootDirs_[i] = rootDir;
            anyFound = true;
            std::string line = "Delphi " + std::to_string(kFirstVersion + i) + " installation found in ";
            Log(line + rootDir);
            reg.closeKey();
            ProcessDelphiVersion(delphiKeys_[i], rootDir, Apply);
            Log("");
        }
    } catch (const registry::RegistryError&) {
        // What the run did before the error stays done. When that cannot be written, the
        // failed write is what the user must hear of: nothing of the run reached the disk.
        commitRun(transaction);
        throw;
    }
    commitRun(transaction);
    for (const std::string& file : leftOutside_)
        Log(formatLine(Apply ? "The package file \"%s\" lies outside the prefix's own drives and was left where it is."
                             : "The package file \"%s\" lies outside the prefix's own drives and would be left where "
                               "it is.",
                       file));
    leftOutside_.clear();
    Log("All done.");
    if (!anyFound)
        Log(kNothingFound);
}

void InstallEngine::commitRun(registry::RegistryTransaction& transaction)
{
    if (!transaction.writable())
        return;
    if (registry::StoreResult<void> committed = transaction.commit(); !committed.ok) {
        // The lines above say what the run would have done; this one says that it did not.
        Log(notWrittenLine(committed.error, transaction.savedHives() > 0));
        throw registry::RegistryStoreError(std::move(committed.error));
    }
    // Removed package files are kept beside the run's backup, so that they can be put back.
    const std::optional<fs::path> keep = transaction.removedFilesFolder();
    // A package file that cannot be taken away stays, and its line says why in place of the line
    // that says it was removed. A file named twice is taken away once.
    std::map<std::string, std::string> failed;
    for (const std::string& file : leftOutside_)
        failed.emplace(file, "it lies outside the prefix's own drives");
    std::set<std::string> done;
    for (const std::string& file : pendingDeletes_) {
        if (!done.insert(file).second)
            continue;
        const Result<void> taken = keep ? files_.moveFileInto(file, *keep) : files_.deleteFile(file);
        if (!taken.ok)
            failed.emplace(file, taken.error);
    }
    pendingDeletes_.clear();
    if (heldLog_) {
        for (const PackageLine& package : packageLines_) {
            const auto why = failed.find(package.path);
            if (why == failed.end())
                continue;
            ++packageFilesNotRemoved_;
            (*heldLog_)[package.line] = package.kit + " disabled package \"" + package.quoted +
                                        "\" found. Delphi config adjusted, but the BPL \"" + package.path +
                                        "\" could not be removed: " + why->second + ".";
        }
    }
    lateWine_ = transaction.wineStartedWhileSaving();
    wineStartedWhileWriting_ = !lateWine_.empty();
}

InstallEngine::ProbeHits InstallEngine::probeFolder(const std::string& folder)
{
    static_assert(std::size(kProbeFiles) == std::tuple_size_v<ProbeHits>);
    ProbedFolders& probed = *probed_;
    auto known = probed.index.find(std::string_view(folder));
    if (known == probed.index.end()) {
        known = probed.index.emplace(std::piecewise_construct, std::forward_as_tuple(folder), std::forward_as_tuple(-1))
                    .first;
        // Nothing is found below a folder that does not exist: one question for the three files
        // (most folders of a long path list are gone). The folder is named as the probe paths
        // name it; a lone "\" stays, as it is the drive's root there, not the current folder.
        const std::string_view folderPart(folder.data(), folder.size() > 1 ? folder.size() - 1 : folder.size());
        const std::optional<files::PathMapper::Lookup> place = files_.paths().lookUp(folderPart, lookups_.get());
        if (place && place->exists) {
            ProbeHosts hosts;
            for (std::size_t probe = 0; probe < std::size(kProbeFiles); ++probe)
                hosts[probe] = files_.existingFile(folder + kProbeFiles[probe], lookups_.get());
            if (std::any_of(hosts.begin(), hosts.end(), [](const auto& host) { return host.has_value(); })) {
                known->second = static_cast<int>(probed.found.size());
                probed.found.push_back(std::move(hosts));
            }
        }
    }
    ProbeHits hits{};
    if (known->second < 0)
        return hits;
    const ProbeHosts& hosts = probed.found[static_cast<std::size_t>(known->second)];
    for (std::size_t probe = 0; probe < std::size(kProbeFiles); ++probe)
        hits[probe] = hosts[probe] && !pendingHostDeletes_.contains(*hosts[probe]);
    return hits;
}

bool InstallEngine::deletePackageFileLater(const std::string& path)
{
    const std::optional<fs::path> host = files_.paths().toHost(path, lookups_.get());
    std::error_code ec;
    const bool isFile = host && fs::is_regular_file(fs::symlink_status(*host, ec));
    // A value may name any file of the machine; only those of the prefix's own drives are
    // the prefix's to take away. A name that names nothing has nothing to leave.
    if (isFile && !ownDrives_)
        ownDrives_ = files_.paths().ownDrives();
    if (isFile && !files::PathMapper::onOwnDrive(*ownDrives_, path, *host)) {
        if (std::find(leftOutside_.begin(), leftOutside_.end(), path) == leftOutside_.end())
            leftOutside_.push_back(path);
        // Its line waits, as a taken file's does, to say at the end that it stayed.
        return true;
    }
    pendingDeletes_.push_back(path);
    // Gone for the rest of the run, as if deleted now: a later probe must not find it.
    if (isFile)
        pendingHostDeletes_.insert(*host);
    return isFile;
}

void InstallEngine::ProcessDelphiVersion(const std::string& Key, const std::string& RootDir, bool Apply)
{
    // clang-format off
    static const ValueStep valueSteps[] = {
        {"Known Packages", false, false,
         {"DelphiX package \"%s\" found. Would be removed from Delphi.",
          "DelphiX package \"%s\" found. Removed from Delphi config."},
         {"Vexil package \"%s\" found. Would be removed from Delphi.",
          "Vexil package \"%s\" found. Removed from Delphi config."}},
        {"Disabled Packages", false, true,
         {"DelphiX disabled package \"%s\" found. BPL would be removed and Delphi config would be adjusted.",
          "DelphiX disabled package \"%s\" found. BPL removed and Delphi config adjusted."},
         {"Vexil disabled package \"%s\" found. BPL would be removed and Delphi config would be adjusted.",
          "Vexil disabled package \"%s\" found. BPL removed and Delphi config adjusted."}},
        {"Palette", true, false,
         {"DelphiX palette entry \"%s\" found. Delphi config would be adjusted.",
          "DelphiX palette entry \"%s\" found. Delphi config adjusted."},
         {"Vexil palette entry \"%s\" found. Delphi config would be adjusted.",
          "Vexil palette entry \"%s\" found. Delphi config adjusted."}},
    };
    // clang-format on
    static const PathStep pathSteps[] = {
        {"Browsing Path",
         {{"DelphiX library path \"%s\" found. Delphi config would be adjusted.",
           "DelphiX library path \"%s\" found. Delphi config adjusted."},
          {"DirectX JEDI library path \"%s\" found. Delphi config would be adjusted.",
           "DirectX JEDI library path \"%s\" found. Delphi config adjusted."},
          {"Vexil library path \"%s\" found. Delphi config would be adjusted.",
           "Vexil library path \"%s\" found. Delphi config adjusted."}},
         {"New Vexil and DirectX JEDI paths would be added to Delphi Library path",
          "New Vexil and DirectX JEDI paths added to Delphi Library path"}},
        {"Search Path",
         {{"DelphiX search path \"%s\" found. Delphi config would be adjusted.",
           "DelphiX search path \"%s\" found. Delphi config adjusted."},
          {"DirectX JEDI search path \"%s\" found. Delphi config would be adjusted.",
           "DirectX JEDI search path \"%s\" found. Delphi config adjusted."},
          {"Vexil search path \"%s\" found. Delphi config would be adjusted.",
           "Vexil search path \"%s\" found. Delphi config adjusted."}},
         {"New Vexil and DirectX JEDI paths would be added to Delphi Search path",
          "New Vexil and DirectX JEDI paths added to Delphi Search  path"}},
    };

    registry::Registry reg(*store_);
    reg.setRootKey(registry::RootKey::currentUser);
    const RunMode mode = runMode(Apply);
    // What a list found holds for the version's next list only: the next version's package
    // files may take probe files away.
    lastList_.clear();
    lastListFound_.clear();
    for (const ValueStep& step : valueSteps)
        cleanValues(reg, Key + "\\" + step.key, step, RootDir, mode);
    for (const PathStep& step : pathSteps) {
        if (!reg.openKey(Key + "\\Library"))
            continue;
        rewritePathList(reg, step, mode);
        reg.closeKey();
    }
}

void InstallEngine::cleanValues(registry::Registry& reg, const std::string& key, const ValueStep& step,
                                const std::string& rootDir, RunMode mode)
{
    if (!reg.openKey(key))
        return;
    // A fixed list: deleting values does not change what is visited.
    const std::vector<std::string> names = reg.getValueNames();
    const std::pair<const char*, const Wording*> words[] = {{"delphix", &step.delphiX}, {"vexil", &step.vexil}};
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        const std::string data = reg.readString(*name);
        const std::string lower = asciiLower(data);
        for (const auto& [word, wording] : words) {
            if (lower.find(word) == std::string::npos)
                continue;
            if (mode == RunMode::apply) {
                // Neither deletion is checked: a value met a second time is already gone.
                reg.deleteValue(*name);
            }
            // A preview goes through the same files, so that it finds what an apply run finds.
            const std::string package = step.deletesFiles ? ExpandDelphiMacro(*name, rootDir) : std::string();
            const bool taken = step.deletesFiles && deletePackageFileLater(package);
            // From the first line that says a file was taken away, the log waits for the run's end,
            // when it is known whether it was.
            if (taken && mode == RunMode::apply && !heldLog_)
                heldLog_.emplace();
            Log(formatLine((*wording)[mode], step.quotesName ? *name : data));
            if (taken && mode == RunMode::apply)
                packageLines_.push_back(
                    {heldLog_->size() - 1, package, wording == &step.delphiX ? "DelphiX" : "Vexil", data});
        }
    }
    reg.closeKey();
}

void InstallEngine::rewritePathList(registry::Registry& reg, const PathStep& step, RunMode mode)
{
    std::vector<std::string> entries = splitPathList(reg.readString(step.value));
    // Removed entries are only marked: taking each out of a list of thousands at once would
    // move the rest every time.
    std::vector<bool> removed(entries.size(), false);
    // The two lists of a version mostly name the same folders in the same places. An entry
    // equal to the one in the same place of the list before has its findings at once, without
    // a look into a table that, for lists of 100,000 entries, no longer fits the processor's
    // caches (which made a run's time grow faster than its lists).
    std::vector<ProbeHits> found(entries.size());
    // Grown once: each growth of the table would visit every folder in it again.
    probed_->index.reserve(probed_->index.size() + entries.size());
    const bool sameLength = lastList_.size() == entries.size();
    for (size_t i = entries.size(); i-- > 0;) {
        const std::string folder = withBackslash(entries[i]);
        const ProbeHits hits = sameLength && lastList_[i] == entries[i] ? lastListFound_[i] : probeFolder(folder);
        found[i] = hits;
        for (std::size_t probe = 0; probe < std::size(kProbeFiles); ++probe) {
            if (!hits[probe])
                continue;
            if (mode == RunMode::apply)
                removed[i] = true;
            Log(formatLine(step.probeLines[probe][mode], folder));
        }
    }
    std::string joined;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (removed[i])
            continue;
        joined += entries[i];
        joined += ';';
    }
    for (const std::string& added : {host_.vexilFolder(), host_.directXFolder()}) {
        joined += added;
        joined += ';';
    }
    lastList_ = std::move(entries);
    lastListFound_ = std::move(found);
    if (mode == RunMode::apply)
        reg.writeString(step.value, joined);
    Log(step.added[mode]);
}

}  // namespace vexil::installer
