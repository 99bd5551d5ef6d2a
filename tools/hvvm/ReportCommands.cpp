/*
 * Builds the night's report from the session and returns its data, or draws its charts and share
 * card and can write them as PNG. The report commands go through ShowReport first, which waits for
 * a quiet session and switches to the report view; the report panel is read after that. Pictures
 * are painted off screen by the same painters whatever the output: PaintPng sets up the canvas for
 * the charts, while the share card renders its own image, and both are written by SavePng. A night
 * without a report is a normal case and is passed on as null. The copy and save commands use the
 * panel's own actions and report what reached the clipboard or the status bar.
 */
#include "Commands.h"

#include "common/InvariantNumber.h"
#include "common/PartFile.h"
#include "services/NightVision.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/report/paint/FieldCharts.h"
#include "viewmodels/report/paint/RibbonPainter.h"
#include "viewmodels/report/paint/ShareCard.h"
#include "viewmodels/report/paint/SmallCharts.h"
#include "workflow/report/SessionReportJson.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <fmt/format.h>

#include <stdexcept>
#include <string>

namespace halvorn::hvvm {
namespace {

// Switches to the report view once the scan and any move are done, so the report is built from settled rows.
void ShowReport(Session& session) {
    auto& vm = session.ViewModel;
    if (!session.WaitUntil([&] { return !vm.Scan()->IsBusy() && !vm.Move()->IsMoving(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    vm.Frames()->SetView("report");
    session.Settle();
}

// Accepts a text only if the whole of it is an integer. std::stoi stops at the first character it
// can't use, so 12x reads as 12 with 2 of 3 characters used and is refused. Negative numbers pass,
// so callers that index with the result check the range themselves.
int Count(const std::string& text, const std::string& usage) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size()) {
            return value;
        }
    } catch (const std::logic_error&) {
    }
    throw std::invalid_argument(usage);
}

// Like Count, but for sizes and scales: the value must be above 0 and at most 8192. The
// comparisons also turn away nan, for which both are false, and inf, which is above the limit.
double Number(const std::string& text, const std::string& usage) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used == text.size() && value > 0 && value <= 8192) {
            return value;
        }
    } catch (const std::logic_error&) {
    }
    throw std::invalid_argument(usage);
}

// The panel's colours, or the night's with --night (whatever the run's night vision).
app::ReportInk InkOf(const app::ReportPanel& panel, bool night, const app::NightVision& nightColours) {
    // The culture is the panel's in both cases; the night option changes colours, not how numbers
    // are written.
    return app::ReportInk(night ? nightColours : panel.Ink().Night(), panel.Ink().Culture());
}

// A chart painted at a scale onto a fresh picture of the report's ground, written as PNG through "<path>.part".
template <typename Draw>
void PaintPng(const std::string& path, QSizeF size, double scale, const Draw& draw) {
    // Rounded up so that a fractional size loses no edge: 100.3 at scale 2 is 200.6 and gives 201
    // pixels.
    QImage picture(QSize(static_cast<int>(std::ceil(size.width() * scale)),
                         static_cast<int>(std::ceil(size.height() * scale))),
                   QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content. Pixels that draw leaves alone stay transparent in the
    // PNG.
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is saved. The scale is set on the
        // painter, so draw works in unscaled units whatever the size of the picture.
        QPainter painter(&picture);
        painter.scale(scale, scale);
        draw(painter);
    }
    // With no path the chart is painted all the same, because a caller may need what the painter
    // returns and not the file.
    if (!path.empty()) {
        SavePng(picture, path);
    }
}

Json Utc(std::optional<UtcTime> time) {
    return time ? Json(SessionReport::UtcSeconds(*time)) : Json(nullptr);
}

Json Marks(const std::vector<app::RibbonPainter::Mark>& marks) {
    Json list = Json::array();
    for (const auto& mark : marks) {
        list.push_back({{"Kind", mark.Kind.toStdString()}, {"Utc", Utc(mark.Utc)}, {"Text", mark.Text.toStdString()}});
    }
    return list;
}

} // namespace

// The format is named because the image is saved under the part file's name, whose ending need not
// tell Qt that it is a PNG. A failed save throws inside the callback, and the message names the
// path the caller asked for.
void SavePng(const QImage& picture, const std::string& path) {
    WriteThroughPart(path, [&](const std::filesystem::path& part) {
        if (!picture.save(QString::fromStdString(part.string()), "PNG")) {
            throw std::runtime_error(fmt::format("Could not write {}.", path));
        }
    });
}

// --session counts only as the first option, because the session has to be selected before the
// report is built. The remaining options act on the finished report and run in the order given.
Json RunReport(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm report [--session KEY] [--select N] [--step N] [--open] [--text]";
    auto& vm = session.ViewModel;
    if (args.size() >= 2 && args[0] == "--session") {
        const QString key = QString::fromStdString(args[1]);
        if (!vm.Rail()->SelectSessionByKey(key) && !vm.Rail()->SelectSessionByKey("s:" + key)) {
            throw std::invalid_argument("hvvm report: no rail node has the key " + args[1]);
        }
        session.Settle();
    }
    ShowReport(session);
    app::ReportPanel& report = *vm.Report();
    bool withText = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The pair was handled above and is skipped here. A --session further along matches no
        // branch and ends in the usage error.
        if (args[i] == "--session" && i == 0 && i + 1 < args.size()) {
            ++i;
        } else if (args[i] == "--select" && i + 1 < args.size()) {
            report.SelectReportFrame(Count(args[++i], usage));
        } else if (args[i] == "--step" && i + 1 < args.size()) {
            report.StepReportFrame(Count(args[++i], usage));
        } else if (args[i] == "--open") {
            report.OpenReportFrame();
        } else if (args[i] == "--text") {
            withText = true;
        } else {
            throw std::invalid_argument(usage);
        }
    }
    session.Settle();
    // Read after the options have settled, so ReportFrame, SelectedPath and ViewMode show what
    // --select, --step and --open left. The report, its optics and the frame are null when the
    // night has none.
    Json output = {{"NightReport", report.NightReport() ? SessionReportJson::Of(*report.NightReport()) : Json(nullptr)},
                   {"NightOptics", report.NightOptics() ? SessionReportJson::Of(*report.NightOptics()) : Json(nullptr)},
                   {"ReportFrame", report.HasNightReport()
                                       ? Json{{"Index", report.ReportFrameIndex()},
                                              {"Path", report.ReportFramePath().toStdString()}}
                                       : Json(nullptr)},
                   {"SelectedPath", vm.Frames()->SelectedRow() != nullptr
                                        ? Json(vm.Frames()->SelectedRow()->Result().Path)
                                        : Json(nullptr)},
                   {"ViewMode", vm.Frames()->IsReportView() ? "report" : "other"}};
    // The Text key is there only if --text was given, and is null if there is no report to put
    // into words.
    if (withText) {
        output["Text"] = report.HasNightReport() ? Json(report.ReportText().toStdString()) : Json(nullptr);
    }
    return output;
}

// Reads the text back from the application's clipboard after the copy action, so the reply shows
// what a paste would give.
Json RunShareText(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm share-text");
    }
    ShowReport(session);
    session.ViewModel.Report()->OnShareCopyText();
    session.Settle();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return {{"Status", session.ViewModel.StatusBar()->Status().toStdString()},
            {"Clipboard", clipboard != nullptr ? Json(clipboard->text().toStdString()) : Json(nullptr)}};
}

// Returns the geometry the painter worked out, with or without a PNG. That makes the painting
// itself the source of the bars, ticks and marks in the reply.
Json RunReportRibbon(Session& session, const Arguments& args) {
    const std::string usage =
        "usage: hvvm report-ribbon [--width W] [--height H] [--scale S] [--png OUT] [--hover X Y] [--night]";
    double width = 900;
    double height = 240;
    double scale = 1;
    std::string png;
    std::optional<QPointF> hover;
    bool night = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--width" && i + 1 < args.size()) {
            width = Number(args[++i], usage);
        } else if (args[i] == "--height" && i + 1 < args.size()) {
            height = Number(args[++i], usage);
        } else if (args[i] == "--scale" && i + 1 < args.size()) {
            scale = Number(args[++i], usage);
        } else if (args[i] == "--png" && i + 1 < args.size()) {
            png = args[++i];
        } else if (args[i] == "--hover" && i + 2 < args.size()) {
            // The two values aren't read with Number, which refuses 0 and negatives; a point on
            // the left or top edge has a 0 in it.
            const auto x = ParseInvariantDouble(args[i + 1]);
            const auto y = ParseInvariantDouble(args[i + 2]);
            if (!x || !y) {
                throw std::invalid_argument(usage);
            }
            hover = QPointF(*x, *y);
            // Steps over X and Y, which the loop would otherwise take for unknown options. With
            // --hover first of three arguments, i goes from 0 to 2 and the loop ends.
            i += 2;
        } else if (args[i] == "--night") {
            night = true;
        } else {
            throw std::invalid_argument(usage);
        }
    }
    ShowReport(session);
    const app::ReportPanel& panel = *session.ViewModel.Report();
    const app::NightVision nightColours(true);
    const app::ReportInk ink = InkOf(panel, night, nightColours);
    const auto& report = panel.NightReport();
    app::RibbonPainter::Drawn drawn;
    // The lambda stores the painter's result in drawn, which is read below, so PaintPng has to run
    // first. Paint is given the unscaled size: at scale 2 a ribbon of 900 by 240 makes a PNG of
    // 1800 by 480, while the painter still lays out 900 by 240.
    PaintPng(png, QSizeF(width, height), scale, [&](QPainter& painter) {
        drawn = app::RibbonPainter::Paint(painter, QSizeF(width, height), report ? &*report : nullptr,
                                          panel.ReportFrameIndex(), ink);
    });
    Json bars = Json::array();
    for (const auto& bar : drawn.Bars) {
        bars.push_back({{"Frame", bar.Frame},
                        {"X", bar.X},
                        {"Top", bar.Top},
                        {"Width", bar.Width},
                        {"Lane", bar.Lane},
                        {"Lanes", bar.Lanes}});
    }
    Json ticks = Json::array();
    for (const auto& tick : drawn.Ticks) {
        ticks.push_back({{"Utc", Utc(tick.Utc)}, {"Text", tick.Text.toStdString()}});
    }
    Json hovered = nullptr;
    // Stays null in three cases: no hover point given, no report, or a point where FrameAt finds
    // no frame and returns a negative number. That number is checked before it is used as an index
    // into the report's frames.
    if (hover && report) {
        const int frame = drawn.FrameAt(*hover);
        if (frame >= 0) {
            hovered = app::RibbonPainter::HoverText(report->Frames[static_cast<std::size_t>(frame)], ink).toStdString();
        }
    }
    return {{"Start", Utc(drawn.Start)},
            {"End", Utc(drawn.End)},
            {"Scale", drawn.Scale ? Json{{"Lo", drawn.Scale->Lo},
                                         {"Hi", drawn.Scale->Hi},
                                         {"Step", drawn.Scale->Step},
                                         {"Median", drawn.Scale->Median}}
                                  : Json(nullptr)},
            {"Bars", bars},
            {"Twilight", Marks(drawn.Twilight)},
            {"Meridian", Marks(drawn.Meridian)},
            {"AltitudeText", drawn.AltitudeText.toStdString()},
            {"Ticks", ticks},
            {"Hover", hovered}};
}

// The first argument names the chart. A tile or segment takes a number after it, so its options
// start at position 2 instead of 1.
Json RunReportChart(Session& session, const Arguments& args) {
    const std::string usage =
        "usage: hvvm report-chart gauge|sticks|tile N|segment N [--width W] [--height H] --png OUT";
    if (args.empty()) {
        throw std::invalid_argument(usage);
    }
    const std::string chart = args[0];
    std::size_t next = 1;
    int index = 0;
    if (chart == "tile" || chart == "segment") {
        if (args.size() < 2) {
            throw std::invalid_argument(usage);
        }
        index = Count(args[1], usage);
        next = 2;
    } else if (chart != "gauge" && chart != "sticks") {
        // The name map gets its own message; other unknown names get the usage text.
        throw std::invalid_argument(chart == "map" ? "hvvm report-chart: the star-size map is not drawn yet" : usage);
    }
    // Default sizes by chart, width by height: gauge 500 by 150, segment 200 by 16, tile 200 by 26
    // and sticks 300 by 198. --width and --height override each on its own.
    double width = chart == "gauge" ? 500 : chart == "segment" ? 200 : chart == "tile" ? 200 : 300;
    double height = chart == "gauge" ? 150 : chart == "segment" ? 16 : chart == "tile" ? 26 : 198;
    std::string png;
    for (std::size_t i = next; i < args.size(); ++i) {
        if (args[i] == "--width" && i + 1 < args.size()) {
            width = Number(args[++i], usage);
        } else if (args[i] == "--height" && i + 1 < args.size()) {
            height = Number(args[++i], usage);
        } else if (args[i] == "--png" && i + 1 < args.size()) {
            png = args[++i];
        } else {
            throw std::invalid_argument(usage);
        }
    }
    // The file is required here, unlike for the ribbon: the reply holds just the chart's name,
    // size and path, so the picture is the only result of the drawing.
    if (png.empty()) {
        throw std::invalid_argument(usage);
    }
    ShowReport(session);
    const app::ReportPanel& panel = *session.ViewModel.Report();
    const auto& report = panel.NightReport();
    const QSizeF size(width, height);
    // Painted at scale 1, so the PNG has the chosen size, rounded up to whole pixels.
    PaintPng(png, size, 1, [&](QPainter& painter) {
        if (chart == "gauge") {
            app::FieldCharts::SamplingGauge(painter, size, report ? &*report : nullptr, panel.Ink());
        } else if (chart == "sticks") {
            const auto& optics = panel.NightOptics();
            app::FieldCharts::Sticks(painter, size, optics ? &optics->Optics : nullptr, panel.Ink());
        } else if (chart == "segment") {
            // Both ends are checked because Count lets negative numbers through. With three
            // filters, 0 to 2 pick one, while 3 or -1, or a night without a report, hand the
            // painter a null item.
            const FilterKept* item = report && index >= 0 && index < static_cast<int>(report->Filters.size())
                                         ? &report->Filters[static_cast<std::size_t>(index)]
                                         : nullptr;
            app::SmallCharts::SegmentBar(painter, size, item, panel.Ink());
        } else if (report) {
            // The tiles with a spark: 0 the kept frames' bars, 3 the star sizes' line.
            if (index == 0) {
                app::SmallCharts::Sparkline(painter, size, report->KeptSpark(), app::SparkMode::Bars, {}, panel.Ink());
            } else if (index == 3) {
                app::SmallCharts::Sparkline(painter, size, report->FwhmSpark(), app::SparkMode::Line, "#4C8DFF",
                                            panel.Ink());
            }
        }
    });
    return {{"Chart", chart}, {"Width", width}, {"Height", height}, {"Png", png}};
}

namespace {

// Gives the four edges, not a position and size: a box at 10, 20 that is 30 wide and 40 high
// becomes 10, 20, 40, 60.
Json Box(const QRectF& box) {
    return Json::array({box.left(), box.top(), box.right(), box.bottom()});
}

} // namespace

Json RunShareCard(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm share-card [--png OUT] [--night]";
    std::string png;
    bool night = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--png" && i + 1 < args.size()) {
            png = args[++i];
        } else if (args[i] == "--night") {
            night = true;
        } else {
            throw std::invalid_argument(usage);
        }
    }
    ShowReport(session);
    const app::ReportPanel& panel = *session.ViewModel.Report();
    const auto& report = panel.NightReport();
    // Without a report the reply keeps its keys with null values, and no file is written even if
    // --png was given.
    if (!report) {
        return {{"Width", nullptr}, {"Height", nullptr}, {"LaidOutHeight", nullptr}, {"Blocks", nullptr}};
    }
    const app::NightVision nightColours(true);
    app::ShareCard::Blocks blocks;
    // Render returns the picture and fills blocks with the layout in the same call, so the boxes
    // in the reply belong to this very card. Height is the picture's own, LaidOutHeight the one
    // the layout came to.
    const QImage card = app::ShareCard::Render(*report, InkOf(panel, night, nightColours), &blocks);
    if (!png.empty()) {
        SavePng(card, png);
    }
    Json tiles = Json::array();
    for (const QRectF& tile : blocks.Tiles) {
        tiles.push_back(Box(tile));
    }
    return {{"Width", card.width()},
            {"Height", card.height()},
            {"LaidOutHeight", blocks.Height},
            {"Blocks", {{"Header", Box(blocks.Header)},
                        {"Tiles", tiles},
                        {"Ribbon", Box(blocks.Ribbon)},
                        {"Legend", Box(blocks.Legend)},
                        {"Kept", Box(blocks.Kept)},
                        {"Sampling", Box(blocks.Sampling)},
                        {"Footer", Box(blocks.Footer)}}}};
}

// Goes through the panel's own save instead of SavePng, so the command exercises what the report
// view does. Success or failure is read from the status bar, as the call's result is not used.
Json RunShareSave(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm share-save OUT");
    }
    ShowReport(session);
    session.ViewModel.Report()->SaveShareImage(QString::fromStdString(args[0]));
    session.Settle();
    return {{"Status", session.ViewModel.StatusBar()->Status().toStdString()},
            {"IsError", session.ViewModel.StatusBar()->IsError()}};
}

Json RunShareCopyImage(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm share-copy-image");
    }
    ShowReport(session);
    session.ViewModel.Report()->OnShareCopyImage();
    session.Settle();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // A clipboard without a picture gives a null QImage, whose width and height would read as 0;
    // the reply has null for both, so a missing picture can't be mistaken for an empty one.
    const QImage image = clipboard != nullptr ? clipboard->image() : QImage();
    return {{"Status", session.ViewModel.StatusBar()->Status().toStdString()},
            {"ClipboardWidth", image.isNull() ? Json(nullptr) : Json(image.width())},
            {"ClipboardHeight", image.isNull() ? Json(nullptr) : Json(image.height())}};
}

// Asks the panel for the file name without saving or copying a picture.
Json RunShareName(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm share-name");
    }
    ShowReport(session);
    return {{"ShareFileName", session.ViewModel.Report()->ShareFileName().toStdString()}};
}

} // namespace halvorn::hvvm
