/*
 * Holds the choices of the colour calibration card as plain list indices and turns them into
 * calibration options on request. The name lists are built by counting through the enums, so an
 * index chosen in a list is also the enum's value. Setters store the index as given and signal
 * only a real change; the range is enforced in ToOptions.
 */
#include "viewmodels/editor/EditorColour.h"

#include "process/SpccColourModel.h"
#include "viewmodels/common/PropertyRule.h"

#include <algorithm>

namespace halvorn::app {
namespace {

// These counts set both the length of the name lists and the limit of the indices, so they must
// change together with the enums; the enum values have to run from 0 without gaps.
constexpr int ModeCount = 3;
constexpr int SensorCount = 6;
constexpr int FilterCount = 4;
constexpr int WhiteReferenceCount = 4;

template <typename Enum, typename Name> QStringList NamesOf(int count, Name name) {
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.push_back(QString::fromStdString(name(static_cast<Enum>(i))));
    }
    return names;
}

int Within(int index, int count) {
    // An index of -1, as from a list with nothing chosen, becomes 0, and 9 of 4 becomes 3.
    return std::clamp(index, 0, count - 1);
}

} // namespace

QStringList EditorColour::Modes() {
    return NamesOf<ColorCalibrationMode>(ModeCount, SpccCalibration::ModeName);
}

int EditorColour::SensorIndexOf(const std::string& camera) {
    // Without a camera name there is nothing to detect, and the first sensor is chosen.
    if (camera.empty()) {
        return 0;
    }
    // Detection works on a FITS header, so one is made up that holds the camera name alone.
    FitsHeader header = MakeCaseInsensitiveHeader();
    header.emplace("INSTRUME", camera);
    return static_cast<int>(SpccOptions::AutoDetect(&header, false).Sensor);
}

QStringList EditorColour::Sensors() {
    return NamesOf<SpccSensorProfile>(SensorCount, SpccCalibration::SensorName);
}

QStringList EditorColour::FilterProfiles() {
    return NamesOf<SpccFilterProfile>(FilterCount, SpccCalibration::FilterName);
}

QStringList EditorColour::WhiteReferences() {
    return NamesOf<SpccWhiteReference>(WhiteReferenceCount, SpccCalibration::WhiteReferenceName);
}

SpccOptions EditorColour::ToOptions() const {
    return SpccOptions{.Mode = static_cast<ColorCalibrationMode>(Within(m_modeIndex, ModeCount)),
                       .Sensor = static_cast<SpccSensorProfile>(Within(m_sensorIndex, SensorCount)),
                       .Filters = static_cast<SpccFilterProfile>(Within(m_filterIndex, FilterCount)),
                       .WhiteReference =
                           static_cast<SpccWhiteReference>(Within(m_whiteReferenceIndex, WhiteReferenceCount)),
                       .NeutralizeBackground = m_neutralizeBackground};
}

QString EditorColour::Badge() const {
    switch (m_modeIndex) {
    case 0: return QStringLiteral("SPCC \u00b7 Gaia DR3");
    case 1: return QStringLiteral("PCC \u00b7 Gaia DR3");
    default: return QStringLiteral("Stellar Locus");
    }
}

void EditorColour::SetModeIndex(int index) {
    if (!Assign(m_modeIndex, index)) {
        return;
    }
    emit ColorCalibrationModeIndexChanged();
    // Both of these follow from the mode and have no setter of their own, so they are announced
    // with it.
    emit ColorCalibrationIsSpccChanged();
    emit ColorCalibrationBadgeChanged();
}

void EditorColour::SetSensorIndex(int index) {
    if (Assign(m_sensorIndex, index)) {
        emit SpccSensorIndexChanged();
    }
}

void EditorColour::SetFilterIndex(int index) {
    if (Assign(m_filterIndex, index)) {
        emit SpccFilterIndexChanged();
    }
}

void EditorColour::SetWhiteReferenceIndex(int index) {
    if (Assign(m_whiteReferenceIndex, index)) {
        emit SpccWhiteReferenceIndexChanged();
    }
}

void EditorColour::SetNeutralizeBackground(bool neutralize) {
    if (Assign(m_neutralizeBackground, neutralize)) {
        emit SpccNeutralizeBackgroundChanged();
    }
}

// The calibration run fills either the note or the advisory and empties the other, so a report
// does not stand beside an old failure.
void EditorColour::SetNote(const QString& note) {
    if (Assign(m_note, note)) {
        emit ColorCalibrationNoteChanged();
    }
}

void EditorColour::SetAdvisory(const QString& advisory) {
    if (Assign(m_advisory, advisory)) {
        emit ColorCalibrationAdvisoryChanged();
    }
}

} // namespace halvorn::app
