/*
 * Plays a user's steps in the workflow masters dialog without a window and reports the dialog as
 * JSON. Words from the command line are cut into edits by ReadMastersEdit, using a table of flags
 * and value counts; Apply then finds the row or night meant and calls the dialog. The driver
 * settles after opening, after each edit and after start or cancel, so the next step and the
 * report meet a dialog at rest. Reading the target flags, waiting for idle and writing a row as
 * JSON are shared with the other masters commands.
 */
#include "MastersDialogDriver.h"

#include "Commands.h"

#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/handoffs/WorkflowMastersDialog.h"
#include "viewmodels/masters/MastersPanel.h"
#include "viewmodels/masters/NightMastersDialog.h"
#include "viewmodels/owner/MainViewModel.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace halvorn::hvvm {
namespace {

// Each edit's flag and how many values follow it; none for "as many as are not flags".
struct EditShape {
    std::string_view Flag;
    std::optional<std::size_t> Values;
};

// The counts are what lets Apply read values by position: "--pick" has 3, so edit[1] to edit[3]
// exist. A new flag needs an entry here, a branch in Apply and a larger array size.
constexpr std::array<EditShape, 9> EditShapes{{{"--frame-set", 2},
                                               {"--type", 2},
                                               {"--pick", 3},
                                               {"--add-files", std::nullopt},
                                               {"--find", 1},
                                               {"--per-night", 1},
                                               {"--night-pick", 3},
                                               {"--night-copy", 1},
                                               {"--night-find", 2}}};

Json OptionsJson(const app::WorkflowMastersRow& row, app::MasterKind kind) {
    Json list = Json::array();
    for (const app::MasterOption& option : row.Options(kind)) {
        list.push_back({{"Display", option.Display.toStdString()},
                        {"Path", option.Path ? Json(*option.Path) : Json(nullptr)},
                        {"Automatic", option.Automatic}});
    }
    return list;
}

// Null means that the row has no choice for this kind at all. A choice of no file is an object
// with a null Path.
Json ChoiceJson(const app::WorkflowMastersRow& row, app::MasterKind kind) {
    const std::optional<app::MasterOption> choice = row.Choice(kind);
    if (!choice) {
        return nullptr;
    }
    return {{"Display", choice->Display.toStdString()},
            {"Path", choice->Path ? Json(*choice->Path) : Json(nullptr)},
            {"Automatic", choice->Automatic}};
}

// Leaves out a kind that was not chosen and writes an empty string for one chosen without a file.
// So Dark set to d.fit and Flat set to no file give {"Dark": "d.fit", "Flat": ""}, with Bias and
// DarkFlat absent. The list holds pointers to the members, so nothing is copied.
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

// A role is a single character, so an empty or longer word matches no row and ends in the
// exception. The result is therefore always a valid index into the row list.
int RowIndexOf(const app::WorkflowMastersDialog& dialog, const std::string& role) {
    const std::vector<app::WorkflowMastersRow*> rows = dialog.RowList();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (role.size() == 1 && rows[k]->Role() == role.front()) {
            return static_cast<int>(k);
        }
    }
    throw std::invalid_argument("hvvm: the dialog has no row of " + role);
}

app::WorkflowMastersRow& RowOf(const app::WorkflowMastersDialog& dialog, const std::string& role) {
    // Needs no range check, as the index lookup throws when there is no such row. The list holds
    // plain pointers, so the row outlives the temporary list.
    return *dialog.RowList()[static_cast<std::size_t>(RowIndexOf(dialog, role))];
}

app::NightMastersRow& NightOf(const app::WorkflowMastersDialog& dialog, const std::string& key) {
    // Nights can be reached only while the per-night window is open, so "--per-night ROLE" has to
    // come before the night edits in the same command.
    if (dialog.PerNight() == nullptr) {
        throw std::invalid_argument("hvvm: --night-… needs --per-night ROLE first");
    }
    for (const auto& night : dialog.PerNight()->Nights()) {
        if (night->KeyText() == key) return *night;
    }
    throw std::invalid_argument("hvvm: the per-night window has no night " + key);
}

// Text that does not start with a number and a number too large for an int both become one
// exception that quotes the text.
int NumberOf(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::logic_error&) {
        throw std::invalid_argument("hvvm: not a number: " + text);
    }
}

// The counterpart of PickNightMaster for a whole row: same words, same lookup, but the pick goes
// to the row of the dialog.
void Pick(app::WorkflowMastersRow& row, const std::string& kindWord, const std::string& what) {
    const app::MasterKind kind = MasterKindOf(kindWord);
    const int index = MasterOptionIndex(row.Options(kind), what);
    if (index < 0) {
        throw std::invalid_argument("hvvm: the " + kindWord + " list has no " + what);
    }
    row.PickAt(static_cast<int>(kind), index);
}

} // namespace

// On true, i rests on the last word used, and the caller steps on from there: "--panels A B
// --near" moves it from 0 to 2. On false, i is as it was, which includes a "--target" with nothing
// after it. A repeated "--panels" adds to the panels, a repeated "--target" replaces the target.
// The caller must make sure that i is within the arguments.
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

void WaitForMastersIdle(Session& session, const std::function<bool()>& idle) {
    // The caller's condition is asked only once the scan is no longer busy. After thirty minutes
    // without both, the command fails rather than work on unfinished rows.
    if (!session.WaitUntil([&] { return !session.ViewModel.Scan()->IsBusy() && idle(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the masters did not become idle");
    }
    session.Settle();
}

// Gives the flag together with its values and leaves i on the last of them. For "--pick L dark
// none" at 0, end is 1 + 3 = 4, the edit has four words and i becomes 3. An unknown flag or one
// with too few values gives nothing and leaves i alone, so the caller can try the word as
// something else.
std::optional<Arguments> ReadMastersEdit(const Arguments& args, std::size_t& i) {
    for (const EditShape& shape : EditShapes) {
        if (args[i] != shape.Flag) continue;
        std::size_t end = i + 1;
        if (shape.Values) {
            end += *shape.Values;
            // An end equal to the argument count is fine, as end is one past the last value.
            if (end > args.size()) return std::nullopt;
        } else {
            while (end < args.size() && !args[end].starts_with("--")) ++end;
        }
        Arguments edit(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(end));
        i = end - 1;
        return edit;
    }
    return std::nullopt;
}

// Writes both the options and the present choice for each kind, so a reader can see what could be
// picked next to what is picked.
Json MastersRowJson(const app::WorkflowMastersRow& row) {
    Json names = Json::array();
    for (const QString& name : row.FrameSetNames()) names.push_back(name.toStdString());
    Json types = Json::array();
    for (const QString& name : app::WorkflowMastersRow::TypeNames()) types.push_back(name.toStdString());
    Json keys = Json::array();
    // Each filter key goes out as a two-element array of target and filter.
    for (const auto& [target, filter] : row.FilterKeys()) keys.push_back({target, filter});
    // The role is a single character and is made a string, since a bare char would be written as a
    // number.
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

// Opens the dialog as soon as it is built and waits, as opening can start a search near the
// frames; the first edit would otherwise pick from lists still being filled.
MastersDialogDriver::MastersDialogDriver(Session& session, std::vector<std::unique_ptr<app::WorkflowMastersRow>> rows)
    : m_session(session),
      m_dialog(std::make_unique<app::WorkflowMastersDialog>(session.ViewModel.HandOffs(), std::move(rows))) {
    m_dialog->Opened();
    Settle();
}

// Defined here, where the dialog's full type is known, because destroying a unique_ptr needs it.
MastersDialogDriver::~MastersDialogDriver() = default;

// At rest only when the dialog neither looks nearby nor adds files, the masters panel is idle and
// no refill is under way. The search nearby is recognised by the dialog's note alone, so the text
// compared here must stay the one the dialog shows during that search.
void MastersDialogDriver::Settle() {
    WaitForMastersIdle(m_session, [&] {
        return m_dialog->Note() != QString::fromUtf8(app::WorkflowMastersDialog::LookingNearText) &&
               !m_dialog->Adding() && !m_session.ViewModel.Masters()->IsBusy() &&
               !m_session.ViewModel.HandOffs()->RefillingWorkflowMasters();
    });
}

// Expects an edit as ReadMastersEdit cuts it: the flag first, then exactly the values the table
// promises, since only the flag is read with a bounds check.
void MastersDialogDriver::Apply(const Arguments& edit) {
    const std::string& flag = edit.at(0);
    if (flag == "--frame-set") {
        RowOf(*m_dialog, edit[1]).SetFrameSetIndex(NumberOf(edit[2]));
    } else if (flag == "--type") {
        RowOf(*m_dialog, edit[1]).SetTypeIndex(NumberOf(edit[2]));
    } else if (flag == "--pick") {
        Pick(RowOf(*m_dialog, edit[1]), edit[2], edit[3]);
    } else if (flag == "--add-files") {
        // Skips the flag and passes the rest; with no files given, this is an empty list.
        m_dialog->AddFilePaths(Arguments(edit.begin() + 1, edit.end()));
    } else if (flag == "--find") {
        m_dialog->FindInFolderPath(edit[1]);
    } else if (flag == "--per-night") {
        m_dialog->OpenPerNight(RowIndexOf(*m_dialog, edit[1]));
    } else if (flag == "--night-pick") {
        PickNightMaster(NightOf(*m_dialog, edit[1]), edit[2], edit[3]);
    } else if (flag == "--night-copy") {
        NightOf(*m_dialog, edit[1]).CopyPrevious();
    } else if (flag == "--night-find") {
        NightOf(*m_dialog, edit[1]).FindIn(QString::fromStdString(edit[2]));
    } else {
        throw std::invalid_argument("hvvm: " + flag + " is no edit of the masters dialog");
    }
    // Reached after each edit that did not throw, so the lists are complete before the next edit
    // looks up an option.
    Settle();
}

void MastersDialogDriver::Start() {
    // The per-night window is closed before the dialog is started, and Cancel keeps the same
    // order. Night edits after this need "--per-night" again.
    m_dialog->ClosePerNight();
    m_dialog->Start();
    Settle();
}

void MastersDialogDriver::Cancel() {
    m_dialog->ClosePerNight();
    m_dialog->Cancel();
    Settle();
}

// Reads without waiting and changes nothing; it relies on the settling done by the step before it.
Json MastersDialogDriver::Report() const {
    Json rows = Json::array();
    for (const app::WorkflowMastersRow* row : m_dialog->RowList()) rows.push_back(MastersRowJson(*row));
    // Stays null while no per-night window is open.
    Json perNight = nullptr;
    if (const app::NightMastersDialog* nights = m_dialog->PerNight()) {
        perNight = {{"Heading", nights->Heading().toStdString()},
                    {"Intro", nights->Intro().toStdString()},
                    {"FixedNote", nights->FixedNote().toStdString()},
                    {"Nights", NightRowsJson(nights->Nights())}};
    }
    Json result = nullptr;
    // Null as long as the dialog has no result. A result without any rows is an empty object
    // instead, so the two can be told apart.
    if (m_dialog->Result()) {
        result = Json::object();
        for (const auto& [role, chosen] : *m_dialog->Result()) result[std::string(1, role)] = ChosenJson(chosen);
    }
    return {{"Title", app::WorkflowMastersDialog::Title().toStdString()},
            {"Intro", m_dialog->Intro().toStdString()},
            {"Note", m_dialog->Note().toStdString()},
            {"Rows", rows},
            {"PerNight", perNight},
            {"Result", result}};
}

} // namespace halvorn::hvvm
