/*
 * Answers which context menu a frame would show, as JSON, by driving the view models and no
 * widget. RunFrameMenu turns paths into rows, sets viewer mode and selection on the shared frames
 * model, then asks it for the menu. These changes stay in the session, so later commands see them.
 */
#include "Commands.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/owner/MainViewModel.h"

#include <algorithm>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

// Throws for a path without a row, so callers can use the pointer unchecked; the row stays the
// model's own.
app::FrameRow* RowOf(app::MainViewModel& vm, const std::string& path) {
    app::FrameRow* row = vm.Frames()->RowOf(QString::fromStdString(path));
    if (row == nullptr) {
        throw std::invalid_argument("hvvm frame-menu: no row for " + path);
    }
    return row;
}

} // namespace

Json MenuItemsJson(const app::MenuModel& menu) {
    Json items = Json::array();
    for (const app::MenuItem& item : menu.Items()) {
        items.push_back({{"Kind", app::MenuItem::KindName(item.What).toStdString()},
                         {"Text", item.Text.toStdString()},
                         {"Hint", item.Hint.toStdString()},
                         {"ToolTip", item.ToolTip.toStdString()},
                         {"Enabled", item.Enabled}});
    }
    return items;
}

// The menu a right click on the frame opens: the selection first (a frame outside it becomes the selection, as
// the window's lists and sheet make it), then the menu's items in order.
Json RunFrameMenu(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    if (args.empty() || args[0].starts_with("--")) {
        throw std::invalid_argument("usage: hvvm frame-menu PATH [--select PATH...] [--viewer]");
    }
    app::FrameRow* row = RowOf(vm, args[0]);
    std::vector<app::FrameRow*> selected;
    bool viewer = false;
    bool selecting = false;
    // --select stays in force until --viewer ends it: in "a --select b --viewer c", b is selected
    // and c is refused as unknown.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--viewer") {
            viewer = true;
            selecting = false;
        } else if (args[i] == "--select") {
            selecting = true;
        } else if (selecting) {
            selected.push_back(RowOf(vm, args[i]));
        } else {
            throw std::invalid_argument("hvvm frame-menu: unknown argument " + args[i]);
        }
    }
    // Nothing here turns the mode off, so without the flag an earlier command's mode stays and is
    // what ViewerMode reports.
    if (viewer) {
        vm.Frames()->SetViewerMode(true);
        session.Settle();
    }
    if (std::find(selected.begin(), selected.end(), row) == selected.end()) {
        selected = {row};
    }
    vm.Frames()->SetSelectedRow(row);
    vm.Frames()->SetSelectedRows(selected);
    const Json items = MenuItemsJson(*vm.Frames()->FrameMenuFor(row));
    Json paths = Json::array();
    // Read back from the model, so the answer shows the selection it holds, not the one asked for.
    for (const app::FrameRow* chosen : vm.Frames()->SelectedRows()) {
        paths.push_back(chosen->Result().Path);
    }
    return {{"Path", row->Result().Path}, {"Selected", paths}, {"ViewerMode", vm.Frames()->ViewerMode()},
            {"Items", items}};
}

} // namespace halvorn::hvvm
