// VexilInstaller on a large configuration: Preview! and Go! through the engine on a generated
// prefix, against the floor of any apply run, which reads both hive files, parses them, and
// writes both back once (serialised and replaced through a temporary file).
//
// The prefix: a user.reg of about 5.4 MB with a 660,000-character library path and search path
// of 30,001 entries each (a few hundred folders on disk, most entries naming folders that do not
// exist, a third spelled in other letter cases), 4,001 Known Packages values and a few hundred
// disabled packages whose files exist. Every Go! starts from the same files.
//
// The same two runs on the real window (offscreen), its log control included: installer_window_*.
//
// Goal: each within 3x of the floor (the ratio table prints floor / ours, so at least 0.33).
//
// Go! must by its design also keep a backup of the user hive, a new file flushed to disk before
// the hive is written. Beside the floor, its cases print a second one that makes that copy too
// (floor_bak), without a goal of its own.

#include "bench_application.h"

#include "frmMain.h"
#include "install_engine.h"
#include "peer_ratio_reporter.h"

#include <vexil/app/application.h>
#include <vexil/files/atomic_file.h>
#include <vexil/files/new_file.h>
#include <vexil/registry/wine_prefix.h>
#include <vexil/testing/scripted_messages.h>

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace vexil;

namespace {

constexpr int kEntries = 30001;
constexpr int kKnownPackages = 4001;
constexpr int kDisabledPackages = 400;
constexpr int kFolders = 300;
constexpr size_t kUserHiveBytes = 5'400'000;
const char* const kMarker = "ppSegmentState: PIDirectMusicSegmentState";

std::string escape(const std::string& s)
{
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

void writeText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string format(const char* pattern, int a, int b = 0)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

// The prefix in a temporary folder, removed at the end.
class BigPrefix {
public:
    BigPrefix()
    {
        char pattern[] = "/tmp/vexil-bench-XXXXXX";
        root_ = ::mkdtemp(pattern);
        prefix_ = root_ / "prefix";
        fs::create_directories(prefix_ / "dosdevices");
        fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices/c:");
        const fs::path c = prefix_ / "drive_c";
        writeText(c / "Kit/Source/VexilRegister.pas", "unit VexilRegister;\r\n");
        writeText(c / "Kit/directx8/DirectMusic.pas", std::string("unit DirectMusic;\r\n  ") + kMarker + ";\r\n");
        const char* probes[3] = {"DelphiXcfg.inc", "DirectDraw.pas", "VexilRegister.pas"};
        for (int p = 0; p < kFolders; ++p)
            fs::create_directories(c / "Libs" / format("P%03d", p));
        // Every hundredth entry names a folder that exists and holds one of the probe files.
        for (int i = 0; i < kEntries; i += 100)
            writeText(c / "Libs" / format("P%03d", i % kFolders) / format("Src%05d", i) / probes[(i / 100) % 3], "x");

        std::string system = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win32\n";
        system += "\n[Software\\\\Borland\\\\Delphi\\\\7.0] 1797337979\n#time=1dd8c906b60a2d6\n";
        system += "\"RootDir\"=\"C:\\\\Program Files\\\\Borland\\\\Delphi7\"\n";
        writeText(prefix_ / "system.reg", system);
        userText_ = makeUserHive();
        restore();
    }
    ~BigPrefix()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    const fs::path& path() const { return prefix_; }
    const fs::path& scratch() const { return root_; }
    size_t userBytes() const { return userText_.size(); }
    const std::string& userText() const { return userText_; }

    // The files as they were generated: the user hive, the package files, no backups.
    void restore()
    {
        writeText(prefix_ / "user.reg", userText_);
        for (const auto& entry : fs::directory_iterator(prefix_))
            if (entry.path().extension() == ".bak")
                fs::remove(entry.path());
        for (int i = 0; i < kDisabledPackages; ++i)
            writeText(prefix_ / "drive_c/Bpl/Disabled" / format("dis%04d.bpl", i), "x");
    }

private:
    static std::string makeUserHive()
    {
        std::string text =
            "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
            "#arch=win32\n";
        const std::string d7 = "Software\\\\Borland\\\\Delphi\\\\7.0";
        text += "\n[" + d7 + "\\\\Disabled Packages] 1797337979\n#time=1dd8c906b60a2d6\n";
        for (int i = 0; i < kDisabledPackages; ++i)
            text += "\"" + escape(format("C:\\Bpl\\Disabled\\dis%04d.bpl", i)) + "\"=\"" +
                    (i % 4 == 0 ? format("DelphiX disabled %d", i) : format("Other disabled %d", i)) + "\"\n";
        text += "\n[" + d7 + "\\\\Known Packages] 1797337979\n#time=1dd8c906b60a2d6\n";
        for (int i = 0; i < kKnownPackages; ++i) {
            std::string data = i % 10 == 0   ? format("DelphiX Runtime %d", i)
                               : i % 25 == 1 ? format("Vexil Kit %d", i)
                                             : format("Third-party components %d", i);
            text += "\"" + escape(format("$(DELPHI)\\Bpl\\Package%04d.bpl", i)) + "\"=\"" + data + "\"\n";
        }
        std::string list;
        for (int i = 0; i < kEntries; ++i) {
            // A third in other letter cases, as paths typed by people are.
            const char* pattern = i % 3 == 0 ? "c:\\LIBS\\p%03d\\src%05d" : "C:\\Libs\\P%03d\\Src%05d";
            list += format(pattern, i % kFolders, i) + ";";
        }
        text += "\n[" + d7 + "\\\\Library] 1797337979\n#time=1dd8c906b60a2d6\n";
        text += "\"Browsing Path\"=\"" + escape(list) + "\"\n";
        text += "\"Search Path\"=\"" + escape(list) + "\"\n";
        text += "\n[" + d7 + "\\\\Palette] 1797337979\n#time=1dd8c906b60a2d6\n";
        text += "\"Standard\"=\"TButton;TEdit\"\n\"DelphiX\"=\"TDXDraw;TDXTimer\"\n";
        // The rest of a user's configuration, which a run leaves as it is.
        for (int k = 0; text.size() < kUserHiveBytes; ++k) {
            text += "\n[Software\\\\Vendor\\\\Application\\\\Settings" + format("%05d", k) +
                    "] 1797337979\n#time=1dd8c906b60a2d6\n";
            for (int v = 0; v < 8; ++v)
                text += "\"Value" + format("%d", v) + "\"=\"" + std::string(40, static_cast<char>('a' + v)) + "\"\n";
        }
        return text;
    }

    fs::path root_;
    fs::path prefix_;
    std::string userText_;
};

class Host : public installer::EngineHost {
public:
    std::string vexilFolder() const override { return "C:\\Kit\\Source\\"; }
    std::string directXFolder() const override { return "C:\\Kit\\directx8"; }
    void clearLog() override { lines = 0; }
    void appendLog(const std::string&) override { ++lines; }
    void setBusy(bool) override {}
    size_t lines = 0;
};

BigPrefix& bigPrefix()
{
    static BigPrefix prefix;
    return prefix;
}

registry::WineServerPlaces nowhere()
{
    // No server folder can be found there, and /proc is looked at as in the program.
    registry::WineServerPlaces places = registry::WineServerPlaces::forThisProcess();
    places.runUser = places.tmp = places.upstreamTmp = "/nonexistent";
    return places;
}

// What the floor writes: both hives as read, and with `backup` also the copy of the user hive
// that Go! makes beside it, with its owner and permission bits.
enum class FloorWrites { hives, hivesAndBackup };

void Floor(benchmark::State& state, FloorWrites writes)
{
    BigPrefix& prefix = bigPrefix();
    prefix.restore();
    const fs::path backup = prefix.path() / "user.reg.floor.bak";
    struct stat hive {};
    ::stat((prefix.path() / "user.reg").c_str(), &hive);
    for (auto _ : state) {
        auto opened = registry::WinePrefixStore::open(prefix.path(), registry::Access::readWrite, nowhere());
        if (!opened.ok) {
            state.SkipWithError(registry::describeStoreFailure(opened.error).c_str());
            return;
        }
        const auto& store = opened.value;
        if (writes == FloorWrites::hivesAndBackup) {
            const auto made = files::writeNewFile(backup, prefix.userText(), hive.st_mode & 0777,
                                                  files::FileOwner{hive.st_uid, hive.st_gid});
            if (!made.ok || made.value != files::NewFile::written) {
                state.SkipWithError(made.ok ? "the backup's name is taken" : made.error.text().c_str());
                break;
            }
        }
        for (registry::RootKey root : {registry::RootKey::localMachine, registry::RootKey::currentUser})
            if (const auto written = files::writeFileAtomically(store->fileOf(root), store->hive(root).serialize());
                !written.ok) {
                state.SkipWithError(written.error.text().c_str());
                return;
            }
        if (writes == FloorWrites::hivesAndBackup) {
            state.PauseTiming();
            fs::remove(backup);
            state.ResumeTiming();
        }
    }
}

void Run(benchmark::State& state, bool apply)
{
    BigPrefix& prefix = bigPrefix();
    files::FileSystem files(files::PathMapper(prefix.path(), files::PrefixArch::win32),
                            prefix.path() / "VexilInstaller");
    Host host;
    installer::InstallEngine engine(host, files,
                                    [&](registry::Access access) -> installer::RegistryOpener::result_type {
                                        return registry::WinePrefixStore::open(prefix.path(), access, nowhere());
                                    });
    for (auto _ : state) {
        state.PauseTiming();
        prefix.restore();
        state.ResumeTiming();
        engine.RunInstall(apply);
    }
    state.counters["log_lines"] = static_cast<double>(host.lines);
}

// Preview! or Go! clicked on the window, whose log takes every line of the run.
void WindowRun(benchmark::State& state, bool apply)
{
    BigPrefix& prefix = bigPrefix();
    installer::Services services{
        files::FileSystem(files::PathMapper(prefix.path(), files::PrefixArch::win32), prefix.path() / "VexilInstaller"),
        [&](registry::Access access) -> installer::RegistryOpener::result_type {
            return registry::WinePrefixStore::open(prefix.path(), access, nowhere());
        }};
    // The settings go to the scratch folder, never beside the benchmark.
    services.settingsPlaces.canWrite = [](const fs::path&) { return false; };
    services.settingsPlaces.configHome = [&] { return prefix.scratch() / "config"; };
    installer::TfrmMain form(std::move(services));
    // By the names the window's form gives them.
    form.findChild<QLineEdit*>("edVexil")->setText("C:\\Kit\\Source\\");
    form.findChild<QLineEdit*>("edDirectX")->setText("C:\\Kit\\directx8");
    form.show();
    QPushButton* button = form.findChild<QPushButton*>(apply ? "btGoForReal" : "btGo");
    for (auto _ : state) {
        state.PauseTiming();
        prefix.restore();
        state.ResumeTiming();
        button->click();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    vexil::bench::BenchApplication application(argc, argv);
    // Go! asks before it runs; the scripted box answers Yes.
    application.get().setMessagePresenter(std::make_shared<testing::ScriptedMessagePresenter>());
    if (!vexil::bench::initialize(argc, argv))
        return 1;
    // Each run against the floor, real time: what the user waits for, disk writes included.
    for (const char* name : {"installer_preview", "installer_go"}) {
        const std::string caseName = name;
        const bool apply = caseName == "installer_go";
        benchmark::RegisterBenchmark((caseName + "/ours").c_str(), [apply](benchmark::State& s) { Run(s, apply); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        const std::string windowCase = "installer_window_" + caseName.substr(std::string("installer_").size());
        benchmark::RegisterBenchmark((windowCase + "/ours").c_str(),
                                     [apply](benchmark::State& s) { WindowRun(s, apply); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const std::string& each : {caseName, windowCase}) {
            benchmark::RegisterBenchmark((each + "/floor").c_str(),
                                         [](benchmark::State& s) { Floor(s, FloorWrites::hives); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            if (apply)
                benchmark::RegisterBenchmark((each + "/floor_bak").c_str(),
                                             [](benchmark::State& s) { Floor(s, FloorWrites::hivesAndBackup); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            vexil::bench::setGoal(each, 1.0 / 3, "floor");
        }
    }
    return vexil::bench::runAll();
}
