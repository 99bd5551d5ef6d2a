/*
 * Turns an index or switch picked in the view into a changed calibration record, and takes the
 * name lists for the view from EditorColour. The setters share one path: copy m_options, change
 * one field of the copy, and pass both records to Edit. The index setters limit the index against
 * the same list the view shows, so list order and enumeration order must agree.
 */
#include "viewmodels/workflow/steps/ColorCalibrationStep.h"

#include "viewmodels/editor/EditorColour.h"

#include <algorithm>

namespace halvorn::app {
namespace {

// An index into a name list taken as its nearest end when beyond it.
template <typename Enumeration> Enumeration Clamped(int index, const QStringList& names) {
    // The cast assumes entry n names enumerator n. For a list of four names, -1 gives 0 and 9
    // gives 3. The list must hold at least one name, because std::clamp needs its upper end not
    // below its lower.
    return static_cast<Enumeration>(std::clamp(index, 0, static_cast<int>(names.size()) - 1));
}

} // namespace

// The editor's colour card lists the same names.
QStringList ColorCalibrationStep::ColorCalibrationModes() {
    return EditorColour::Modes();
}
QStringList ColorCalibrationStep::SpccSensors() {
    return EditorColour::Sensors();
}
QStringList ColorCalibrationStep::SpccFilterProfiles() {
    return EditorColour::FilterProfiles();
}
QStringList ColorCalibrationStep::SpccWhiteReferences() {
    return EditorColour::WhiteReferences();
}

void ColorCalibrationStep::SetSpccModeIndex(int index) {
    SpccOptions edited = m_options;
    edited.Mode = Clamped<ColorCalibrationMode>(index, ColorCalibrationModes());
    Edit(m_options, edited);
}

void ColorCalibrationStep::SetSpccSensorIndex(int index) {
    SpccOptions edited = m_options;
    edited.Sensor = Clamped<SpccSensorProfile>(index, SpccSensors());
    Edit(m_options, edited);
}

void ColorCalibrationStep::SetSpccFilterIndex(int index) {
    SpccOptions edited = m_options;
    edited.Filters = Clamped<SpccFilterProfile>(index, SpccFilterProfiles());
    Edit(m_options, edited);
}

void ColorCalibrationStep::SetSpccWhiteReferenceIndex(int index) {
    SpccOptions edited = m_options;
    edited.WhiteReference = Clamped<SpccWhiteReference>(index, SpccWhiteReferences());
    Edit(m_options, edited);
}

void ColorCalibrationStep::SetSpccNeutralizeBackground(bool value) {
    SpccOptions edited = m_options;
    edited.NeutralizeBackground = value;
    Edit(m_options, edited);
}

} // namespace halvorn::app
