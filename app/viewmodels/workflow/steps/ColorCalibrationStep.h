#pragma once

#include "process/SpccOptions.h"
#include "viewmodels/workflow/steps/StepEditorModel.h"

#include <QStringList>

namespace halvorn::app {

// The colour calibration step's editor: the mode, the camera's sensor, the filters and the white reference as
// indices into their name lists (every value of the engine's enumerations in declaration order), and whether the
// sky is made neutral, from the step's calibration record. An index beyond its list is taken as its nearest end.
class ColorCalibrationStep final : public StepEditorModel {
    Q_OBJECT
    Q_PROPERTY(int SpccModeIndex READ SpccModeIndex WRITE SetSpccModeIndex NOTIFY ValuesChanged)
    Q_PROPERTY(int SpccSensorIndex READ SpccSensorIndex WRITE SetSpccSensorIndex NOTIFY ValuesChanged)
    Q_PROPERTY(int SpccFilterIndex READ SpccFilterIndex WRITE SetSpccFilterIndex NOTIFY ValuesChanged)
    Q_PROPERTY(
        int SpccWhiteReferenceIndex READ SpccWhiteReferenceIndex WRITE SetSpccWhiteReferenceIndex NOTIFY ValuesChanged)
    Q_PROPERTY(bool SpccNeutralizeBackground READ SpccNeutralizeBackground WRITE SetSpccNeutralizeBackground NOTIFY
                   ValuesChanged)
    Q_PROPERTY(bool SpccIsCatalogMode READ SpccIsCatalogMode NOTIFY ValuesChanged)
    Q_PROPERTY(QStringList ColorCalibrationModes READ ColorCalibrationModes CONSTANT)
    Q_PROPERTY(QStringList SpccSensors READ SpccSensors CONSTANT)
    Q_PROPERTY(QStringList SpccFilterProfiles READ SpccFilterProfiles CONSTANT)
    Q_PROPERTY(QStringList SpccWhiteReferences READ SpccWhiteReferences CONSTANT)

public:
    using StepEditorModel::StepEditorModel;

    // The step's record as stored.
    void Load(const SpccOptions& options) { Take(m_options, options); }
    const SpccOptions& Options() const { return m_options; }

    int SpccModeIndex() const { return static_cast<int>(m_options.Mode); }
    void SetSpccModeIndex(int index);
    int SpccSensorIndex() const { return static_cast<int>(m_options.Sensor); }
    void SetSpccSensorIndex(int index);
    int SpccFilterIndex() const { return static_cast<int>(m_options.Filters); }
    void SetSpccFilterIndex(int index);
    int SpccWhiteReferenceIndex() const { return static_cast<int>(m_options.WhiteReference); }
    void SetSpccWhiteReferenceIndex(int index);
    bool SpccNeutralizeBackground() const { return m_options.NeutralizeBackground; }
    void SetSpccNeutralizeBackground(bool value);
    // The catalogue's spectra are used (the first mode).
    bool SpccIsCatalogMode() const { return m_options.Mode == ColorCalibrationMode::Spcc; }

    static QStringList ColorCalibrationModes();
    static QStringList SpccSensors();
    static QStringList SpccFilterProfiles();
    static QStringList SpccWhiteReferences();

private:
    SpccOptions m_options;
};

} // namespace halvorn::app
