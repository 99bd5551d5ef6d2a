/*
 * Words a session's label and fills its fields: a scanned session through Fill, a stored stack
 * through FillStored, which calls Fill with no frames.
 */
#include "viewmodels/records/SessionGroup.h"

#include <QStringList>

namespace halvorn::app {

QString SessionGroup::Label() const {
    QStringList parts;
    for (const QString& part : {m_target, m_filter, m_night}) {
        if (!part.isEmpty()) {
            parts.push_back(part);
        }
    }
    return parts.isEmpty() ? QString("Session") : parts.join(" · ");
}

void SessionGroup::Fill(QString key, QString target, QString filter, QString night, std::vector<FrameRow*> frames) {
    m_key = std::move(key);
    m_target = std::move(target);
    m_filter = std::move(filter);
    m_night = std::move(night);
    m_frames = std::move(frames);
}

void SessionGroup::FillStored(QString stackKey, QString target, QString filter, QString night) {
    Fill(std::move(stackKey), std::move(target), std::move(filter), std::move(night), {});
    // Fill leaves this flag alone, so it is set here; KeyIsStackKey then answers true although the
    // key lacks the "all" prefix.
    m_stored = true;
}

} // namespace halvorn::app
