#pragma once

#include "process/SpccOptions.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>

namespace halvorn::app {

// The colour calibration card's choices and texts: the calibration mode, the sensor, filter set and white
// reference of the spectrophotometric mode, the background neutralised along, the last calibration's report and
// the last failure. Every editor starts at the first entries with neutralising on. UI thread only.
class EditorColour : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList ColorCalibrationModes READ Modes CONSTANT)
    Q_PROPERTY(QStringList SpccSensors READ Sensors CONSTANT)
    Q_PROPERTY(QStringList SpccFilterProfiles READ FilterProfiles CONSTANT)
    Q_PROPERTY(QStringList SpccWhiteReferences READ WhiteReferences CONSTANT)
    Q_PROPERTY(int ColorCalibrationModeIndex READ ModeIndex WRITE SetModeIndex NOTIFY ColorCalibrationModeIndexChanged)
    Q_PROPERTY(bool ColorCalibrationIsSpcc READ IsSpcc NOTIFY ColorCalibrationIsSpccChanged)
    Q_PROPERTY(QString ColorCalibrationBadge READ Badge NOTIFY ColorCalibrationBadgeChanged)
    Q_PROPERTY(int SpccSensorIndex READ SensorIndex WRITE SetSensorIndex NOTIFY SpccSensorIndexChanged)
    Q_PROPERTY(int SpccFilterIndex READ FilterIndex WRITE SetFilterIndex NOTIFY SpccFilterIndexChanged)
    Q_PROPERTY(int SpccWhiteReferenceIndex READ WhiteReferenceIndex WRITE SetWhiteReferenceIndex NOTIFY
                   SpccWhiteReferenceIndexChanged)
    Q_PROPERTY(bool SpccNeutralizeBackground READ NeutralizeBackground WRITE SetNeutralizeBackground NOTIFY
                   SpccNeutralizeBackgroundChanged)
    Q_PROPERTY(QString ColorCalibrationNote READ Note NOTIFY ColorCalibrationNoteChanged)
    Q_PROPERTY(QString ColorCalibrationAdvisory READ Advisory NOTIFY ColorCalibrationAdvisoryChanged)

public:
    using QObject::QObject;

    static QStringList Modes();
    static QStringList Sensors();
    static QStringList FilterProfiles();
    static QStringList WhiteReferences();
    // The sensor the camera a header names (INSTRUME) is built with, as an index into Sensors; the first entry for
    // a camera not known, or none.
    static int SensorIndexOf(const std::string& camera);
    // The options a calibration runs with, every index held to its list (a mode past the list is the stellar
    // locus).
    SpccOptions ToOptions() const;

    int ModeIndex() const { return m_modeIndex; }
    void SetModeIndex(int index);
    bool IsSpcc() const { return m_modeIndex == 0; }
    QString Badge() const;
    int SensorIndex() const { return m_sensorIndex; }
    void SetSensorIndex(int index);
    int FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int index);
    int WhiteReferenceIndex() const { return m_whiteReferenceIndex; }
    void SetWhiteReferenceIndex(int index);
    bool NeutralizeBackground() const { return m_neutralizeBackground; }
    void SetNeutralizeBackground(bool neutralize);
    QString Note() const { return m_note; }
    void SetNote(const QString& note);
    QString Advisory() const { return m_advisory; }
    void SetAdvisory(const QString& advisory);

signals:
    void ColorCalibrationModeIndexChanged();
    void ColorCalibrationIsSpccChanged();
    void ColorCalibrationBadgeChanged();
    void SpccSensorIndexChanged();
    void SpccFilterIndexChanged();
    void SpccWhiteReferenceIndexChanged();
    void SpccNeutralizeBackgroundChanged();
    void ColorCalibrationNoteChanged();
    void ColorCalibrationAdvisoryChanged();

private:
    int m_modeIndex = 0;
    int m_sensorIndex = 0;
    int m_filterIndex = 0;
    int m_whiteReferenceIndex = 0;
    bool m_neutralizeBackground = true;
    QString m_note;
    QString m_advisory;
};

} // namespace halvorn::app
