#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace halvorn::app {

// One row of the folder picker: a folder that holds frames, its path below the picker's root and its frame count.
class FolderChoice final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FullPath READ FullPath CONSTANT)
    Q_PROPERTY(QString RelativePath READ RelativePath CONSTANT)
    Q_PROPERTY(int FrameCount READ FrameCount CONSTANT)
    Q_PROPERTY(QString FrameLabel READ FrameLabel CONSTANT)
    Q_PROPERTY(bool IsChecked READ IsChecked WRITE SetIsChecked NOTIFY IsCheckedChanged)
    // Selected in the picker's list (the rows Space ticks); not a tick.
    Q_PROPERTY(bool IsSelected READ IsSelected NOTIFY IsSelectedChanged)

public:
    // The root itself is shown as this.
    static constexpr const char* RootLabel = "(this folder)";

    FolderChoice(QString fullPath, QString relativePath, int frameCount, std::function<void()> onChecked,
                 QObject* parent = nullptr);

    const QString& FullPath() const { return m_fullPath; }
    const QString& RelativePath() const { return m_relativePath; }
    int FrameCount() const { return m_frameCount; }
    QString FrameLabel() const;
    bool IsChecked() const { return m_checked; }
    void SetIsChecked(bool checked);
    bool IsSelected() const { return m_selected; }
    void SetIsSelected(bool selected);

signals:
    void IsCheckedChanged();
    void IsSelectedChanged();

private:
    QString m_fullPath;
    QString m_relativePath;
    int m_frameCount;
    bool m_checked = false;
    bool m_selected = false;
    std::function<void()> m_onChecked;
};

} // namespace halvorn::app
