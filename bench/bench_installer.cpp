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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vexil;

namespace {

// The configuration of the 5.4 MB hive; other sizes scale every count with the hive.
struct Shape {
    int entries = 30001;
    int knownPackages = 4001;
    int disabledPackages = 400;
    int folders = 300;
    size_t userHiveBytes = 5'400'000;

    static Shape ofMegabytes(double megabytes)
    {
        const double scale = megabytes * 1e6 / 5'400'000;
        auto scaled = [&](int count) { return std::max(1, static_cast<int>(count * scale)); };
        Shape shape;
        shape.entries = scaled(30001);
        shape.knownPackages = scaled(4001);
        shape.disabledPackages = scaled(400);
        shape.folders = scaled(300);
        shape.userHiveBytes = static_cast<size_t>(megabytes * 1e6);
        return shape;
    }
};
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
    explicit BigPrefix(Shape shape = {}) : shape_(shape)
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
        for (int p = 0; p < shape_.folders; ++p)
            fs::create_directories(c / "Libs" / format("P%03d", p));
        // Every hundredth entry names a folder that exists and holds one of the probe files.
        for (int i = 0; i < shape_.entries; i += 100)
            writeText(c / "Libs" / format("P%03d", i % shape_.folders) / format("Src%05d", i) / probes[(i / 100) % 3],
                      "x");

        std::string system = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win32\n";
        system += "\n[Software\\\\Borland\\\\Delphi\\\\7.0] 1797337979\n#time=1dd8c906b60a2d6\n";
        system += "\"RootDir\"=\"C:\\\\Program Files\\\\Borland\\\\Delphi7\"\n";
        writeText(prefix_ / "system.reg", system);
        userText_ = makeUserHive(shape_);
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
    const Shape& shape() const { return shape_; }

    // The files as they were generated: the user hive, the package files, no backups.
    void restore()
    {
        writeText(prefix_ / "user.reg", userText_);
        for (const auto& entry : fs::directory_iterator(prefix_))
            if (entry.path().extension() == ".bak")
                fs::remove(entry.path());
        for (int i = 0; i < shape_.disabledPackages; ++i)
            writeText(prefix_ / "drive_c/Bpl/Disabled" / format("dis%04d.bpl", i), "x");
        // What a run took away goes too.
        for (const auto& entry : fs::directory_iterator(prefix_))
            if (entry.path().extension() == ".removed")
                fs::remove_all(entry.path());
    }

private:
    static std::string makeUserHive(const Shape& shape)
    {
        std::string text =
            "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
            "#arch=win32\n";
        const std::string d7 = "Software\\\\Borland\\\\Delphi\\\\7.0";
        text += "\n[" + d7 + "\\\\Disabled Packages] 1797337979\n#time=1dd8c906b60a2d6\n";
        for (int i = 0; i < shape.disabledPackages; ++i)
            text += "\"" + escape(format("C:\\Bpl\\Disabled\\dis%04d.bpl", i)) + "\"=\"" +
                    (i % 4 == 0 ? format("DelphiX disabled %d", i) : format("Other disabled %d", i)) + "\"\n";
        text += "\n[" + d7 + "\\\\Known Packages] 1797337979\n#time=1dd8c906b60a2d6\n";
        for (int i = 0; i < shape.knownPackages; ++i) {
            std::string data = i % 10 == 0   ? format("DelphiX Runtime %d", i)
                               : i % 25 == 1 ? format("Vexil Kit %d", i)
                                             : format("Third-party components %d", i);
            text += "\"" + escape(format("$(DELPHI)\\Bpl\\Package%04d.bpl", i)) + "\"=\"" + data + "\"\n";
        }
        std::string list;
        for (int i = 0; i < shape.entries; ++i) {
            // A third in other letter cases, as paths typed by people are.
            const char* pattern = i % 3 == 0 ? "c:\\LIBS\\p%03d\\src%05d" : "C:\\Libs\\P%03d\\Src%05d";
            list += format(pattern, i % shape.folders, i) + ";";
        }
        text += "\n[" + d7 + "\\\\Library] 1797337979\n#time=1dd8c906b60a2d6\n";
        text += "\"Browsing Path\"=\"" + escape(list) + "\"\n";
        text += "\"Search Path\"=\"" + escape(list) + "\"\n";
        text += "\n[" + d7 + "\\\\Palette] 1797337979\n#time=1dd8c906b60a2d6\n";
        text += "\"Standard\"=\"TButton;TEdit\"\n\"DelphiX\"=\"TDXDraw;TDXTimer\"\n";
        // The rest of a user's configuration, which a run leaves as it is.
        for (int k = 0; text.size() < shape.userHiveBytes; ++k) {
            text += "\n[Software\\\\Vendor\\\\Application\\\\Settings" + format("%05d", k) +
                    "] 1797337979\n#time=1dd8c906b60a2d6\n";
            for (int v = 0; v < 8; ++v)
                text += "\"Value" + format("%d", v) + "\"=\"" + std::string(40, static_cast<char>('a' + v)) + "\"\n";
        }
        return text;
    }

    Shape shape_;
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

// The prefix with a user hive of about `megabytes` MB, made once.
BigPrefix& bigPrefix(double megabytes = 5.4)
{
    static std::map<double, std::unique_ptr<BigPrefix>> prefixes;
    std::unique_ptr<BigPrefix>& prefix = prefixes[megabytes];
    if (!prefix)
        prefix = std::make_unique<BigPrefix>(Shape::ofMegabytes(megabytes));
    return *prefix;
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

// The least any run costs that reads the hives, whatever its parser: read both files whole
// and split them into lines; an apply run also writes each back and flushes it to disk
// (write, fsync), into a file beside it.
// With `probes`, also what any run costs that looks at the folders its paths name: one fstatat
// of each distinct entry of the library path (the browsing path repeats it), spelled as on disk,
// relative to the open drive folder; the letter cases people typed cost nothing there.
void IoFloor(benchmark::State& state, double megabytes, bool apply, bool probes = false)
{
    BigPrefix& prefix = bigPrefix(megabytes);
    prefix.restore();
    const fs::path hives[] = {prefix.path() / "system.reg", prefix.path() / "user.reg"};
    std::vector<std::string_view> lines;
    std::vector<std::string> entries;
    if (probes)
        for (int i = 0; i < prefix.shape().entries; ++i)
            entries.push_back(format("Libs/P%03d/Src%05d", i % prefix.shape().folders, i));
    const int drive = ::open((prefix.path() / "drive_c").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        int found = 0;
        for (const std::string& entry : entries) {
            struct stat st {};
            found += ::fstatat(drive, entry.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        benchmark::DoNotOptimize(found);
        for (const fs::path& hive : hives) {
            std::string text;
            if (!files::readWholeFile(hive, text).ok) {
                state.SkipWithError("a hive cannot be read");
                return;
            }
            lines.clear();
            for (size_t start = 0; start < text.size();) {
                size_t end = text.find('\n', start);
                end = end == std::string::npos ? text.size() : end + 1;
                lines.emplace_back(text.data() + start, end - start);
                start = end;
            }
            benchmark::DoNotOptimize(lines.data());
            if (!apply)
                continue;
            const fs::path copy = hive.string() + ".floor";
            const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            std::string joined;
            joined.reserve(text.size());
            for (std::string_view line : lines)
                joined.append(line);
            const bool written = fd >= 0 &&
                                 ::write(fd, joined.data(), joined.size()) == static_cast<ssize_t>(joined.size()) &&
                                 ::fsync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!written) {
                state.SkipWithError("a hive's copy cannot be written");
                return;
            }
        }
    }
    if (drive >= 0)
        ::close(drive);
    for (const fs::path& hive : hives)
        fs::remove(hive.string() + ".floor");
}

void Run(benchmark::State& state, bool apply, double megabytes = 5.4)
{
    BigPrefix& prefix = bigPrefix(megabytes);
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
    state.counters["hive_mb"] = static_cast<double>(prefix.userBytes()) / 1e6;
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
    // Each run against the floors, real time: what the user waits for, disk writes included.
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
            // The floor of earlier runs, kept for comparison: our own parser and writer.
            benchmark::RegisterBenchmark((each + "/floor").c_str(),
                                         [](benchmark::State& s) { Floor(s, FloorWrites::hives); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            if (apply)
                benchmark::RegisterBenchmark((each + "/floor_bak").c_str(),
                                             [](benchmark::State& s) { Floor(s, FloorWrites::hivesAndBackup); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            benchmark::RegisterBenchmark((each + "/io_floor").c_str(),
                                         [apply](benchmark::State& s) { IoFloor(s, 5.4, apply); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark((each + "/probe_floor").c_str(),
                                         [apply](benchmark::State& s) { IoFloor(s, 5.4, apply, true); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            vexil::bench::setGoal(each, 1.0 / 3, "io_floor");
        }
        // The same run at 1 and 20 MB: linear in the hive when the ratio to the floor (linear
        // itself) stays.
        for (const double megabytes : {1.0, 20.0}) {
            const std::string sized = caseName + "_" + std::to_string(static_cast<int>(megabytes)) + "mb";
            benchmark::RegisterBenchmark((sized + "/ours").c_str(),
                                         [apply, megabytes](benchmark::State& s) { Run(s, apply, megabytes); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark((sized + "/io_floor").c_str(),
                                         [apply, megabytes](benchmark::State& s) { IoFloor(s, megabytes, apply); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(
                (sized + "/probe_floor").c_str(),
                [apply, megabytes](benchmark::State& s) { IoFloor(s, megabytes, apply, true); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            vexil::bench::setGoal(sized, 1.0 / 3, "io_floor");
        }
    }
    return vexil::bench::runAll();
}
