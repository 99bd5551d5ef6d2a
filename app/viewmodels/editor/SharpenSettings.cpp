/*
 * Holds the setters behind the sharpening properties and the lookup of their defaults. The setters
 * all go through Change, which stores the value and raises the signals.
 */
#include "viewmodels/editor/SharpenSettings.h"

#include "viewmodels/common/PropertyRule.h"

namespace halvorn::app {

std::optional<double> SharpenSettings::DefaultOf(const QString& name) const {
    if (!m_defaults) {
        return std::nullopt;
    }
    if (name == QLatin1String("BlurStars")) {
        return m_defaults->SharpenStars;
    }
    if (name == QLatin1String("BlurNonstellar")) {
        return m_defaults->SharpenNonstellar;
    }
    if (name == QLatin1String("BlurHalos")) {
        return m_defaults->StarHalos;
    }
    if (name == QLatin1String("BlurPsf")) {
        // A diameter of 0 or less is no usable size: 0 gives 3, while 4.2 stays 4.2.
        return m_defaults->PsfDiameter > 0 ? m_defaults->PsfDiameter : DefaultPsf;
    }
    return std::nullopt;
}

// Emits nothing when Assign returns false, so a binding that writes the same value back cannot
// start a loop of signals. The template can live here because it is private and used only by the
// setters below.
template <typename T> void SharpenSettings::Change(T& field, T value, void (SharpenSettings::*announce)()) {
    if (!Assign(field, value)) {
        return;
    }
    (this->*announce)();
    // Comes last, so that listeners find the new value stored and its own signal already sent.
    emit Changed();
}

void SharpenSettings::SetBlurStars(double value) {
    Change(m_blurStars, value, &SharpenSettings::BlurStarsChanged);
}

void SharpenSettings::SetBlurNonstellar(double value) {
    Change(m_blurNonstellar, value, &SharpenSettings::BlurNonstellarChanged);
}

void SharpenSettings::SetBlurHalos(double value) {
    Change(m_blurHalos, value, &SharpenSettings::BlurHalosChanged);
}

void SharpenSettings::SetBlurAutoPsf(bool value) {
    // This signal also refreshes ManualPsf, which is the inverse of this value and has no signal
    // of its own.
    Change(m_blurAutoPsf, value, &SharpenSettings::BlurAutoPsfChanged);
}

void SharpenSettings::SetBlurPsf(double value) {
    Change(m_blurPsf, value, &SharpenSettings::BlurPsfChanged);
}

void SharpenSettings::SetBlurCorrectOnly(bool value) {
    Change(m_blurCorrectOnly, value, &SharpenSettings::BlurCorrectOnlyChanged);
}

void SharpenSettings::SetStarUnscreen(bool value) {
    Change(m_starUnscreen, value, &SharpenSettings::StarUnscreenChanged);
}

} // namespace halvorn::app
