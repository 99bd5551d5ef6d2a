// The main window: its start against a bare window (one ApplicationWindow with a label, same style and flag),
// alternating in one run, headless and (when the run has a display, e.g. under xvfb-run) on X11; its UI thread
// while 1,536 and 32 generated frames (and the shared M 94 frames, when present) are scanned through it; and
// scrolling its frame table, its contact sheet and its results table of 5,000 generated rows one screen per frame
// against the same view of 50; and panning a 6000×4000 picture at 1:1 against still frames of the same picture; and
// opening the editor window on a 6000×4000 colour picture against the editor's model alone opening it; and Edit… on
// a 6000×4000 colour stack shown in viewer mode to the editor's first drawn picture against reading the stack's
// file, with the UI thread's largest stall while the stack is read against its stall in the same window at rest;
// and the stack card's first showing against its showing again.
// The figures and their goals are printed at the end.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/BigColourPicture.h"
#include "support/BusyLights.h"
#include "support/Percentiles.h"
#include "support/StallWatch.h"
#include "support/UiWindow.h"

#include "main/Shell.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/stack/StackPanel.h"
#include "window/EditorOpener.h"
#include "window/LaterParts.h"
#include "window/PictureItem.h"
#include "window/UiProbe.h"
#include "window/ViewerZoom.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

Q_IMPORT_QML_PLUGIN(VeldrinPlugin)

namespace {

namespace fs = std::filesystem;
using namespace halvorn;
using bench::BigColourPicture;
using bench::BigSource;
using bench::Median;
using bench::Named;
using bench::Percentile;
using bench::StallWatch;
using bench::WaitUntil;

constexpr int ScanFrames = 1536;
constexpr int FewScanFrames = 32;
constexpr int DistinctFrames = 8;
constexpr int LongList = 5000;
constexpr int ShortList = 50;
constexpr int SettleMs = 500;

// The milliseconds a program prints to its first frame, started with empty user folders on a platform: a first
// start, so the program's first frame shows the welcome card over the window. The program (not the bare window)
// prints on a second line its UI thread's longest stall after that frame, until its start's later parts are made.
struct Start {
    double FirstFrameMs = -1;
    double StallAfterMs = 0;
};

Start FirstFrame(const QString& program, const QString& platform) {
    const bench::BenchFolder home("ui-start");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home / "config").string()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((home / "data").string()));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString((home / "cache").string()));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("--quit-after-first-frame")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return {};
    }
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    Start start{.FirstFrameMs = lines.value(0).trimmed().toDouble()};
    if (lines.size() > 1) {
        start.StallAfterMs = lines.value(1).trimmed().toDouble();
    }
    return start;
}

std::map<std::string, double> Figures;

void FirstFrameOn(benchmark::State& state, const QString& platform, const std::string& name) {
    if (platform == QStringLiteral("xcb") && std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under xvfb-run for the X11 figures");
        return;
    }
    std::vector<double> program;
    std::vector<double> bare;
    double stallAfter = 0;
    for (auto _ : state) {
        const double bareMs = FirstFrame(QStringLiteral(BARE_WINDOW_PATH), platform).FirstFrameMs;
        const Start start = FirstFrame(QStringLiteral(VELDRIN_PATH), platform);
        if (bareMs < 0 || start.FirstFrameMs < 0) {
            state.SkipWithError("a start failed");
            return;
        }
        bare.push_back(bareMs);
        program.push_back(start.FirstFrameMs);
        stallAfter = std::max(stallAfter, start.StallAfterMs);
        state.SetIterationTime(start.FirstFrameMs / 1000);
    }
    Figures[name + ".program"] = Median(program);
    Figures[name + ".bare"] = Median(bare);
    Figures[name + ".stallAfter"] = stallAfter;
    state.counters["BareMs"] = Median(bare);
    state.counters["ProgramMs"] = Median(program);
    state.counters["StallAfterMs"] = stallAfter;
}

void BM_FirstFrameOffscreen(benchmark::State& state) {
    FirstFrameOn(state, QStringLiteral("offscreen"), "offscreen");
}
BENCHMARK(BM_FirstFrameOffscreen)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstFrameX11(benchmark::State& state) {
    FirstFrameOn(state, QStringLiteral("xcb"), "xcb");
}
BENCHMARK(BM_FirstFrameX11)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// The largest lateness of the UI thread's 10 ms timer while a folder is scanned with metrics through the window.
double ScanStall(const fs::path& folder, int& frames) {
    bench::UiWindow window;
    // The window's first frames are drawn before the probe starts: their time is the start's, not the scan's.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < SettleMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    const bench::BenchFolder probeFolder("ui-probe");
    app::UiProbe probe(probeFolder / "probe.json", window.ViewModel());
    probe.Watch(window.View());
    window.ViewModel().Scan()->SetCalculateMetrics(true);
    window.ViewModel().Scan()->SetFolderPath(QString::fromStdString(folder.string()));
    window.ViewModel().Scan()->Analyse();
    while (window.ViewModel().Scan()->IsBusy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    frames = window.ViewModel().Frames()->FrameCount();
    return nlohmann::json::parse(probe.Answer(false))["timing"]["scanMaxStallMs"].get<double>();
}

void ScanResponsiveness(benchmark::State& state, const fs::path& folder, const std::string& name) {
    double stall = 0;
    int frames = 0;
    for (auto _ : state) {
        stall = std::max(stall, ScanStall(folder, frames));
    }
    if (frames == 0) {
        state.SkipWithError("no frame was listed");
        return;
    }
    state.counters["Frames"] = frames;
    state.counters["MaxStallMs"] = stall;
    Figures[name] = stall;
}

// A folder of that many generated frames, written once for the run.
fs::path GeneratedLights(int frames) {
    static const bench::BenchFolder folder("ui-scan");
    const fs::path lights = folder / fmt::format("lights-{}", frames);
    if (!fs::exists(lights)) {
        bench::WriteBusyLights(lights, frames, DistinctFrames);
    }
    return lights;
}

void BM_ScanGeneratedFrames(benchmark::State& state) {
    ScanResponsiveness(state, GeneratedLights(ScanFrames), "scan.generated");
}
BENCHMARK(BM_ScanGeneratedFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanFewGeneratedFrames(benchmark::State& state) {
    ScanResponsiveness(state, GeneratedLights(FewScanFrames), "scan.few");
}
BENCHMARK(BM_ScanFewGeneratedFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shared M 94 night as a folder a scan lists: the shared folder keeps the camera's frames tile-compressed as
// ".fit.fz", which a scan of a folder passes over (a ".fz" file is no frame), so each is linked once for the run
// under the ".fit" name the camera gave it.
fs::path M94Lights(const fs::path& shared) {
    static const bench::BenchFolder folder("ui-m94");
    for (const auto& entry : fs::directory_iterator(shared)) {
        const fs::path& file = entry.path();
        const fs::path named = folder / (file.extension() == ".fz" ? file.stem() : file.filename()).string();
        if (!fs::exists(named)) {
            fs::create_symlink(file, named);
        }
    }
    return folder.Path();
}

void BM_ScanSharedM94(benchmark::State& state) {
    const fs::path shared = fs::path(HALVORN_SHARED_DATA) / "osc-m94";
    if (!fs::exists(shared)) {
        state.SkipWithError("the shared frames are absent");
        return;
    }
    ScanResponsiveness(state, M94Lights(shared), "scan.m94");
}
BENCHMARK(BM_ScanSharedM94)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// Rows made from generated records, as a scan of that many frames leaves them.
void FillRows(app::MainViewModel& viewModel, int count) {
    for (int i = 0; i < count; ++i) {
        FrameResult record;
        record.Path = fmt::format("/night/2024-09-01 M31/Lights/Light_M31_300.0s_Bin1_{:05}.fits", i);
        record.Measured = true;
        record.NStars = 100 + i % 50;
        record.Verdict = i % 7 == 0 ? "bad" : "good";
        if (i % 7 == 0) {
            record.Reasons = {"trailed stars (40% longer than wide, at 30°)"};
        }
        viewModel.Frames()->InsertRow(std::move(record));
    }
}

// What is scrolled: the frame list, the contact sheet or the results table, with the view that shows it.
struct Scrolled {
    const char* Figure; // the figures' name
    const char* View;   // the view's key
    const char* Item;   // the scrolled item's name
};
constexpr Scrolled FrameList{"scroll", "single", "FramesGrid"};
constexpr Scrolled Sheet{"sheet", "grid", "ContactSheet"};
constexpr Scrolled Results{"table", "table", "ResultsGrid"};

// Scrolls the list from top to bottom one screen per frame; the milliseconds per frame.
void Scroll(benchmark::State& state, int rows, const Scrolled& scrolled = FrameList) {
    bench::UiWindow window;
    // What is timed is scrolling, after the window's start: the parts its start leaves out are made first.
    bench::WaitUntil([&] { return app::LaterParts::AllMade(window.View()); });
    window.View().resize(1280, 800);
    FillRows(window.ViewModel(), rows);
    window.ViewModel().Frames()->SetView(QString::fromLatin1(scrolled.View));
    QCoreApplication::processEvents();
    QQuickItem* list = Named(window.View().contentItem(), QString::fromLatin1(scrolled.Item));
    if (list == nullptr) {
        state.SkipWithError("no such list");
        return;
    }
    bench::FrameWaiter drawn(window.View());
    // Shows the list scrolled to y and waits for that frame.
    // Each frame's milliseconds: the median stands for the list, so a busy machine's stalls do not.
    std::vector<double> frameMs;
    const auto showAt = [&](double y) { frameMs.push_back(drawn.Show([&] { list->setProperty("contentY", y); })); };
    showAt(1);
    showAt(0);
    frameMs.clear();
    const long startKb = ResidentKb();
    long frames = 0;
    for (auto _ : state) {
        const double page = list->height();
        const double end = std::max(0.0, QQmlProperty::read(list, QStringLiteral("contentHeight")).toDouble() - page);
        for (double y = std::min(end, page); y < end; y = std::min(end, y + page)) {
            showAt(y);
            ++frames;
        }
        showAt(end);
        showAt(0);
        frames += 2;
    }
    const double msPerFrame = Median(frameMs);
    const double p95 = Percentile(frameMs, 0.95);
    const double growthMb = static_cast<double>(ResidentKb() - startKb) / 1024;
    state.SetItemsProcessed(frames);
    state.counters["GrowthMB"] = growthMb;
    state.counters["MsPerFrame"] = msPerFrame;
    state.counters["P95Ms"] = p95;
    Figures[fmt::format("{}.{}.growthMB", scrolled.Figure, rows)] = growthMb;
    Figures[fmt::format("{}.{}.msPerFrame", scrolled.Figure, rows)] = msPerFrame;
    Figures[fmt::format("{}.{}.p95Ms", scrolled.Figure, rows)] = p95;
}

void BM_ScrollShortList(benchmark::State& state) {
    Scroll(state, ShortList);
}
BENCHMARK(BM_ScrollShortList)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollLongList(benchmark::State& state) {
    Scroll(state, LongList);
}
BENCHMARK(BM_ScrollLongList)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollShortSheet(benchmark::State& state) {
    Scroll(state, ShortList, Sheet);
}
BENCHMARK(BM_ScrollShortSheet)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollLongSheet(benchmark::State& state) {
    Scroll(state, LongList, Sheet);
}
BENCHMARK(BM_ScrollLongSheet)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollShortTable(benchmark::State& state) {
    Scroll(state, ShortList, Results);
}
BENCHMARK(BM_ScrollShortTable)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollLongTable(benchmark::State& state) {
    Scroll(state, LongList, Results);
}
BENCHMARK(BM_ScrollLongTable)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stack card opened on the scanned frames of a fresh window, once its start and scan have settled: the
// milliseconds from the opening to its frame on screen, the first time and again once closed; medians of the rounds.
void BM_StackCardShown(benchmark::State& state) {
    std::vector<double> first;
    std::vector<double> again;
    for (auto _ : state) {
        bench::UiWindow window;
        app::MainViewModel& model = window.ViewModel();
        model.Scan()->SetCalculateMetrics(true);
        model.Scan()->SetFolderPath(QString::fromStdString(GeneratedLights(FewScanFrames).string()));
        model.Scan()->Analyse();
        WaitUntil([&] { return !model.Scan()->IsBusy(); });
        if (model.Frames()->FrameCount() == 0) {
            state.SkipWithError("no frame was listed");
            return;
        }
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < SettleMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
        bench::FrameWaiter drawn(window.View());
        first.push_back(drawn.Show([&] { model.Stack()->OpenStackDialog(0); }));
        if (!model.Stack()->StackVisible()) {
            state.SkipWithError("the stack card did not open");
            return;
        }
        drawn.Show([&] { model.Stack()->CloseStack(); });
        again.push_back(drawn.Show([&] { model.Stack()->OpenStackDialog(0); }));
        state.SetIterationTime(first.back() / 1000);
    }
    Figures["stackcard.first"] = Median(first);
    Figures["stackcard.again"] = Median(again);
    state.counters["FirstMs"] = Median(first);
    state.counters["AgainMs"] = Median(again);
}
BENCHMARK(BM_StackCardShown)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A picture of that size with some structure in it (a flat one could be drawn from a smaller texture).
QImage BigPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int level = (x * 7 + y * 13 + (x ^ y)) & 0xFF;
            line[x] = qRgb(level, level, level);
        }
    }
    return picture;
}

// The viewer showing a 6000×4000 picture at 1:1, drawn frame by frame: still (the window redrawn as it is) and
// panned a few units each frame, alternating so both see the same load. Milliseconds per frame, best of the rounds.
void BM_PanActualSize(benchmark::State& state) {
    bench::UiWindow window;
    window.View().resize(1280, 800);
    auto* picture = qobject_cast<app::PictureItem*>(Named(window.View().contentItem(), QStringLiteral("HeroImage")));
    QQuickItem* viewport = Named(window.View().contentItem(), QStringLiteral("HeroViewport"));
    auto* zoom = viewport != nullptr ? viewport->findChild<app::ViewerZoom*>() : nullptr;
    if (picture == nullptr || zoom == nullptr) {
        state.SkipWithError("no viewer");
        return;
    }
    picture->setImage(BigPicture(6000, 4000));
    bench::FrameWaiter frames(window.View());
    const auto drawn = [&] { frames.Show(); };
    drawn();
    zoom->actualSize();
    drawn();
    const int uploadsBefore = picture->Uploads();
    constexpr int FramesARound = 60;
    double bestStill = 1e9;
    double bestPan = 1e9;
    double x = 400;
    zoom->beginPan(x, 300);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < FramesARound; ++i) {
            drawn();
        }
        bestStill = std::min(bestStill, static_cast<double>(clock.nsecsElapsed()) / 1e6 / FramesARound);
        clock.restart();
        for (int i = 0; i < FramesARound; ++i) {
            x += i < FramesARound / 2 ? 7 : -7; // back and forth, so the picture stays over the viewport
            zoom->panTo(x, 300);
            drawn();
        }
        bestPan = std::min(bestPan, static_cast<double>(clock.nsecsElapsed()) / 1e6 / FramesARound);
    }
    zoom->endPan(x, 300);
    state.counters["StillMs"] = bestStill;
    state.counters["PanMs"] = bestPan;
    state.counters["Uploads"] = picture->Uploads() - uploadsBefore;
    Figures["pan.stillMs"] = bestStill;
    Figures["pan.panMs"] = bestPan;
    Figures["pan.uploads"] = picture->Uploads() - uploadsBefore;
}
BENCHMARK(BM_PanActualSize)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Milliseconds from the model's opening to its first preview, with nothing on screen.
double ModelFirstPreview(app::AppSettings& settings, const app::NightVision& night) {
    app::QtServices services;
    app::SettingsSaver saver(settings, services);
    std::unique_ptr<app::EditorViewModel> editor;
    QElapsedTimer clock;
    clock.start();
    app::EditorViewModel::Open(BigSource, app::EditorServices{services.Services(), saver, night},
                               [&](std::unique_ptr<app::EditorViewModel> opened) { editor = std::move(opened); },
                               [](const std::string&) {});
    WaitUntil([&] { return editor != nullptr && !editor->View()->ShownPreview().isNull(); });
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    editor.reset();
    return ms;
}

// Milliseconds from the main window's request to the editor window's first frame with the preview drawn.
double WindowFirstPreview(bench::UiWindow& window) {
    const double ms = TimeToFirstPreview(window, [&] { emit window.ViewModel().EditorRequested(BigSource); });
    bench::CloseEditor(window);
    return ms;
}

// Opening the editor window against its model alone, alternating, median of 3.
void BM_EditorFirstFrame(benchmark::State& state) {
    bench::UiWindow window;
    BigColourPicture();
    std::vector<double> model;
    std::vector<double> shown;
    for (auto _ : state) {
        model.push_back(ModelFirstPreview(*window.Settings, *window.Night));
        const double ms = WindowFirstPreview(window);
        if (ms < 0) {
            state.SkipWithError("the editor window drew no picture");
            return;
        }
        shown.push_back(ms);
    }
    Figures["editor.model"] = Median(model);
    Figures["editor.window"] = Median(shown);
    state.counters["ModelMs"] = Median(model);
    state.counters["WindowMs"] = Median(shown);
}
BENCHMARK(BM_EditorFirstFrame)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window's stall at rest over a second: the floor that the machine's load alone gives.
double RestingStall() {
    StallWatch watch([] { return true; });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return watch.LargestMs();
}

// Edit… on a 6000x4000 colour stack file shown in viewer mode, against reading that file with the FITS reader,
// alternating, median of 3; and the UI thread's largest stall while the stack is read for the editor, against the
// same window at rest.
void BM_EditFromViewer(benchmark::State& state) {
    bench::UiWindow window;
    const fs::path stack = window.Home / "m94_0001.fits";
    {
        const app::LinearPicture& picture = BigColourPicture();
        const std::vector<std::span<const float>> planes(picture.Planes.begin(), picture.Planes.end());
        const FitsWriter::Cards cards{{"XKGAINR", "1.2"}, {"XKGAINB", "0.9"}};
        FitsWriter::WritePlanes(stack, planes, picture.Width, picture.Height, &cards);
    }
    window.ViewModel().Open()->OpenFiles({QString::fromStdString(stack.string())});
    WaitUntil([&] { return window.ViewModel().Edit()->CanEdit() && !window.ViewModel().Scan()->IsBusy(); });
    if (!window.ViewModel().Edit()->CanEdit()) {
        state.SkipWithError("the stack was not shown in viewer mode");
        return;
    }
    std::vector<double> read;
    std::vector<double> edited;
    std::vector<double> stalls;
    std::vector<double> resting;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        FitsImage image = FitsReader::Read(stack);
        read.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        image.Release();
        resting.push_back(RestingStall());
        // The stack is read by the hand-off's header read and then by the editor, while its window is built.
        const StallWatch reading([&] {
            const app::EditorOpener& opener = window.Shell->Editor();
            return window.ViewModel().Edit()->IsReading() || opener.Building() ||
                   (opener.Controller() != nullptr && opener.Controller()->Model()->ReadingPicture());
        });
        const double ms = TimeToFirstPreview(window, [&] { window.ViewModel().Edit()->AskToEdit(); });
        bench::CloseEditor(window);
        if (ms < 0) {
            state.SkipWithError("the editor window drew no picture");
            return;
        }
        edited.push_back(ms);
        stalls.push_back(reading.LargestMs());
    }
    Figures["edit.read"] = Median(read);
    Figures["edit.window"] = Median(edited);
    Figures["edit.stall"] = *std::ranges::max_element(stalls);
    Figures["edit.resting"] = *std::ranges::max_element(resting);
    state.counters["ReadMs"] = Median(read);
    state.counters["EditMs"] = Median(edited);
    state.counters["ReadStallMs"] = Figures["edit.stall"];
    state.counters["RestingStallMs"] = Figures["edit.resting"];
}
BENCHMARK(BM_EditFromViewer)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintFigures(const bench::BenchTimes&) {
    for (const char* platform : {"offscreen", "xcb"}) {
        const double program = Figures[fmt::format("{}.program", platform)];
        const double bare = Figures[fmt::format("{}.bare", platform)];
        if (program > 0 && bare > 0) {
            fmt::print("First frame with the welcome card ({}): {:.0f} ms against the bare window's {:.0f} ms: {:.2f}x "
                       "(goal: at most 3x); longest UI-thread stall after it: {:.0f} ms (goal: at most 50 ms)\n",
                       platform, program, bare, program / bare, Figures[fmt::format("{}.stallAfter", platform)]);
        }
    }
    for (const auto& [key, frames] : {std::pair{"scan.generated", ScanFrames}, std::pair{"scan.few", FewScanFrames}}) {
        if (Figures.count(key)) {
            fmt::print("scanMaxStallMs, the largest UI-thread stall scanning {} generated frames: {:.1f} ms (goal: at "
                       "most 100 ms)\n",
                       frames, Figures[key]);
        }
    }
    if (Figures.count("scan.m94")) {
        fmt::print("Largest UI-thread stall scanning the M 94 frames: {:.1f} ms (goal: at most 50 ms)\n",
                   Figures["scan.m94"]);
    }
    const auto shortFrame = Figures.find(fmt::format("scroll.{}.msPerFrame", ShortList));
    const auto longFrame = Figures.find(fmt::format("scroll.{}.msPerFrame", LongList));
    if (shortFrame != Figures.end() && longFrame != Figures.end()) {
        fmt::print(
            "Scrolling {} rows a screen per frame: {:.2f} ms a frame (median) against {:.2f} ms for {} rows: {:.2f}x "
            "(goals: at most 1.25x and 16.7 ms)\n",
            LongList, longFrame->second, shortFrame->second, ShortList, longFrame->second / shortFrame->second);
        fmt::print("Resident memory after the pass over {} rows: {:.1f} MB above its start (goal: at most 50 MB)\n",
                   LongList, Figures[fmt::format("scroll.{}.growthMB", LongList)]);
    }
    for (const Scrolled& scrolled : {Sheet, Results}) {
        const auto shortP95 = Figures.find(fmt::format("{}.{}.p95Ms", scrolled.Figure, ShortList));
        const auto longP95 = Figures.find(fmt::format("{}.{}.p95Ms", scrolled.Figure, LongList));
        if (shortP95 != Figures.end() && longP95 != Figures.end()) {
            fmt::print("Scrolling the {} over {} rows a screen per frame: {:.2f} ms a frame (95th percentile) against "
                       "{:.2f} ms for {} rows: {:.2f}x (goals: at most 1.25x and 16.7 ms)\n",
                       scrolled.Item, LongList, longP95->second, shortP95->second, ShortList,
                       longP95->second / shortP95->second);
        }
    }
    if (Figures.count("stackcard.first")) {
        fmt::print("The stack card's first showing on a settled window: {:.1f} ms to its frame against {:.1f} ms when "
                   "shown again (goal: no stall over 50 ms)\n",
                   Figures["stackcard.first"], Figures["stackcard.again"]);
    }
    if (Figures.count("pan.panMs")) {
        fmt::print("Panning a 6000x4000 picture at 1:1: {:.2f} ms a frame against {:.2f} ms for a still frame: {:.2f}x "
                   "(goal: at most 1.25x); textures uploaded while panning: {:.0f} (goal: 0)\n",
                   Figures["pan.panMs"], Figures["pan.stillMs"], Figures["pan.panMs"] / Figures["pan.stillMs"],
                   Figures["pan.uploads"]);
    }
    if (Figures.count("editor.window")) {
        fmt::print("Editor window's first picture of a 6000x4000 colour picture: {:.0f} ms against the model's own "
                   "{:.0f} ms: {:.2f}x (goal: at most 1.5x)\n",
                   Figures["editor.window"], Figures["editor.model"],
                   Figures["editor.window"] / Figures["editor.model"]);
    }
    if (Figures.count("edit.window")) {
        const double ratio = Figures["edit.window"] / Figures["edit.read"];
        fmt::print("Edit… on a 6000x4000 colour stack to the editor's first drawn picture: {:.0f} ms against reading "
                   "the stack's file, {:.0f} ms: {:.2f}x (goal: at most 2.5x, {})\n",
                   Figures["edit.window"], Figures["edit.read"], ratio, ratio <= 2.5 ? "met" : "NOT met");
        const double stall = Figures["edit.stall"];
        fmt::print("Largest UI-thread stall while the stack is read for the editor: {:.1f} ms against {:.1f} ms for "
                   "the window at rest (goal: at most 50 ms, {})\n",
                   stall, Figures["edit.resting"], stall <= 50 ? "met" : "NOT met");
    }
}

} // namespace

int main(int argc, char** argv) {
    // The benchmark's own windows are headless; the X11 starts use the run's display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    return bench::RunAndSummarise(
        argc, argv, [] {}, PrintFigures);
}
