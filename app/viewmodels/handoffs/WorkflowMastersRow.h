#pragma once

#include "stores/MasterKind.h"
#include "viewmodels/masters/MasterKindLists.h"
#include "viewmodels/masters/NightMastersRow.h"
#include "viewmodels/records/ChosenMasters.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {

class FrameRow;

// One filter stack the workflows will make, as the masters dialog shows it: its frames (good, or good and
// rejected), for a colour camera the kind of filter, and its four masters, each automatic by default. It holds the
// frames it was built from, so the lists, the nights and the search near the lights go with the row. UI thread.
class WorkflowMastersRow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Role READ RoleText CONSTANT)
    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QString Detail READ Detail CONSTANT)
    Q_PROPERTY(bool HasNights READ HasNights CONSTANT)
    Q_PROPERTY(bool HasFrameChoice READ HasFrameChoice CONSTANT)
    Q_PROPERTY(QStringList FrameSetNames READ FrameSetNames CONSTANT)
    Q_PROPERTY(int FrameSetIndex READ FrameSetIndex WRITE SetFrameSetIndex NOTIFY FrameSetIndexChanged)
    Q_PROPERTY(QString FrameWarning READ FrameWarning NOTIFY FrameWarningChanged)
    Q_PROPERTY(bool HasFrameWarning READ HasFrameWarning NOTIFY HasFrameWarningChanged)
    Q_PROPERTY(bool HasTypeChoice READ HasTypeChoice CONSTANT)
    Q_PROPERTY(QStringList TypeNames READ TypeNames CONSTANT)
    Q_PROPERTY(int TypeIndex READ TypeIndex WRITE SetTypeIndex NOTIFY TypeIndexChanged)
    Q_PROPERTY(QVariantList Darks READ Darks NOTIFY ListsChanged)
    Q_PROPERTY(QVariantList Flats READ Flats NOTIFY ListsChanged)
    Q_PROPERTY(QVariantList DarkFlats READ DarkFlats NOTIFY ListsChanged)
    Q_PROPERTY(QVariantList Biases READ Biases NOTIFY ListsChanged)
    Q_PROPERTY(int DarkIndex READ DarkIndex WRITE SetDarkIndex NOTIFY ChoiceChanged)
    Q_PROPERTY(int FlatIndex READ FlatIndex WRITE SetFlatIndex NOTIFY ChoiceChanged)
    Q_PROPERTY(int DarkFlatIndex READ DarkFlatIndex WRITE SetDarkFlatIndex NOTIFY ChoiceChanged)
    Q_PROPERTY(int BiasIndex READ BiasIndex WRITE SetBiasIndex NOTIFY ChoiceChanged)

public:
    // What the row is built with; nothing of it changes afterwards.
    struct Facts {
        char Role = 'L'; // a mono filter's role letter, or 'C', 'D', 'E' for a colour camera's stack
        QString Name{};
        QString Detail{};
        std::string SetKey{}; // where the frame-set choice is remembered; empty: nowhere
        int GoodCount = 0;
        int AllCount = 0;
        int FrameSetIndex = 0;
        bool HasTypeChoice = false;
        int TypeIndex = 0;          // the camera filter type the row starts with
        bool TypeNotStored = false; // a session has no filter name and no stored type
        // Colour-camera rows: the (base target, filter) pairs the type is stored under.
        std::vector<std::pair<std::string, std::string>> FilterKeys{};
        bool HasNights = false;
        std::vector<FrameRow*> Frames{}; // good and rejected, in stack order
    };

    static constexpr int WarnBelowFrames = 5;

    explicit WorkflowMastersRow(Facts facts, QObject* parent = nullptr);

    // The frame set a row starts on: the remembered one (clamped), else good and rejected frames when the good ones
    // are at most 4 and the rejected ones at least double them, else the good frames.
    static int StartingFrameSet(std::optional<int> remembered, int good, int all);
    // The automatic entry's text from each night's master of a kind (none: the night has none): "Automatic: none
    // found", "Automatic: <file name>" for one file, else "Automatic: each night's own (<n> files)".
    static QString AutomaticText(const std::vector<std::optional<std::string>>& nightly);

    char Role() const { return m_facts.Role; }
    QString RoleText() const { return QString(QChar::fromLatin1(m_facts.Role)); }
    const QString& Name() const { return m_facts.Name; }
    const QString& Detail() const { return m_facts.Detail; }
    const std::string& SetKey() const { return m_facts.SetKey; }
    int GoodCount() const { return m_facts.GoodCount; }
    int AllCount() const { return m_facts.AllCount; }
    bool HasNights() const { return m_facts.HasNights; }
    bool HasTypeChoice() const { return m_facts.HasTypeChoice; }
    int InitialTypeIndex() const { return m_facts.TypeIndex; }
    bool TypeNotStored() const { return m_facts.TypeNotStored; }
    const std::vector<std::pair<std::string, std::string>>& FilterKeys() const { return m_facts.FilterKeys; }
    const std::vector<FrameRow*>& Frames() const { return m_facts.Frames; }

    bool HasFrameChoice() const { return m_facts.AllCount > m_facts.GoodCount; }
    QStringList FrameSetNames() const;
    int FrameSetIndex() const { return m_frameSet; }
    // Clamped to 0-1; notifies the index and the warning even when the value stays.
    void SetFrameSetIndex(int index);
    QString FrameWarning() const;
    bool HasFrameWarning() const { return !FrameWarning().isEmpty(); }

    static QStringList TypeNames();
    int TypeIndex() const { return m_type; }
    // Clamped to 0-2; always notifies.
    void SetTypeIndex(int index);
    // The letter the row's stack is made and handed back under: a colour camera's by its chosen filter type.
    char EffectiveRole() const;

    const std::vector<MasterOption>& Options(MasterKind kind) const { return m_lists.Options(kind); }
    // The chosen entry of a kind; none while the list is empty.
    std::optional<MasterOption> Choice(MasterKind kind) const;
    int IndexOf(MasterKind kind) const { return m_lists.Index(kind); }
    // Replaces a kind's list and its choice (clamped into the list).
    void SetOptions(MasterKind kind, std::vector<MasterOption> options, int selected);
    // The user's pick in a kind's list; an index outside the list, or the entry already chosen, changes nothing.
    void Pick(MasterKind kind, int index);
    // Picks the first entry that is not automatic with this path ("None" for no path); false without one.
    bool PickPath(MasterKind kind, const std::optional<std::string>& path);

    // The explicit choices: automatic kinds left out, "None" as a master without a path; none when all are automatic.
    std::optional<ChosenMasters> Chosen() const;

    QVariantList Darks() const { return m_lists.List(MasterKind::Dark); }
    QVariantList Flats() const { return m_lists.List(MasterKind::Flat); }
    QVariantList DarkFlats() const { return m_lists.List(MasterKind::DarkFlat); }
    QVariantList Biases() const { return m_lists.List(MasterKind::Bias); }
    int DarkIndex() const { return IndexOf(MasterKind::Dark); }
    int FlatIndex() const { return IndexOf(MasterKind::Flat); }
    int DarkFlatIndex() const { return IndexOf(MasterKind::DarkFlat); }
    int BiasIndex() const { return IndexOf(MasterKind::Bias); }
    void SetDarkIndex(int index) { Pick(MasterKind::Dark, index); }
    void SetFlatIndex(int index) { Pick(MasterKind::Flat, index); }
    void SetDarkFlatIndex(int index) { Pick(MasterKind::DarkFlat, index); }
    void SetBiasIndex(int index) { Pick(MasterKind::Bias, index); }
    // The user's pick in a kind's list (0 dark, 1 flat, 2 dark flat, 3 bias); another kind changes nothing.
    Q_INVOKABLE void PickAt(int kind, int index);

signals:
    void FrameSetIndexChanged();
    void FrameWarningChanged();
    void HasFrameWarningChanged();
    void TypeIndexChanged();
    void ListsChanged();
    void ChoiceChanged();

private:
    Facts m_facts;
    int m_frameSet = 0;
    int m_type = 0;
    MasterKindLists m_lists;
};

} // namespace halvorn::app
