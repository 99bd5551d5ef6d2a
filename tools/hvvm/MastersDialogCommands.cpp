#include "Commands.h"

#include "viewmodels/MainViewModel.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/handoffs/WorkflowMastersDialog.h"
#include "viewmodels/masters/MastersPanel.h"
#include "viewmodels/masters/NightMastersDialog.h"
#include "viewmodels/workflow/PreparedSetup.h"
#include "viewmodels/workflow/ScratchFolder.h"
#include "workflow/graph/Workflow.h"

#include <map>
#include <optional>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

constexpr auto MastersDialogUsage =
    "usage: hvvm masters-dialog [--target T] [--restack] [--panels T...] [--frame-set ROLE N] [--type ROLE N] "
    "[--pick ROLE KIND PATH|none|auto] [--add-files F...] [--find DIR] [--per-night ROLE [--night-pick KEY KIND "
    "PATH|none|auto] [--night-copy KEY] [--night-find KEY DIR]] [--start|--cancel]";

void WaitForIdle(Session& session, const std::function<bool()>& idle) {
    if (!session.WaitUntil([&] { return !session.ViewModel.Scan()->IsBusy() && idle(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the masters did not become idle");
    }
    session.Settle();
}

// Which stacks the commands ask about: the target, "stack again", the mosaic's panels; the flags they leave.
struct StacksAsked {
    std::optional<std::string> Target{};
    bool StackAgain = false;
    std::vector<std::string> Panels{};
};

// Reads a target flag at i (moving past its values); false for another flag.
bool ReadTargetFlag(const Arguments& args, std::size_t& i, StacksAsked& asked) {
    if (args[i] == "--target" && i + 1 < args.size()) {
        asked.Target = args[++i];
    } else if (args[i] == "--restack") {
        asked.StackAgain = true;
    } else if (args[i] == "--panels") {
        while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
            asked.Panels.push_back(args[++i]);
        }
    } else {
        return false;
    }
    return true;
}

std::vector<std::string> FilesAfter(const Arguments& args, std::size_t& i) {
    std::vector<std::string> files;
    while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
        files.push_back(args[++i]);
    }
    return files;
}

Json OptionsJson(const app::WorkflowMastersRow& row, app::MasterKind kind) {
    Json list = Json::array();
    for (const app::MasterOption& option : row.Options(kind)) {
        list.push_back({{"Display", option.Display.toStdString()},
                        {"Path", option.Path ? Json(*option.Path) : Json(nullptr)},
                        {"Automatic", option.Automatic}});
    }
    return list;
}

Json ChoiceJson(const app::WorkflowMastersRow& row, app::MasterKind kind) {
    const std::optional<app::MasterOption> choice = row.Choice(kind);
    if (!choice) {
        return nullptr;
    }
    return {{"Display", choice->Display.toStdString()},
            {"Path", choice->Path ? Json(*choice->Path) : Json(nullptr)},
            {"Automatic", choice->Automatic}};
}

Json RowJson(const app::WorkflowMastersRow& row) {
    Json names = Json::array();
    for (const QString& name : row.FrameSetNames()) names.push_back(name.toStdString());
    Json types = Json::array();
    for (const QString& name : app::WorkflowMastersRow::TypeNames()) types.push_back(name.toStdString());
    Json keys = Json::array();
    for (const auto& [target, filter] : row.FilterKeys()) keys.push_back({target, filter});
    return {{"Role", std::string(1, row.Role())},
            {"Name", row.Name().toStdString()},
            {"Detail", row.Detail().toStdString()},
            {"SetKey", row.SetKey()},
            {"GoodCount", row.GoodCount()},
            {"AllCount", row.AllCount()},
            {"HasNights", row.HasNights()},
            {"HasFrameChoice", row.HasFrameChoice()},
            {"FrameSetNames", names},
            {"FrameSetIndex", row.FrameSetIndex()},
            {"FrameWarning", row.FrameWarning().toStdString()},
            {"HasTypeChoice", row.HasTypeChoice()},
            {"TypeNames", types},
            {"TypeIndex", row.TypeIndex()},
            {"TypeNotStored", row.TypeNotStored()},
            {"FilterKeys", keys},
            {"Darks", OptionsJson(row, app::MasterKind::Dark)},
            {"Flats", OptionsJson(row, app::MasterKind::Flat)},
            {"DarkFlats", OptionsJson(row, app::MasterKind::DarkFlat)},
            {"Biases", OptionsJson(row, app::MasterKind::Bias)},
            {"Dark", ChoiceJson(row, app::MasterKind::Dark)},
            {"Flat", ChoiceJson(row, app::MasterKind::Flat)},
            {"DarkFlat", ChoiceJson(row, app::MasterKind::DarkFlat)},
            {"Bias", ChoiceJson(row, app::MasterKind::Bias)}};
}

Json ChosenJson(const app::ChosenMasters& chosen) {
    Json kinds = Json::object();
    const std::pair<const char*, const std::optional<app::ChosenMaster>*> members[] = {
        {"Dark", &chosen.Dark}, {"Flat", &chosen.Flat}, {"Bias", &chosen.Bias}, {"DarkFlat", &chosen.DarkFlat}};
    for (const auto& [name, master] : members) {
        if (*master) {
            kinds[name] = (*master)->Path.value_or("");
        }
    }
    return kinds;
}

app::WorkflowMastersRow& RowOf(const app::WorkflowMastersDialog& dialog, const std::string& role, int* index = nullptr) {
    const std::vector<app::WorkflowMastersRow*> rows = dialog.RowList();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (role.size() == 1 && rows[k]->Role() == role.front()) {
            if (index != nullptr) *index = static_cast<int>(k);
            return *rows[k];
        }
    }
    throw std::invalid_argument("hvvm: the dialog has no row of " + role);
}

app::NightMastersRow& NightOf(const app::WorkflowMastersDialog& dialog, const std::string& key) {
    if (dialog.PerNight() == nullptr) {
        throw std::invalid_argument("hvvm: --night-… needs --per-night ROLE first");
    }
    for (const auto& night : dialog.PerNight()->Nights()) {
        if (night->KeyText() == key) return *night;
    }
    throw std::invalid_argument("hvvm: the per-night window has no night " + key);
}

int NumberOf(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::logic_error&) {
        throw std::invalid_argument("hvvm: not a number: " + text);
    }
}

void Pick(app::WorkflowMastersRow& row, const std::string& kindWord, const std::string& what) {
    const app::MasterKind kind = MasterKindOf(kindWord);
    const int index = MasterOptionIndex(row.Options(kind), what);
    if (index < 0) {
        throw std::invalid_argument("hvvm: the " + kindWord + " list has no " + what);
    }
    row.PickAt(static_cast<int>(kind), index);
}

} // namespace

Json RunWorkflowStacks(Session& session, const Arguments& args) {
    const std::string usage =
        "usage: hvvm workflow-stacks [--target T] [--restack] [--panels T...] [--add-files F...] [--find DIR] "
        "[--near] [--remember]";
    StacksAsked asked;
    std::vector<std::string> files;
    std::optional<std::string> folder;
    bool near = false;
    bool remember = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (ReadTargetFlag(args, i, asked)) {
        } else if (args[i] == "--add-files") {
            files = FilesAfter(args, i);
        } else if (args[i] == "--find" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == "--near") {
            near = true;
        } else if (args[i] == "--remember") {
            remember = true;
        } else {
            throw std::invalid_argument(usage);
        }
    }
    WaitForIdle(session, [] { return true; });
    app::HandOffsPanel& handOffs = *session.ViewModel.HandOffs();
    auto rows = handOffs.WorkflowStacksToMake(asked.Target, asked.StackAgain, asked.Panels);
    std::vector<app::WorkflowMastersRow*> pointers;
    for (const auto& row : rows) pointers.push_back(row.get());
    std::optional<QString> note;
    const auto waitFor = [&](auto start) {
        bool ended = false;
        start([&](const QString& text) {
            note = text;
            ended = true;
        });
        WaitForIdle(session, [&] { return ended; });
    };
    if (near) {
        waitFor([&](auto done) { handOffs.FindWorkflowMastersNear(pointers, done); });
    }
    if (!files.empty() || folder) {
        waitFor([&](auto done) { handOffs.AddWorkflowMasters(pointers, folder, files, done); });
    }
    if (remember) {
        handOffs.RememberFilterTypes(pointers);
        session.Settle();
    }
    Json list = Json::array();
    for (const app::WorkflowMastersRow* row : pointers) list.push_back(RowJson(*row));
    return {{"Rows", list}, {"Note", note ? Json(note->toStdString()) : Json(nullptr)}};
}

Json RunMastersDialog(Session& session, const Arguments& args) {
    StacksAsked asked;
    std::size_t first = 0;
    while (first < args.size() && ReadTargetFlag(args, first, asked)) {
        ++first;
    }
    WaitForIdle(session, [] { return true; });
    app::HandOffsPanel& handOffs = *session.ViewModel.HandOffs();
    app::WorkflowMastersDialog dialog(&handOffs,
                                      handOffs.WorkflowStacksToMake(asked.Target, asked.StackAgain, asked.Panels));
    const auto settled = [&] {
        WaitForIdle(session, [&] {
            return dialog.Note() != QString::fromUtf8(app::WorkflowMastersDialog::LookingNearText) && !dialog.Adding() &&
                   !session.ViewModel.Masters()->IsBusy();
        });
    };
    dialog.Opened();
    settled();
    for (std::size_t i = first; i < args.size(); ++i) {
        if (args[i] == "--frame-set" && i + 2 < args.size()) {
            RowOf(dialog, args[i + 1]).SetFrameSetIndex(NumberOf(args[i + 2]));
            i += 2;
        } else if (args[i] == "--type" && i + 2 < args.size()) {
            RowOf(dialog, args[i + 1]).SetTypeIndex(NumberOf(args[i + 2]));
            i += 2;
        } else if (args[i] == "--pick" && i + 3 < args.size()) {
            Pick(RowOf(dialog, args[i + 1]), args[i + 2], args[i + 3]);
            i += 3;
        } else if (args[i] == "--add-files") {
            dialog.AddFilePaths(FilesAfter(args, i));
        } else if (args[i] == "--find" && i + 1 < args.size()) {
            dialog.FindInFolderPath(args[++i]);
        } else if (args[i] == "--per-night" && i + 1 < args.size()) {
            int index = 0;
            RowOf(dialog, args[++i], &index);
            dialog.OpenPerNight(index);
        } else if (args[i] == "--night-pick" && i + 3 < args.size()) {
            PickNightMaster(NightOf(dialog, args[i + 1]), args[i + 2], args[i + 3]);
            i += 3;
        } else if (args[i] == "--night-copy" && i + 1 < args.size()) {
            NightOf(dialog, args[++i]).CopyPrevious();
        } else if (args[i] == "--night-find" && i + 2 < args.size()) {
            NightOf(dialog, args[i + 1]).FindIn(QString::fromStdString(args[i + 2]));
            i += 2;
        } else if (args[i] == "--start") {
            dialog.ClosePerNight();
            dialog.Start();
        } else if (args[i] == "--cancel") {
            dialog.ClosePerNight();
            dialog.Cancel();
        } else {
            throw std::invalid_argument(MastersDialogUsage);
        }
        settled();
    }
    Json rows = Json::array();
    for (const app::WorkflowMastersRow* row : dialog.RowList()) rows.push_back(RowJson(*row));
    Json perNight = nullptr;
    if (const app::NightMastersDialog* nights = dialog.PerNight()) {
        perNight = {{"Heading", nights->Heading().toStdString()},
                    {"Intro", nights->Intro().toStdString()},
                    {"FixedNote", nights->FixedNote().toStdString()},
                    {"Nights", NightRowsJson(nights->Nights())}};
    }
    Json result = nullptr;
    if (dialog.Result()) {
        result = Json::object();
        for (const auto& [role, chosen] : *dialog.Result()) result[std::string(1, role)] = ChosenJson(chosen);
    }
    return {{"Title", app::WorkflowMastersDialog::Title().toStdString()},
            {"Intro", dialog.Intro().toStdString()},
            {"Note", dialog.Note().toStdString()},
            {"Rows", rows},
            {"PerNight", perNight},
            {"Result", result}};
}

Json RunWorkflowPrepare(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm workflow-prepare [--target T] [--restack] [--panels T...] [--masters JSON]";
    StacksAsked asked;
    std::optional<std::map<char, app::ChosenMasters>> masters;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (ReadTargetFlag(args, i, asked)) {
        } else if (args[i] == "--masters" && i + 1 < args.size()) {
            const Json chosen = Json::parse(args[++i]);
            masters.emplace();
            for (const auto& [letter, kinds] : chosen.items()) {
                if (letter.size() != 1 || !kinds.is_object()) {
                    throw std::invalid_argument("hvvm: --masters maps a letter to {Dark, Flat, Bias, DarkFlat}");
                }
                const auto kindOf = [&](const char* name) -> std::optional<app::ChosenMaster> {
                    if (!kinds.contains(name)) return std::nullopt;
                    const std::string path = kinds.at(name).get<std::string>();
                    return app::ChosenMaster{.Path = path.empty() ? std::nullopt : std::optional(path)};
                };
                (*masters)[letter.front()] = {.Dark = kindOf("Dark"),
                                              .Flat = kindOf("Flat"),
                                              .Bias = kindOf("Bias"),
                                              .DarkFlat = kindOf("DarkFlat")};
            }
        } else {
            throw std::invalid_argument(usage);
        }
    }
    WaitForIdle(session, [] { return true; });
    try {
        const app::WorkflowSetup setup = app::PreparedSetup(*session.ViewModel.HandOffs(), session.Services.Dispatcher,
                                                            asked.Target, asked.StackAgain, masters, asked.Panels);
        Json workflows = Json::array();
        for (const auto& workflow : setup.Workflows) {
            workflows.push_back({{"Kind", workflow->Id}, {"Title", workflow->Title}, {"Recommended", workflow->Recommended}});
        }
        Json files = Json::array();
        for (const auto& file : setup.StackFiles) files.push_back(file.string());
        // Only prepared, never opened: its scratch folder goes again.
        app::DeleteScratchFolder(setup.TemporaryDirectory, setup.TemporaryRoot);
        return {{"Setup",
                 {{"Target", setup.Target},
                  {"Workflows", workflows},
                  {"TemporaryDirectory", setup.TemporaryDirectory.string()},
                  {"StackFiles", files}}},
                {"Status", ""},
                {"IsError", false}};
    } catch (const std::invalid_argument& error) {
        return {{"Setup", nullptr}, {"Status", error.what()}, {"IsError", true}};
    }
}

} // namespace halvorn::hvvm
