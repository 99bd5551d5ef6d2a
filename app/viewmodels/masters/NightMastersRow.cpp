/*
 * Keeps the state of one night's row and passes the user's actions to the owner's callbacks. The
 * owner fills options, warning and folder through setters that stay silent, then calls Refreshed
 * to update the view; SetNote and SetFinding signal by themselves.
 */
#include "viewmodels/masters/NightMastersRow.h"

#include "viewmodels/records/SessionGroup.h"

#include <algorithm>

namespace halvorn::app {

NightMastersRow::NightMastersRow(SessionGroup* session, LightProfile profile, QString label, int frames,
                                 bool canCopy, QObject* parent)
    : QObject(parent), m_session(session), m_profile(std::move(profile)), m_label(std::move(label)),
      m_detail(QString::number(frames) + (frames == 1 ? " frame" : " frames")), m_canCopy(canCopy) {
    // Gives the kinds a valid selection, None at index 0, before the owner fills them.
    for (const MasterKind kind : AllMasterKinds) {
        m_lists.Set(kind, {MasterOption::None()}, 0);
    }
}

std::string NightMastersRow::KeyText() const {
    return m_session != nullptr ? m_session->Key().toStdString() : std::string();
}

QString NightMastersRow::NightKey() const {
    return m_session != nullptr ? m_session->Key() : QString();
}

const MasterOption& NightMastersRow::Chosen(MasterKind kind) const {
    // Static because a reference is returned: a local fallback would be gone after the call.
    static const MasterOption none = MasterOption::None();
    const MasterOption* chosen = m_lists.Chosen(kind);
    return chosen != nullptr ? *chosen : none;
}

void NightMastersRow::SetOptions(MasterKind kind, std::vector<MasterOption> options, int selected) {
    m_lists.Set(kind, std::move(options), selected);
}

void NightMastersRow::SetWarning(QString warning, QString shortWarning) {
    m_warning = std::move(warning);
    m_warningShort = std::move(shortWarning);
}

void NightMastersRow::SetNote(QString note, bool done) {
    m_note = std::move(note);
    m_done = done;
    emit Changed();
}

void NightMastersRow::SetFinding(bool on) {
    m_finding = on;
    emit Changed();
}

void NightMastersRow::SetSuggestedFolder(QString folder) {
    m_suggested = std::move(folder);
}

void NightMastersRow::Pick(int kind, int index) {
    // Checked before the cast, so an index from the view can't become a kind outside 0 to 3.
    if (kind < 0 || kind > 3) {
        return;
    }
    const auto masterKind = static_cast<MasterKind>(kind);
    if (!m_lists.Choose(masterKind, index)) {
        return;
    }
    // The owner runs before Changed, so what it updates in the row is there when the view reads
    // again.
    if (OnPicked) {
        OnPicked(*this, masterKind);
    }
    emit Changed();
}

void NightMastersRow::CopyPrevious() {
    if (m_canCopy && OnCopy) {
        OnCopy(*this);
    }
}

void NightMastersRow::FindIn(const QString& folder) {
    // While m_finding is on, further folders are ignored; the owner must call SetFinding(false) to
    // allow the next.
    if (!folder.isEmpty() && !m_finding && OnFolder) {
        OnFolder(*this, folder);
    }
}

} // namespace halvorn::app
