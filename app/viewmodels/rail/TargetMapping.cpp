/*
 * Keeps a target's found name and frame count fixed while its canonical name can be changed.
 */
#include "viewmodels/rail/TargetMapping.h"

#include "viewmodels/common/PropertyRule.h"

namespace halvorn::app {

TargetMapping::TargetMapping(QString found, int frames, QString canonical, std::function<void(TargetMapping&)> changed,
                             QObject* parent)
    : QObject(parent), m_found(std::move(found)), m_frames(frames), m_canonical(std::move(canonical)),
      m_changed(std::move(changed)) {}

void TargetMapping::SetCanonical(const QString& name) {
    if (!Assign(m_canonical, name)) {
        return;
    }
    // The new name is already stored here, so the callback reads it through Canonical().
    if (m_changed) {
        m_changed(*this);
    }
    emit CanonicalChanged();
}

} // namespace halvorn::app
