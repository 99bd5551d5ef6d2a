#include "viewmodels/preview/PreviewPanel.h"

#include "viewmodels/common/PropertyRule.h"

#include <cmath>

namespace halvorn::app {

void PreviewPanel::SetBlinkAligned(bool on) {
    if (Assign(m_blinkAligned, on)) {
        emit BlinkChanged();
    }
}

void PreviewPanel::ShowReference(bool on) {
    m_showingReference = on && !m_referencePreview.isNull();
    m_heroDisplay = m_showingReference ? m_referencePreview : m_preview;
    emit PreviewChanged();
}

void PreviewPanel::SetPlaybackInterval(double milliseconds) {
    // A broken value keeps the interval there was: a timer of no time would flood the window with ticks.
    if (!std::isfinite(milliseconds) || milliseconds <= 0) {
        return;
    }
    if (Assign(m_playbackInterval, milliseconds)) {
        emit BlinkChanged();
    }
}

} // namespace halvorn::app
