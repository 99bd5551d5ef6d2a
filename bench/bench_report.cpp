// The night report: rebuilding it (the report and the rig's optics) and its first paint (the ribbon, the gauge, the
// sticks, the sparks and the filters' bars) for a generated night of 1,000 frames among 5,000 frames of the same
// rig on earlier nights, against one verdict pass of the same frames (what every W or S already costs). Each
// rebuild follows a verdict change of one of tonight's frames, as after a W or S; the first (a cold rebuild, with
// nothing to reuse) is printed apart. The ribbon is painted as the window paints it, through a canvas kept between
// paints onto a picture kept between paints. The two are timed by turns, medians of 5, and the ratio printed: the goal is
// at most 0.5.
#include "support/BenchFolder.h"
#include "support/SmallLight.h"

#include "common/NumberCulture.h"
#include "grading/ScreeningThresholds.h"
#include "grading/SessionRules.h"
#include "services/NightVision.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/report/ReportPanel.h"
#include "viewmodels/report/paint/FieldCharts.h"
#include "viewmodels/report/paint/RibbonCanvas.h"
#include "viewmodels/report/paint/SmallCharts.h"
#include "workflow/FrameScan.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace halvorn;

constexpr int NightFrames = 1000;
constexpr int HistoryFrames = 5000;
constexpr int Rounds = 5;
constexpr double Goal = 0.5;

// One measured light frame, copied: the night's 1,000 frames 30 s apart from 20:00, every seventh lost, and 5,000
// of the same rig on the 50 nights before.
std::vector<std::shared_ptr<FrameResult>> Records() {
    const bench::BenchFolder folder("report");
    const auto path = folder / "Light_M94_30.0s_Bin1_0001.fits";
    testing::WriteSmallLight(path, 11);
    const FrameResult measured =
        FrameScan::MeasureFrame(path, ScreeningThresholds{}.ToRuleSettings(), NumberCulture::Invariant());
    std::vector<std::shared_ptr<FrameResult>> records;
    for (int i = 0; i < NightFrames + HistoryFrames; ++i) {
        auto copy = std::make_shared<FrameResult>(measured);
        const bool tonight = i < NightFrames;
        const int night = tonight ? 0 : 1 + (i - NightFrames) / 100;
        const int second = tonight ? i * 30 : (i - NightFrames) % 100 * 60;
        copy->Path = fmt::format("/nights/{:02}/Light_M94_30.0s_Bin1_{:04}.fits", night, i);
        copy->Object = "M 94";
        copy->ExpTime = "30";
        copy->Filter = i % 3 == 0 ? "Ha" : "L";
        copy->DateObs = fmt::format("2024-{:02}-{:02}T{:02}:{:02}:{:02}", 4 - night / 20, 28 - night % 20,
                                    20 + second / 3600, second / 60 % 60, second % 60);
        copy->Verdict = i % 7 == 0 ? "bad" : "good";
        if (i % 7 == 0) {
            copy->Reasons = {"trailed stars (23% longer than wide)"};
        }
        records.push_back(std::move(copy));
    }
    return records;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Milliseconds(std::chrono::steady_clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// What the window keeps between paints: the picture painted on and the ribbon's canvas.
struct Kept {
    QImage Picture{1200, 240, QImage::Format_ARGB32_Premultiplied};
    app::RibbonCanvas Ribbon;
};

void PaintReport(const app::ReportPanel& panel, Kept& kept) {
    const SessionReport& report = *panel.NightReport();
    QPainter painter(&kept.Picture);
    kept.Ribbon.Paint(painter, QSizeF(1200, 240), &report, panel.ReportFrameIndex(), panel.Ink());
    app::FieldCharts::SamplingGauge(painter, QSizeF(500, 150), &report, panel.Ink());
    if (panel.NightOptics()) {
        app::FieldCharts::Sticks(painter, QSizeF(300, 200), &panel.NightOptics()->Optics, panel.Ink());
    }
    app::SmallCharts::Sparkline(painter, QSizeF(260, 26), report.KeptSpark(), app::SparkMode::Bars, {}, panel.Ink());
    app::SmallCharts::Sparkline(painter, QSizeF(260, 26), report.FwhmSpark(), app::SparkMode::Line, {}, panel.Ink());
    for (const FilterKept& filter : report.Filters) {
        app::SmallCharts::SegmentBar(painter, QSizeF(300, 16), &filter, panel.Ink());
    }
}

void ReportAgainstVerdictPass(benchmark::State& state) {
    const app::NightVision night(false);
    const app::FrameRowLook look(night);
    const auto records = Records();
    std::vector<std::unique_ptr<app::FrameRow>> owned;
    std::vector<app::FrameRow*> rows;
    for (const auto& record : records) {
        owned.push_back(std::make_unique<app::FrameRow>(record, look));
        rows.push_back(owned.back().get());
    }
    app::ReportPanel panel({.LightRows = [&] { return rows; },
                            .Anchor = [&] { return rows.front(); },
                            .SelectedRow = [] { return nullptr; },
                            .SelectRow = [](app::FrameRow*) {},
                            .OpenRow = [](app::FrameRow*) {},
                            .CopyText = [](const QString&) {},
                            .Status = [](const QString&, bool) {}});
    const RuleSettings settings = ScreeningThresholds{}.ToRuleSettings();
    std::vector<const FrameResult*> history;
    for (int i = NightFrames; i < NightFrames + HistoryFrames; ++i) {
        history.push_back(records[static_cast<std::size_t>(i)].get());
    }

    Kept kept;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        panel.RefreshReport();
        PaintReport(panel, kept);
        const double coldMs = Milliseconds(std::chrono::steady_clock::now() - start);
        std::vector<double> reports;
        std::vector<double> passes;
        std::vector<double> builds;
        for (int round = 0; round < Rounds; ++round) {
            std::vector<FrameResult> copies;
            for (int i = 0; i < NightFrames; ++i) {
                copies.push_back(*records[static_cast<std::size_t>(i)]);
            }
            std::vector<FrameResult*> frames;
            for (FrameResult& copy : copies) {
                frames.push_back(&copy);
            }
            start = std::chrono::steady_clock::now();
            SessionRules::Apply(frames, settings, history, NumberCulture::Invariant());
            passes.push_back(Milliseconds(std::chrono::steady_clock::now() - start));

            // The pass turned one of tonight's frames the other way.
            FrameResult& turned = *records[static_cast<std::size_t>(1 + round * 7 % (NightFrames - 1))];
            turned.Verdict = turned.Verdict == "bad" ? "good" : "bad";
            start = std::chrono::steady_clock::now();
            panel.RefreshReport();
            const auto built = std::chrono::steady_clock::now();
            PaintReport(panel, kept);
            const auto painted = std::chrono::steady_clock::now();
            reports.push_back(Milliseconds(painted - start));
            builds.push_back(Milliseconds(built - start));
        }
        const double report = Median(reports);
        const double pass = Median(passes);
        state.SetIterationTime(report / 1000);
        state.counters["ReportMs"] = report;
        state.counters["VerdictPassMs"] = pass;
        state.counters["Ratio"] = report / pass;
        state.counters["BuildMs"] = Median(builds);
        state.counters["ColdMs"] = coldMs;
        fmt::print("Report and first paint after a verdict change {:.1f} ms (cold {:.1f} ms), verdict pass {:.1f} ms: "
                   "{:.2f}x ({} the goal of {:.1f}x)\n",
                   report, coldMs, pass, report / pass, report / pass <= Goal ? "meets" : "misses", Goal);
    }
    if (!panel.NightReport()) {
        state.SkipWithError("no report was built");
    }
}

BENCHMARK(ReportAgainstVerdictPass)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Texts are measured with the platform's fonts; no window is needed.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
