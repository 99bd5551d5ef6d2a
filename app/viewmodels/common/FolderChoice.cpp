/*
 * Holds one row's data and two independent flags, tick and selection, and announces a flag only
 * when its value really changes.
 */
#include "viewmodels/common/FolderChoice.h"

#include "viewmodels/common/PropertyRule.h"

namespace halvorn::app {

FolderChoice::FolderChoice(QString fullPath, QString relativePath, int frameCount, std::function<void()> onChecked,
                           QObject* parent)
    : QObject(parent), m_fullPath(std::move(fullPath)), m_relativePath(std::move(relativePath)),
      m_frameCount(frameCount), m_onChecked(std::move(onChecked)) {}

QString FolderChoice::FrameLabel() const {
    return QString::number(m_frameCount) + (m_frameCount == 1 ? " frame" : " frames");
}

void FolderChoice::SetIsChecked(bool checked) {
    if (!Assign(m_checked, checked)) {
        return;
    }
    emit IsCheckedChanged();
    // Called after the new tick is stored, so the owner can recount from the rows; an unchanged
    // tick never gets here.
    if (m_onChecked) {
        m_onChecked();
    }
}

void FolderChoice::SetIsSelected(bool selected) {
    if (Assign(m_selected, selected)) {
        emit IsSelectedChanged();
    }
}

} // namespace halvorn::app
