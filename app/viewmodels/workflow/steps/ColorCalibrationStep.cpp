#include "viewmodels/workflow/steps/ColorCalibrationStep.h"

#include "process/SpccColourModel.h"

#include <algorithm>
#include <string>

namespace halvorn::app {
namespace {

constexpr int ModeCount = 3;
constexpr int SensorCount = 6;
constexpr int FilterCount = 4;
constexpr int WhiteReferenceCount = 4;

template <typename Enumeration> QStringList NamesOf(int count, std::string (*name)(Enumeration)) {
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.push_back(QString::fromStdString(name(static_cast<Enumeration>(i))));
    }
    return names;
}

template <typename Enumeration> Enumeration Clamped(int index, int count) {
    return static_cast<Enumeration>(std::clamp(index, 0, count - 1));
}

} // namespace

QStringList ColorCalibrationStep::ColorCalibrationModes() {
    return NamesOf<ColorCalibrationMode>(ModeCount, SpccCalibration::ModeName);
}
QStringList ColorCalibrationStep::SpccSensors() {
    return NamesOf<SpccSensorProfile>(SensorCount, SpccCalibration::SensorName);
}
QStringList ColorCalibrationStep::SpccFilterProfiles() {
    return NamesOf<SpccFilterProfile>(FilterCount, SpccCalibration::FilterName);
}
QStringList ColorCalibrationStep::SpccWhiteReferences() {
    return NamesOf<SpccWhiteReference>(WhiteReferenceCount, SpccCalibration::WhiteReferenceName);
}

void ColorCalibrationStep::SetSpccModeIndex(int index) {
    SpccOptions edited = m_options;
    edited.Mode = Clamped<ColorCalibrationMode>(index, ModeCount);
    Edit(m_options, edited);
}

void ColorCalibrationStep::SetSpccSensorIndex(int index) {
    SpccOptions edited = m_options;
    edited.Sensor = Clamped<SpccSensorProfile>(index, SensorCount);
    Edit(m_options, edited);
}

void ColorCalibrationStep::SetSpccFilterIndex(int index) {
    SpccOptions edited = m_options;
    edited.Filters = Clamped<SpccFilterProfile>(index, FilterCount);
    Edit(m_options, edited);
}

void ColorCalibrationStep::SetSpccWhiteReferenceIndex(int index) {
    SpccOptions edited = m_options;
    edited.WhiteReference = Clamped<SpccWhiteReference>(index, WhiteReferenceCount);
    Edit(m_options, edited);
}

void ColorCalibrationStep::SetSpccNeutralizeBackground(bool value) {
    SpccOptions edited = m_options;
    edited.NeutralizeBackground = value;
    Edit(m_options, edited);
}

} // namespace halvorn::app
