// The rail's target corrections: the names found in the frames and the names they are shown as.
#include "viewmodels/rail/RailPanel.h"

#include "catalog/TargetCleanser.h"
#include "viewmodels/common/FrameRow.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace halvorn::app {
namespace {

QString Cleaned(const QString& found) {
    return QString::fromStdString(TargetCleanser::Canonical(found.toStdString()));
}

} // namespace

QVariantList RailPanel::TargetList() const {
    QVariantList list;
    for (TargetMapping* mapping : m_targets) {
        list.push_back(QVariant::fromValue(mapping));
    }
    return list;
}

// A stored correction wins over the cleaned name; an empty one counts as none.
QString RailPanel::CanonicalTarget(const QString& found) const {
    const auto& overrides = m_settings.Settings().TargetOverrides;
    const auto stored = overrides.find(found.toStdString());
    if (stored != overrides.end() && !stored->second.empty()) {
        return QString::fromStdString(stored->second);
    }
    return Cleaned(found);
}

// Makes one mapping for each different object name in the light frames, with its number of frames.
// Frames without an object share the mapping of the empty name.
void RailPanel::RebuildTargets() {
    std::map<QString, int> found;
    for (const FrameRow* row : m_needs.LightRows()) {
        ++found[QString::fromStdString(row->Result().Object.value_or(""))];
    }
    for (TargetMapping* mapping : m_targets) {
        mapping->deleteLater();
    }
    m_targets.clear();
    for (const auto& [name, frames] : found) {
        m_targets.push_back(new TargetMapping(
            name, frames, CanonicalTarget(name), [this](TargetMapping& mapping) { OnTargetMappingChanged(mapping); },
            this));
    }
    // The rows take their names from m_targets, so the mappings must be complete first.
    ApplyTargets();
    emit TargetsChanged();
}

// Found names that share a canonical name give their rows the same target name. Frames that are
// not light frames, and names without a mapping, are left alone.
void RailPanel::ApplyTargets() {
    std::map<QString, QString> names;
    for (const TargetMapping* mapping : m_targets) {
        names.emplace(mapping->Found(), mapping->Canonical());
    }
    for (FrameRow* row : m_needs.AllRows()) {
        if (!row->Result().IsLightFrame()) {
            continue;
        }
        if (const auto name = names.find(QString::fromStdString(row->Result().Object.value_or("")));
            name != names.end()) {
            row->SetTargetName(name->second);
        }
    }
}

// Changes the overrides in the settings object only; the callers follow it with
// m_settings.Request().
void RailPanel::StoreTargetOverride(const QString& found, const QString& name) {
    auto& overrides = m_settings.Settings().TargetOverrides;
    // A correction to the cleaned name is no correction: it is forgotten, so an undo leaves nothing behind.
    if (name == Cleaned(found)) {
        overrides.erase(found.toStdString());
    } else {
        overrides[found.toStdString()] = name.toStdString();
    }
}

// The callback of each mapping. It stores the correction in every case, but leaves the regrouping
// to CorrectTargets while that one is changing several names.
void RailPanel::OnTargetMappingChanged(TargetMapping& mapping) {
    if (mapping.Canonical().trimmed().isEmpty()) {
        // A name wiped out is no name: the frames go back to the cleaned one (the call comes back here with it).
        mapping.SetCanonical(Cleaned(mapping.Found()));
        return;
    }
    StoreTargetOverride(mapping.Found(), mapping.Canonical());
    if (m_applyingTargets) {
        return;
    }
    m_settings.Request();
    // The rows get their new names before the sessions are built, since each session takes its
    // target from its first row.
    ApplyTargets();
    RebuildSessions();
    // The joined frames are judged as one session.
    emit RegradeAsked();
}

// Runs a change of several names as one step. If three mappings are renamed, each stores its
// override through OnTargetMappingChanged, but the rows, sessions and grades are redone once. A
// change that returns false leaves all of that out.
void RailPanel::CorrectTargets(const std::function<bool()>& change) {
    m_applyingTargets = true;
    const bool changed = change();
    m_applyingTargets = false;
    if (!changed) {
        return;
    }
    m_settings.Request();
    ApplyTargets();
    RebuildSessions();
    emit RegradeAsked();
}

// Renames every mapping now shown as the old name, whatever it was found as. Both checks come
// before the first change, so a refused name leaves nothing half done.
void RailPanel::RenameTarget(const QString& from, const QString& to) {
    const QString name = to.trimmed();
    if (name.isEmpty()) {
        throw std::invalid_argument("A target needs a name.");
    }
    const bool known = std::any_of(m_targets.begin(), m_targets.end(),
                                   [&](const TargetMapping* mapping) { return mapping->Canonical() == from; });
    if (!known) {
        throw std::invalid_argument("No target is shown as \"" + from.toStdString() + "\".");
    }
    CorrectTargets([&] {
        bool changed = false;
        for (TargetMapping* mapping : m_targets) {
            // Renaming a target to the name it already has changes nothing, so no regrouping
            // follows.
            if (mapping->Canonical() == from && mapping->Canonical() != name) {
                mapping->SetCanonical(name);
                changed = true;
            }
        }
        return changed;
    });
}

// Takes a found or a shown name. If A and B are both shown as C, a reset of C sends both back to
// their cleaned names, while a reset of A leaves B as it is.
void RailPanel::ResetTarget(const QString& name) {
    // Collected up front, because SetCanonical changes the names this search compares.
    std::vector<TargetMapping*> matching;
    for (TargetMapping* mapping : m_targets) {
        if (mapping->Found() == name || mapping->Canonical() == name) {
            matching.push_back(mapping);
        }
    }
    auto& overrides = m_settings.Settings().TargetOverrides;
    // An override can be stored for a name that no loaded frame has. Removing it counts as a
    // change, so it is not reported as an unknown target.
    const bool stored = overrides.erase(name.toStdString()) > 0;
    if (matching.empty() && !stored) {
        throw std::invalid_argument("No target is found or shown as \"" + name.toStdString() + "\".");
    }
    CorrectTargets([&] {
        bool changed = stored;
        for (TargetMapping* mapping : matching) {
            overrides.erase(mapping->Found().toStdString());
            const QString cleaned = Cleaned(mapping->Found());
            // Compared before SetCanonical, after which the names would no longer differ.
            changed = changed || mapping->Canonical() != cleaned;
            mapping->SetCanonical(cleaned);
        }
        return changed;
    });
}

} // namespace halvorn::app
