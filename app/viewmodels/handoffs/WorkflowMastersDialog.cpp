/*
 * Holds one row of masters choices per stack to be made and turns the rows into a single answer.
 * Searches and added files go to the hand-offs panel with plain pointers to the rows, and their
 * callbacks touch the dialog only while m_alive still exists. One flag lets a single add run at a
 * time; another makes the first Start or Cancel final. The per-night window opens over one row at
 * a time, and closing it has the panel refill the rows.
 */
#include "viewmodels/handoffs/WorkflowMastersDialog.h"

#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/masters/NightMastersDialog.h"

#include <algorithm>

namespace halvorn::app {

// The intro is worded from m_rows, as the parameter has been moved from by then; this relies on
// m_rows being declared before m_intro in the class.
WorkflowMastersDialog::WorkflowMastersDialog(HandOffsPanel* handOffs,
                                             std::vector<std::unique_ptr<WorkflowMastersRow>> rows, QObject* parent)
    : QObject(parent), m_handOffs(handOffs), m_rows(std::move(rows)), m_intro(IntroFor(RowList())) {}

// Defined here because destroying m_perNight needs the complete NightMastersDialog, which the
// header only forward-declares.
WorkflowMastersDialog::~WorkflowMastersDialog() = default;

QList<QObject*> WorkflowMastersDialog::RowObjects() const {
    QList<QObject*> rows;
    for (const auto& row : m_rows) {
        rows.append(row.get());
    }
    return rows;
}

// The dialog keeps ownership; the pointers stay valid as long as it lives, since m_rows does not
// change after construction.
std::vector<WorkflowMastersRow*> WorkflowMastersDialog::RowList() const {
    std::vector<WorkflowMastersRow*> rows;
    for (const auto& row : m_rows) {
        rows.push_back(row.get());
    }
    return rows;
}

QObject* WorkflowMastersDialog::PerNightObject() const {
    return m_perNight.get();
}

QString WorkflowMastersDialog::IntroFor(const std::vector<WorkflowMastersRow*>& rows) {
    QString intro = rows.size() == 1 ? QStringLiteral("The workflows start by stacking this filter.")
                                     : QStringLiteral("The workflows start by stacking these filters.");
    intro += QStringLiteral(" Choose the masters to calibrate them with. Automatic takes the recommended ones (for "
                            "several nights, each night's own).");
    if (std::ranges::any_of(rows, [](const WorkflowMastersRow* row) { return row->HasTypeChoice(); })) {
        intro += QStringLiteral(" For a color camera, say what its filter is when the frames do not name it: a "
                                "dual-band filter's stack is split into Ha (or SII) and OIII.");
    }
    return intro;
}

QStringList WorkflowMastersDialog::FixedKindsOf(const WorkflowMastersRow& row) {
    QStringList kinds;
    const std::pair<MasterKind, const char*> order[] = {
        {MasterKind::Flat, "flat"}, {MasterKind::Dark, "dark"}, {MasterKind::DarkFlat, "dark flat"}, {MasterKind::Bias, "bias"}};
    for (const auto& [kind, name] : order) {
        // A kind without a choice is left out just like an automatic one: a fixed flat beside an
        // automatic dark gives only "flat".
        const std::optional<MasterOption> choice = row.Choice(kind);
        if (choice && !choice->Automatic) {
            kinds.append(QString::fromLatin1(name));
        }
    }
    return kinds;
}

WorkflowMastersDialog::Answer WorkflowMastersDialog::AnswerOf(const std::vector<WorkflowMastersRow*>& rows) {
    Answer answer;
    for (const WorkflowMastersRow* row : rows) {
        // A row without an explicit choice does not claim its letter. With two rows of role H, the
        // first automatic and the second fixed, the second row's masters are used; if both are
        // fixed, try_emplace keeps the first.
        if (const std::optional<ChosenMasters> chosen = row->Chosen()) {
            answer.try_emplace(row->EffectiveRole(), *chosen);
        }
    }
    return answer;
}

void WorkflowMastersDialog::Opened() {
    if (m_handOffs == nullptr) {
        return;
    }
    // Set before the search starts, because the callback compares the note with this exact text to
    // tell whether anything else was written since.
    SetNote(QString::fromUtf8(LookingNearText));
    m_handOffs->FindWorkflowMastersNear(RowList(), [this, alive = std::weak_ptr<bool>(m_alive)](const QString& found) {
        // An add that wrote its own note meanwhile keeps it.
        if (!alive.expired() && m_note == QString::fromUtf8(LookingNearText)) {
            SetNote(found);
        }
    });
}

void WorkflowMastersDialog::AddFiles(const QList<QUrl>& files) {
    std::vector<std::string> paths;
    for (const QUrl& file : files) {
        if (file.isLocalFile() && !file.toLocalFile().isEmpty()) {
            paths.push_back(file.toLocalFile().toStdString());
        }
    }
    AddFilePaths(paths);
}

void WorkflowMastersDialog::AddFilePaths(const std::vector<std::string>& paths) {
    if (!paths.empty()) {
        Add(std::nullopt, paths);
    }
}

void WorkflowMastersDialog::FindInFolder(const QUrl& folder) {
    if (folder.isLocalFile() && !folder.toLocalFile().isEmpty()) {
        FindInFolderPath(folder.toLocalFile().toStdString());
    }
}

void WorkflowMastersDialog::FindInFolderPath(const std::string& folder) {
    if (!folder.empty()) {
        Add(folder, {});
    }
}

void WorkflowMastersDialog::Add(const std::optional<std::string>& folder, const std::vector<std::string>& files) {
    // A request made while another add is running is dropped, not queued.
    if (m_handOffs == nullptr || m_adding) {
        return;
    }
    // The flag and note go first, so that the callback's own values are the last ones written even
    // if it runs before AddWorkflowMasters returns.
    SetAdding(true);
    SetNote(folder ? QStringLiteral("Looking for masters in ") + QString::fromStdString(*folder) + QStringLiteral("\u2026")
                   : QStringLiteral("Reading the files\u2026"));
    m_handOffs->AddWorkflowMasters(RowList(), folder, files,
                                   [this, alive = std::weak_ptr<bool>(m_alive)](const QString& message) {
                                       // The weak pointer expires with the dialog, after which
                                       // `this` must not be used.
                                       if (alive.expired()) {
                                           return;
                                       }
                                       SetAdding(false);
                                       SetNote(message);
                                   });
}

void WorkflowMastersDialog::OpenPerNight(int row) {
    // A second window is refused while one is open, so m_perNight and m_perNightRow keep
    // describing the same row.
    if (m_handOffs == nullptr || row < 0 || row >= static_cast<int>(m_rows.size()) || m_perNight != nullptr) {
        return;
    }
    WorkflowMastersRow& chosen = *m_rows[static_cast<std::size_t>(row)];
    auto nights = m_handOffs->WorkflowNightRows(chosen);
    if (nights->empty()) {
        return;
    }
    m_perNight = std::make_unique<NightMastersDialog>(chosen.Name(), std::move(nights), FixedKindsOf(chosen));
    m_perNightRow = &chosen;
    emit PerNightChanged();
}

void WorkflowMastersDialog::ClosePerNight() {
    if (m_perNight == nullptr) {
        return;
    }
    // The window's bindings let go of the nights before they go.
    std::unique_ptr<NightMastersDialog> closing = std::move(m_perNight);
    // m_perNight is already null here, so a binding that reads it again gets null while `closing`
    // still holds the object.
    emit PerNightChanged();
    if (m_handOffs != nullptr && m_perNightRow != nullptr) {
        // Every row is read again, so that this refill overtakes a search's still under way without losing it.
        m_handOffs->RefillWorkflowMasters(RowList(), {});
    }
    m_perNightRow = nullptr;
    // Deletion waits for the event loop, so a handler of the closing object that is still running
    // can finish.
    closing.release()->deleteLater();
}

void WorkflowMastersDialog::Start() {
    if (m_answered) {
        return;
    }
    if (m_handOffs != nullptr) {
        m_handOffs->RememberFilterTypes(RowList());
        m_result = AnswerOf(RowList());
    } else {
        // An empty map still means start; only a Result without a value means cancelled.
        m_result = Answer{};
    }
    // Result and flag are both set before the signal, so a slot can read Result at once, and a
    // Cancel it triggers returns early.
    m_answered = true;
    emit Answered();
}

void WorkflowMastersDialog::Cancel() {
    if (m_answered) {
        return;
    }
    m_result.reset();
    m_answered = true;
    emit Answered();
}

void WorkflowMastersDialog::SetNote(const QString& note) {
    if (note != m_note) {
        m_note = note;
        emit NoteChanged();
    }
}

void WorkflowMastersDialog::SetAdding(bool on) {
    if (on != m_adding) {
        m_adding = on;
        emit AddingChanged();
    }
}

} // namespace halvorn::app
