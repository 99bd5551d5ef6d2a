#pragma once

#include "stores/LightProfile.h"
#include "stores/MasterKind.h"
#include "viewmodels/masters/MasterKindLists.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class SessionGroup;

// One night of a stack over several nights, as the stack card's table shows it: its label, its masters of each
// kind (automatic, none or a master), its warning and note, and its actions (pick, copy the night before, find in
// a folder). The actions are the owner's; a row filled by the program raises no pick. UI thread.
class NightMastersRow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString NightKey READ NightKey CONSTANT)
    Q_PROPERTY(QString Label READ Label CONSTANT)
    Q_PROPERTY(QString Detail READ Detail CONSTANT)
    Q_PROPERTY(QVariantList Darks READ Darks NOTIFY Changed)
    Q_PROPERTY(QVariantList Flats READ Flats NOTIFY Changed)
    Q_PROPERTY(QVariantList DarkFlats READ DarkFlats NOTIFY Changed)
    Q_PROPERTY(QVariantList Biases READ Biases NOTIFY Changed)
    Q_PROPERTY(int DarkIndex READ DarkIndex NOTIFY Changed)
    Q_PROPERTY(int FlatIndex READ FlatIndex NOTIFY Changed)
    Q_PROPERTY(int DarkFlatIndex READ DarkFlatIndex NOTIFY Changed)
    Q_PROPERTY(int BiasIndex READ BiasIndex NOTIFY Changed)
    Q_PROPERTY(QString Warning READ Warning NOTIFY Changed)
    Q_PROPERTY(QString WarningShort READ WarningShort NOTIFY Changed)
    Q_PROPERTY(QString Note READ Note NOTIFY Changed)
    Q_PROPERTY(bool IsDone READ IsDone NOTIFY Changed)
    Q_PROPERTY(bool IsFinding READ IsFinding NOTIFY Changed)
    Q_PROPERTY(bool CanCopy READ CanCopy CONSTANT)
    Q_PROPERTY(QString SuggestedFolder READ SuggestedFolder NOTIFY Changed)

public:
    NightMastersRow(SessionGroup* session, LightProfile profile, QString label, int frames, bool canCopy,
                    QObject* parent = nullptr);

    SessionGroup* Session() const { return m_session; }
    const LightProfile& Profile() const { return m_profile; }
    std::string KeyText() const;
    QString NightKey() const;
    const QString& Label() const { return m_label; }
    const QString& Detail() const { return m_detail; }
    QVariantList Darks() const { return m_lists.List(MasterKind::Dark); }
    QVariantList Flats() const { return m_lists.List(MasterKind::Flat); }
    QVariantList DarkFlats() const { return m_lists.List(MasterKind::DarkFlat); }
    QVariantList Biases() const { return m_lists.List(MasterKind::Bias); }
    int DarkIndex() const { return m_lists.Index(MasterKind::Dark); }
    int FlatIndex() const { return m_lists.Index(MasterKind::Flat); }
    int DarkFlatIndex() const { return m_lists.Index(MasterKind::DarkFlat); }
    int BiasIndex() const { return m_lists.Index(MasterKind::Bias); }
    const QString& Warning() const { return m_warning; }
    const QString& WarningShort() const { return m_warningShort; }
    const QString& Note() const { return m_note; }
    bool IsDone() const { return m_done; }
    bool IsFinding() const { return m_finding; }
    bool CanCopy() const { return m_canCopy; }
    const QString& SuggestedFolder() const { return m_suggested; }

    const std::vector<MasterOption>& Options(MasterKind kind) const { return m_lists.Options(kind); }
    int IndexOf(MasterKind kind) const { return m_lists.Index(kind); }
    // The selected option of a kind.
    const MasterOption& Chosen(MasterKind kind) const;

    // Filled by the owner.
    void SetOptions(MasterKind kind, std::vector<MasterOption> options, int selected);
    void SetWarning(QString warning, QString shortWarning);
    void SetNote(QString note, bool done);
    void SetFinding(bool on);
    void SetSuggestedFolder(QString folder);
    void Refreshed() { emit Changed(); }

    std::function<void(NightMastersRow&, MasterKind)> OnPicked;
    std::function<void(NightMastersRow&)> OnCopy;
    std::function<void(NightMastersRow&, const QString&)> OnFolder;

    // The user's pick in a kind's list (0 dark, 1 flat, 2 dark flat, 3 bias).
    Q_INVOKABLE void Pick(int kind, int index);
    // "↑ Same": the masters of the night before.
    Q_INVOKABLE void CopyPrevious();
    // "Find…": the masters of a folder for this night.
    Q_INVOKABLE void FindIn(const QString& folder);

signals:
    void Changed();

private:
    SessionGroup* m_session;
    LightProfile m_profile;
    QString m_label;
    QString m_detail;
    bool m_canCopy;
    MasterKindLists m_lists;
    QString m_warning;
    QString m_warningShort;
    QString m_note;
    bool m_done = false;
    bool m_finding = false;
    QString m_suggested;
};

} // namespace halvorn::app
