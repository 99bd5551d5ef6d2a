/*
 * Holds the texts and rows of one stack's nights for the view. The texts are built once in the
 * constructor and stay as they are, while the shared rows can go on changing and signal that
 * themselves.
 */
#include "viewmodels/masters/NightMastersDialog.h"

namespace halvorn::app {

// m_rows is declared first, so it is set before m_intro: the count must come from it, as rows has
// been moved from by then. rows must not be null.
NightMastersDialog::NightMastersDialog(const QString& stackName, std::shared_ptr<Rows> rows,
                                       const QStringList& fixedKinds, QObject* parent)
    : QObject(parent), m_rows(std::move(rows)), m_heading(stackName + QStringLiteral(": masters per night")),
      m_intro(IntroFor(static_cast<int>(m_rows->size()))), m_fixedNote(FixedNoteFor(fixedKinds)) {}

QList<QObject*> NightMastersDialog::NightObjects() const {
    QList<QObject*> nights;
    for (const auto& row : *m_rows) {
        // Borrowed pointers: the shared vector still owns the rows.
        nights.append(row.get());
    }
    return nights;
}

QString NightMastersDialog::IntroFor(int nights) {
    return QStringLiteral("The ") + QString::number(nights) +
           QStringLiteral(" nights are stacked together, each calibrated with its own masters. Automatic is the one "
                          "recommended for the night's lights (a flat of its filter and nearest in time, a dark of "
                          "its exposure). Choose another for a night where it is wrong: the choice is remembered for "
                          "that night, in workflows and in the main window's stacks alike.");
}

QString NightMastersDialog::FixedNoteFor(const QStringList& fixedKinds) {
    if (fixedKinds.isEmpty()) {
        return {};
    }
    // For flat and dark this reads "The filter's flat and dark are set to one file"; a single kind
    // takes "is".
    return QStringLiteral("The filter's ") + fixedKinds.join(QStringLiteral(" and ")) +
           (fixedKinds.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
           QStringLiteral(" set to one file for all nights in the masters window: set it back to Automatic there "
                          "for the choices here to count.");
}

} // namespace halvorn::app
