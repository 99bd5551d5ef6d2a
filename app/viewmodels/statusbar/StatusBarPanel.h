#pragma once

#include "viewmodels/common/StatusReport.h"

#include <QBrush>
#include <QObject>
#include <QString>

namespace halvorn::app {

class NightVision;

// The window's status line: one text, whether it tells of an error, and the colour it is drawn in (through night
// vision). Every text a panel says is also noted for the next crash report; the scan's running count, which changes
// many times a second, is shown without being noted. UI thread only.
class StatusBarPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(bool IsError READ IsError NOTIFY IsErrorChanged)
    Q_PROPERTY(QBrush StatusBrush READ StatusBrush NOTIFY IsErrorChanged)

public:
    static constexpr const char* FirstStatus = "Choose a folder and press Scan.";

    explicit StatusBarPanel(const NightVision& night, QObject* parent = nullptr);

    const QString& Status() const { return m_status; }
    bool IsError() const { return m_isError; }
    // The error colour for an error, else the ordinary one.
    QBrush StatusBrush() const;

    void SetStatus(const QString& text, bool isError);
    // A count that replaces the text and leaves the error flag and the crash notes alone.
    void ShowCount(const QString& text);
    // A text that no longer holds (a window it named has closed) leaves the line, unless another has replaced it.
    void Withdraw(const QString& text);
    // This status line as a panel's way of saying what happened.
    StatusReport Report();

signals:
    void StatusChanged();
    void IsErrorChanged();

private:
    const NightVision& m_night;
    QString m_status = FirstStatus;
    bool m_isError = false;
};

} // namespace halvorn::app
