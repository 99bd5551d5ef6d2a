#include "Commands.h"

#include "viewmodels/MainViewModel.h"
#include "workflow/report/SessionReportJson.h"

#include <QClipboard>
#include <QGuiApplication>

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

} // namespace

Json RunReport(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm report [--select N] [--step N] [--open] [--text]";
    auto& vm = session.ViewModel;
    ShowReport(session);
    app::ReportPanel& report = *vm.Report();
    bool withText = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--select" && i + 1 < args.size()) {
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
    if (withText) {
        output["Text"] = report.HasNightReport() ? Json(report.ReportText().toStdString()) : Json(nullptr);
    }
    return output;
}

Json RunShareText(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm share-text");
    }
    ShowReport(session);
    session.ViewModel.Report()->OnShareCopyText();
    session.Settle();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return {{"Status", session.ViewModel.Status().toStdString()},
            {"Clipboard", clipboard != nullptr ? Json(clipboard->text().toStdString()) : Json(nullptr)}};
}

} // namespace halvorn::hvvm
