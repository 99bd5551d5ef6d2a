/*
 * Works out from one list of history rows whether Undo and Redo can act and what their tips say.
 * Nothing is cached: each getter reads the rows, the aimed index and the busy flag afresh, so Show
 * and SetBusy store their values first and signal afterwards. Undo and Redo look one step either
 * side of the aimed index, not of the step on screen.
 */
#include "viewmodels/editor/EditorSteps.h"

#include "viewmodels/common/PropertyRule.h"

#include <QVariantMap>

namespace halvorn::app {

EditorSteps::EditorSteps(QObject* parent) : QObject(parent) {}

void EditorSteps::Show(std::vector<HistoryItem> rows, int stepIndex, int aimedIndex, int openingIndex) {
    m_rows = std::move(rows);
    m_stepIndex = stepIndex;
    m_aimedIndex = aimedIndex;
    m_openingIndex = openingIndex;
    AnnounceButtons();
    emit HistoryChanged();
}

void EditorSteps::SetBusy(bool busy) {
    if (Assign(m_busy, busy)) {
        AnnounceButtons();
    }
}

void EditorSteps::AnnounceButtons() {
    emit CanUndoChanged();
    emit CanRedoChanged();
    emit UndoTipChanged();
    emit RedoTipChanged();
}

const HistoryItem* EditorSteps::RowOf(int index) const {
    const int count = static_cast<int>(m_rows.size());
    if (index < 0 || index >= count) {
        return nullptr;
    }
    // The rows run newest first while indexes count from the oldest: of 5 rows, index 4 is row 0
    // and index 0 is row 4. The pointer holds only until Show replaces the rows.
    return &m_rows[static_cast<std::size_t>(count - 1 - index)];
}

bool EditorSteps::CanUndo() const {
    const HistoryItem* before = RowOf(m_aimedIndex - 1);
    return !m_busy && before && before->Restorable;
}

bool EditorSteps::CanRedo() const {
    const HistoryItem* after = RowOf(m_aimedIndex + 1);
    return !m_busy && after && after->Restorable;
}

QString EditorSteps::UndoTip() const {
    const HistoryItem* before = RowOf(m_aimedIndex - 1);
    // These checks refuse in the same cases as CanUndo; a missing step is told before a run, since
    // waiting would not bring one.
    if (!before) {
        return QStringLiteral("Nothing to undo");
    }
    if (m_busy) {
        return QStringLiteral("Undo waits until the step that runs has finished");
    }
    if (!before->Restorable) {
        return QStringLiteral("Nothing to undo: the data of older tool steps is let go to save memory");
    }
    // Undo names the step it takes back, the aimed one, though the row tested above is the one
    // returned to: aimed at 3, it tests step 2 and names step 3. Redo tests and names the same
    // row.
    return QStringLiteral("Undo: ") + RowOf(m_aimedIndex)->Text;
}

QString EditorSteps::RedoTip() const {
    const HistoryItem* after = RowOf(m_aimedIndex + 1);
    if (!after) {
        return QStringLiteral("Nothing to redo");
    }
    if (m_busy) {
        return QStringLiteral("Redo waits until the step that runs has finished");
    }
    if (!after->Restorable) {
        return QStringLiteral("Nothing to redo: the data of that tool step is let go to save memory");
    }
    return QStringLiteral("Redo: ") + after->Text;
}

QVariantList EditorSteps::History() const {
    QVariantList rows;
    for (const HistoryItem& item : m_rows) {
        rows.push_back(QVariantMap{{"Index", item.Index},
                                   {"Number", item.Number()},
                                   {"Text", item.Text},
                                   {"Time", item.Time},
                                   {"IsCurrent", item.IsCurrent},
                                   {"IsFuture", item.IsFuture},
                                   {"Restorable", item.Restorable},
                                   {"RowOpacity", item.RowOpacity()},
                                   {"Tip", item.Tip()}});
    }
    return rows;
}

} // namespace halvorn::app
