/*
 * Forwards the target picker's state between the card and the mosaic. Getters ask the mosaic at
 * each call, so no copy here can go stale. Setters only hand the value on and raise nothing
 * themselves: the card's bindings refresh when the mosaic raises its own TargetsChanged.
 */
#include "viewmodels/mosaic/MosaicTargetChoices.h"

#include "viewmodels/mosaic/MosaicViewModel.h"

namespace halvorn::app {

MosaicTargetChoices::MosaicTargetChoices(MosaicViewModel& mosaic) : QObject(&mosaic), m_mosaic(mosaic) {
    // Signal connected to signal: without it the bindings would keep the values they first read.
    connect(&mosaic, &MosaicViewModel::TargetsChanged, this, &MosaicTargetChoices::TargetsChanged);
}

bool MosaicTargetChoices::TargetPickerOpen() const {
    return m_mosaic.TargetPickerOpen();
}

void MosaicTargetChoices::SetTargetPickerOpen(bool open) {
    m_mosaic.SetTargetPickerOpen(open);
}

QString MosaicTargetChoices::TargetSearchText() const {
    return m_mosaic.TargetSearchText();
}

void MosaicTargetChoices::SetTargetSearchText(const QString& text) {
    m_mosaic.SetTargetSearchText(text);
}

QVariantList MosaicTargetChoices::TargetRows() const {
    return m_mosaic.TargetRows();
}

bool MosaicTargetChoices::HasTargetChoices() const {
    return m_mosaic.HasTargetChoices();
}

int MosaicTargetChoices::SelectedTargetCount() const {
    return m_mosaic.SelectedTargetCount();
}

bool MosaicTargetChoices::CanAddSelectedTargets() const {
    return m_mosaic.CanAddSelectedTargets();
}

QString MosaicTargetChoices::AddSelectedTargetsText() const {
    return m_mosaic.AddSelectedTargetsText();
}

} // namespace halvorn::app
