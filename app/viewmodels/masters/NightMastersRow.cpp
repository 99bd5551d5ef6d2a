#include "viewmodels/masters/NightMastersRow.h"

#include "viewmodels/rail/SessionGroup.h"

#include <algorithm>

namespace halvorn::app {

MasterOption MasterOption::None() {
    return {.Display = QStringLiteral("None"), .Short = QStringLiteral("None")};
}

NightMastersRow::NightMastersRow(SessionGroup* session, LightProfile profile, QString label, int frames,
                                 bool canCopy, QObject* parent)
    : QObject(parent), m_session(session), m_profile(std::move(profile)), m_label(std::move(label)),
      m_detail(QString::number(frames) + (frames == 1 ? " frame" : " frames")), m_canCopy(canCopy) {
    for (auto& options : m_options) {
        options = {MasterOption::None()};
    }
}

std::string NightMastersRow::KeyText() const {
    return m_session != nullptr ? m_session->Key().toStdString() : std::string();
}

QString NightMastersRow::NightKey() const {
    return m_session != nullptr ? m_session->Key() : QString();
}

const MasterOption& NightMastersRow::Chosen(MasterKind kind) const {
    const auto& options = m_options[Idx(kind)];
    return options[static_cast<std::size_t>(std::clamp(m_selected[Idx(kind)], 0, static_cast<int>(options.size()) - 1))];
}

QVariantList NightMastersRow::ListOf(MasterKind kind) const {
    return MasterOptionList(m_options[Idx(kind)]);
}

QVariantList MasterOptionList(const std::vector<MasterOption>& options) {
    QVariantList list;
    for (const MasterOption& option : options) {
        list.append(QVariantMap{{QStringLiteral("Display"), option.Display},
                                {QStringLiteral("Short"), option.Short},
                                {QStringLiteral("Automatic"), option.Automatic},
                                {QStringLiteral("Path"),
                                 option.Path ? QVariant(QString::fromStdString(*option.Path)) : QVariant()}});
    }
    return list;
}

void NightMastersRow::SetOptions(MasterKind kind, std::vector<MasterOption> options, int selected) {
    m_options[Idx(kind)] = std::move(options);
    m_selected[Idx(kind)] = std::clamp(selected, 0, static_cast<int>(m_options[Idx(kind)].size()) - 1);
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
    if (kind < 0 || kind > 3) {
        return;
    }
    const auto masterKind = static_cast<MasterKind>(kind);
    if (index < 0 || index >= static_cast<int>(m_options[Idx(masterKind)].size())) {
        return;
    }
    m_selected[Idx(masterKind)] = index;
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
    if (!folder.isEmpty() && !m_finding && OnFolder) {
        OnFolder(*this, folder);
    }
}

} // namespace halvorn::app
