#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace halvorn::app {

class MosaicViewModel;

// The target picker as the mosaic window's Add card binds it: open or folded, the search, the offered rows and the
// add button. The mosaic holds the picker and adds the ticked targets; this object gives them to the card and
// announces what the mosaic announced. UI thread only.
class MosaicTargetChoices : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool TargetPickerOpen READ TargetPickerOpen WRITE SetTargetPickerOpen NOTIFY TargetsChanged)
    Q_PROPERTY(QString TargetSearchText READ TargetSearchText WRITE SetTargetSearchText NOTIFY TargetsChanged)
    Q_PROPERTY(QVariantList TargetRows READ TargetRows NOTIFY TargetsChanged)
    Q_PROPERTY(bool HasTargetChoices READ HasTargetChoices NOTIFY TargetsChanged)
    Q_PROPERTY(int SelectedTargetCount READ SelectedTargetCount NOTIFY TargetsChanged)
    Q_PROPERTY(bool CanAddSelectedTargets READ CanAddSelectedTargets NOTIFY TargetsChanged)
    Q_PROPERTY(QString AddSelectedTargetsText READ AddSelectedTargetsText NOTIFY TargetsChanged)

public:
    // Made by the mosaic, its parent.
    explicit MosaicTargetChoices(MosaicViewModel& mosaic);

    bool TargetPickerOpen() const;
    void SetTargetPickerOpen(bool open);
    QString TargetSearchText() const;
    void SetTargetSearchText(const QString& text);
    QVariantList TargetRows() const;
    bool HasTargetChoices() const;
    int SelectedTargetCount() const;
    bool CanAddSelectedTargets() const;
    QString AddSelectedTargetsText() const;

signals:
    void TargetsChanged();

private:
    MosaicViewModel& m_mosaic;
};

} // namespace halvorn::app
