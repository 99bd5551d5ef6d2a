/*
 * Fills and steers the frame list from the command line and answers with its whole state as JSON.
 * One command measures files and inserts them as rows, the other sets filters, view options and
 * the selection; both then let the session settle and return the same ListState, so their answers
 * can be compared field by field. RowJson turns one row into JSON, and the row list is built from
 * it. All state lives in the main view model, so what one command sets is there for the next one
 * in the same session.
 */
#include "Commands.h"

#include "common/NumberCulture.h"
#include "decoders/PictureFiles.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/owner/MainViewModel.h"
#include "workflow/FrameScan.h"

#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

// Puts "; " between the parts: {"a", "b"} gives "a; b", and no parts give an empty string rather
// than null.
Json Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        text += (text.empty() ? "" : "; ") + part;
    }
    return text;
}

} // namespace

// Values a frame may lack, such as its error, plate position or network score, come out as null,
// so that "not there" differs from zero. HasWcs is false, not null, when there is no plate.
Json RowJson(const app::FrameRow& row) {
    const auto& result = row.Result();
    return {{"Path", result.Path},
            {"Verdict", result.Verdict},
            {"Reasons", Joined(result.Reasons)},
            {"Warnings", Joined(result.Warnings)},
            {"Error", result.Error ? Json(*result.Error) : Json()},
            {"TargetName", Text(row.TargetName())},
            {"SessionKey", result.IsLightFrame() && !result.Error ? row.SessionKey() : ""},
            {"SessionSize", result.SessionSize},
            {"ListName", Text(row.ListName())},
            {"VerdictText", Text(row.VerdictText())},
            {"IsMeasured", row.IsMeasured()},
            {"IsManual", row.IsManual()},
            {"IsSelected", row.IsSelected()},
            {"ProfileTip", Text(row.ProfileTip())},
            {"RaDeg", result.Plate ? Json(result.Plate->RaDeg) : Json()},
            {"DecDeg", result.Plate ? Json(result.Plate->DecDeg) : Json()},
            {"HasWcs", result.Plate && result.Plate->HasWcs()},
            {"PlateVersion", result.PlateVersion ? Json(*result.PlateVersion) : Json()},
            {"CnnBadFraction", result.CnnBadFraction ? Json(*result.CnnBadFraction) : Json()}};
}

Json RowsJson(const std::vector<app::FrameRow*>& rows) {
    Json list = Json::array();
    for (const app::FrameRow* row : rows) {
        list.push_back(RowJson(*row));
    }
    return list;
}

Json ListState(app::MainViewModel& vm) {
    // The contact sheet as a list of lines, each holding the names of its frames in order, so the
    // effect of the column count can be seen.
    Json sheet = Json::array();
    for (const auto& line : vm.Frames()->SheetLines()) {
        Json names = Json::array();
        for (const app::FrameRow* row : line.Frames) {
            names.push_back(Text(row->Name()));
        }
        sheet.push_back(names);
    }
    return {{"FrameCount", vm.Frames()->FrameCount()},
            {"GoodCount", vm.Frames()->GoodCount()},
            {"BadCount", vm.Frames()->BadCount()},
            {"HasResults", vm.Frames()->HasResults()},
            {"ResultSummary", Text(vm.Frames()->ResultSummary())},
            {"ViewerMode", vm.Frames()->ViewerMode()},
            {"VerdictFilter", vm.Frames()->VerdictFilterValue()},
            {"ViewMode", vm.Frames()->ViewModeValue()},
            {"ListCommon", Text(vm.Frames()->ListCommon())},
            {"SelectedRow", vm.Frames()->SelectedRow() ? Json(vm.Frames()->SelectedRow()->Result().Path) : Json()},
            {"SelectedReasons", Text(vm.Frames()->SelectedReasons())},
            {"Rows", RowsJson(vm.Frames()->ShownRows().Items())},
            {"SheetRows", sheet}};
}

Json RunInsert(Session& session, const Arguments& args) {
    if (args.empty()) {
        throw std::invalid_argument("usage: hvvm insert FILE...");
    }
    auto& vm = session.ViewModel;
    for (const auto& path : args) {
        // Measured right here, one file after another, with the settings and number culture in
        // force at that moment.
        vm.Frames()->InsertRow(
            FrameScan::MeasureFrame(path, vm.CurrentSettings(), vm.Culture(), app::PictureFiles::Decoder()));
    }
    // The totals, targets and sessions are brought up to date once, after the last file, and the
    // filter is applied last. Without these steps the answer would be read from a list that does
    // not yet take the new rows into account.
    vm.Frames()->Recount();
    vm.Rail()->RebuildTargets();
    vm.Rail()->RebuildSessions();
    vm.Frames()->ApplyFilter();
    session.Settle();
    return ListState(vm);
}

Json RunList(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Takes the word after the option and moves i onto it, so the loop's own step goes to the
        // next option. For "--name M31 --view x", i goes from 0 to 1 here and the loop makes it 2.
        // The word is taken as it is, even if it starts with dashes.
        const auto value = [&]() -> QString {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument("hvvm list: " + args[i] + " needs a value");
            }
            return QString::fromStdString(args[++i]);
        };
        // Options take effect one by one in the order given, so an error at a later one leaves the
        // earlier ones set.
        if (args[i] == "--filter") {
            vm.Frames()->SetFilter(value());
        } else if (args[i] == "--name") {
            vm.Frames()->SetNameFilter(value());
        } else if (args[i] == "--view") {
            vm.Frames()->SetView(value());
        } else if (args[i] == "--columns") {
            // Text that is no number arrives as 0.
            vm.Frames()->SetSheetColumns(value().toInt());
        } else if (args[i] == "--viewer") {
            // Any value other than "on" turns the viewer off.
            vm.Frames()->SetViewerMode(value() == "on");
        } else if (args[i] == "--select") {
            app::FrameRow* row = vm.Frames()->RowOf(value());
            if (row == nullptr) {
                // By now i stands on the value, so this names the path asked for and not the
                // option.
                throw std::invalid_argument("hvvm list: no row for " + args[i]);
            }
            vm.Frames()->SetSelectedRow(row);
        } else {
            throw std::invalid_argument("hvvm list: unknown option " + args[i]);
        }
    }
    session.Settle();
    return ListState(vm);
}

} // namespace halvorn::hvvm
