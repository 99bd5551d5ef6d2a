/*
 * Asks the callbacks in m_picks for the rows of a verdict and passes them to OpenMoveOf. Labels
 * and flags are worked out on each read, so QML refreshes them only when SessionMoveChanged is
 * emitted.
 */
#include "viewmodels/move/MovePanel.h"

namespace halvorn::app {
namespace {

constexpr const char* BadVerdict = "bad";
constexpr const char* GoodVerdict = "good";

} // namespace

// The verdict selects the rows, while the word only names them: three "bad" rows on node M31 give
// "Move 3 rejected frames from M31…", and one gives "1 rejected frame".
QString MovePanel::SessionMoveLabel(const QString& verdict, const QString& word) const {
    const auto count = static_cast<qsizetype>(m_picks.SessionFrames(verdict).size());
    return "Move " + QString::number(count) + " " + word + (count == 1 ? " frame" : " frames") + " from " +
           m_picks.SessionLabel().value_or(QString()) + "…";
}

bool MovePanel::HasSessionRejected() const {
    return !m_picks.SessionFrames(BadVerdict).empty();
}

bool MovePanel::HasSessionGood() const {
    return !m_picks.SessionFrames(GoodVerdict).empty();
}

QString MovePanel::SessionMoveRejectedLabel() const {
    return SessionMoveLabel(BadVerdict, "rejected");
}

QString MovePanel::SessionMoveGoodLabel() const {
    return SessionMoveLabel(GoodVerdict, "good");
}

void MovePanel::MoveSessionRejected() {
    OpenMoveOf(m_picks.SessionFrames(BadVerdict), "rejected");
}

void MovePanel::MoveSessionGood() {
    OpenMoveOf(m_picks.SessionFrames(GoodVerdict), "good");
}

void MovePanel::MoveRejected() {
    OpenMoveOf(m_picks.Frames(BadVerdict), "rejected");
}

void MovePanel::MoveGood() {
    OpenMoveOf(m_picks.Frames(GoodVerdict), "good");
}

} // namespace halvorn::app
