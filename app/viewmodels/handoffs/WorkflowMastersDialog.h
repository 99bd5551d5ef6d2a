#pragma once

#include "viewmodels/handoffs/WorkflowMastersRow.h"
#include "viewmodels/records/ChosenMasters.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class HandOffsPanel;
class NightMastersDialog;

// "Masters for the stacks", asked before the workflows of a target start: a card per stack still to make, the
// search near the lights when it opens, "Add files…" and "Find in folder…" (on the pool, both disabled meanwhile),
// "Per night…" for a stack over several nights, and the answer: Start gives the explicit choices by letter (the
// first row of a letter wins; empty when all are automatic), Cancel, Esc and the close box give none. UI thread.
class WorkflowMastersDialog final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(QString Intro READ Intro CONSTANT)
    Q_PROPERTY(QString Note READ Note NOTIFY NoteChanged)
    Q_PROPERTY(bool Adding READ Adding NOTIFY AddingChanged)
    Q_PROPERTY(QList<QObject*> Rows READ RowObjects CONSTANT)
    Q_PROPERTY(QObject* PerNight READ PerNightObject NOTIFY PerNightChanged)

public:
    using Answer = std::map<char, ChosenMasters>;
    static constexpr auto LookingNearText = "Looking for masters near the lights\u2026";

    // `handOffs` may be none: the searches and the per-night window then do nothing, and Start answers an empty map.
    WorkflowMastersDialog(HandOffsPanel* handOffs, std::vector<std::unique_ptr<WorkflowMastersRow>> rows,
                          QObject* parent = nullptr);
    ~WorkflowMastersDialog() override;

    static QString Title() { return QStringLiteral("Masters for the stacks"); }
    const QString& Intro() const { return m_intro; }
    const QString& Note() const { return m_note; }
    bool Adding() const { return m_adding; }
    QList<QObject*> RowObjects() const;
    std::vector<WorkflowMastersRow*> RowList() const;
    NightMastersDialog* PerNight() const { return m_perNight.get(); }
    QObject* PerNightObject() const;

    static QString IntroFor(const std::vector<WorkflowMastersRow*>& rows);
    // The kind names fixed to one file in a row, in the order flat, dark, dark flat, bias.
    static QStringList FixedKindsOf(const WorkflowMastersRow& row);
    // The explicit choices of the rows by letter, the first row of a letter winning.
    static Answer AnswerOf(const std::vector<WorkflowMastersRow*>& rows);

    // The window has opened: the masters near the lights are sought.
    Q_INVOKABLE void Opened();
    // Files picked in "Add files…"; items without a local path are dropped, and none left changes nothing.
    Q_INVOKABLE void AddFiles(const QList<QUrl>& files);
    void AddFilePaths(const std::vector<std::string>& paths);
    // The folder picked in "Find in folder…".
    Q_INVOKABLE void FindInFolder(const QUrl& folder);
    void FindInFolderPath(const std::string& folder);
    // "Per night…" of a row: its nights in "Masters per night"; nothing for a row without nights.
    Q_INVOKABLE void OpenPerNight(int row);
    // "Masters per night" closed (Done or Esc): the row's lists follow the nights' choices.
    Q_INVOKABLE void ClosePerNight();
    Q_INVOKABLE void Start();
    Q_INVOKABLE void Cancel();

    bool IsAnswered() const { return m_answered; }
    // Start's choices; none after Cancel (or before an answer).
    const std::optional<Answer>& Result() const { return m_result; }

signals:
    void NoteChanged();
    void AddingChanged();
    void PerNightChanged();
    // Start or Cancel: the window closes and the caller reads Result.
    void Answered();

private:
    void SetNote(const QString& note);
    void SetAdding(bool on);
    void Add(const std::optional<std::string>& folder, const std::vector<std::string>& files);

    HandOffsPanel* m_handOffs;
    std::vector<std::unique_ptr<WorkflowMastersRow>> m_rows;
    QString m_intro;
    QString m_note;
    bool m_adding = false;
    std::unique_ptr<NightMastersDialog> m_perNight;
    WorkflowMastersRow* m_perNightRow = nullptr;
    bool m_answered = false;
    std::optional<Answer> m_result;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace halvorn::app
