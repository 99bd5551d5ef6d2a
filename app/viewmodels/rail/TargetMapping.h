#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace halvorn::app {

// One target name as found in the light frames (their OBJECT text), how many frames carry it, and the name the
// frames show instead (Canonical: the user's correction, else the cleaned name). Setting a different Canonical
// runs the change callback with the mapping before Canonical's notification. UI thread only.
class TargetMapping final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Found READ Found CONSTANT)
    Q_PROPERTY(int FrameCount READ FrameCount CONSTANT)
    Q_PROPERTY(QString Canonical READ Canonical WRITE SetCanonical NOTIFY CanonicalChanged)

public:
    TargetMapping(QString found, int frames, QString canonical, std::function<void(TargetMapping&)> changed,
                  QObject* parent = nullptr);

    const QString& Found() const { return m_found; }
    int FrameCount() const { return m_frames; }
    const QString& Canonical() const { return m_canonical; }
    void SetCanonical(const QString& name);

signals:
    void CanonicalChanged();

private:
    QString m_found;
    int m_frames;
    QString m_canonical;
    std::function<void(TargetMapping&)> m_changed;
};

} // namespace halvorn::app
