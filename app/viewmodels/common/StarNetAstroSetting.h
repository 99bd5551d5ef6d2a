#pragma once

#include "process/tools/ProgramQuery.h"
#include "services/ExternalApps.h"
#include "settings/AppSettings.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/SettingsSaver.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace halvorn::app {

// The settings row of one outside program (RC-Astro, GraXpert, StarNet2, DeepSNR): where it was found or why it
// was not, what the program found says of itself (its version or its tools), and whether the user chose its path by
// hand. The path lives in the settings; choosing stores it at once, resetting stores the empty text (found
// automatically again). The search and the question run on the pool; of overlapping refreshes only the newest one's
// answer is shown. UI thread only.
class StarNetAstroSetting final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Heading READ Heading CONSTANT)
    Q_PROPERTY(QString Text READ Text NOTIFY Changed)
    Q_PROPERTY(QString Note READ Note NOTIFY Changed)
    Q_PROPERTY(bool IsCustom READ IsCustom NOTIFY Changed)
    Q_PROPERTY(QString DialogTitle READ DialogTitle CONSTANT)

public:
    // What the found program is asked: GraXpert "-v", StarNet2 and DeepSNR "--machine-info" (JSON), RC-Astro
    // "--json --no-banner" (its tools).
    enum class Question { Version, MachineInfo, Tools };

    struct Program {
        QString Name{};                   // "StarNet2"
        QString FileName{};               // "starnet2": the name looked for on PATH
        QString Task{};                   // "Star removal"; empty for a program of several tasks
        QString MissingNote{};            // the note while it is not found: what needs it, where it comes from
        std::string AppSettings::*Path{}; // the setting that holds the user's own path
        QString DialogTitle{};            // the file dialog's title; empty: "Choose <Name>'s program (<file>)"
        Question Ask = Question::MachineInfo;
    };
    // Where programs are looked for, asked on the UI thread (the environment is read there, never on the pool,
    // where it could change under the search).
    using Places = std::function<ExternalApps::Roots()>;

    // A found program that has not answered within answerTime is killed and its row says so.
    StarNetAstroSetting(Program program, SettingsSaver& settings, AsyncRunner& runner, Places places,
                        std::chrono::milliseconds answerTime, QObject* parent = nullptr);

    // "StarNet2 · star removal"; the name alone for a program without one task.
    QString Heading() const;
    const QString& Text() const { return m_text; }
    const QString& Note() const { return m_note; }
    bool IsCustom() const { return !Stored().empty(); }
    QString DialogTitle() const;

    // Looks for the program again and fills the texts when the search ends.
    Q_INVOKABLE void RefreshAsync();
    // Stores the path (empty: none, found automatically), saves, and refreshes.
    Q_INVOKABLE void SetPathAsync(const QString& path);

    static constexpr const char* NotFound = "Not found on this computer";
    static constexpr const char* Asking = "Asking for its version…";
    // "Found, but it did not answer within 10 s." for the time the program was given.
    static QString NoAnswerNote(std::chrono::milliseconds answerTime);

    // The note a found program's answer gives its row; answerTime is how long the program was given.
    static QString NoteOf(const Program& program, const ProgramAnswer& answer, std::chrono::milliseconds answerTime);
    // Whether a refresh is still looking for the program or waiting for its answer.
    bool IsRefreshing() const { return m_refreshing; }

signals:
    void Changed();

private:
    const std::string& Stored() const { return m_settings.Settings().*m_program.Path; }
    void Show(const QString& text, const QString& note);
    void AskFound(int serial, const std::string& program);

    Program m_program;
    SettingsSaver& m_settings;
    AsyncRunner& m_runner;
    Places m_places;
    std::chrono::milliseconds m_answerTime;
    QString m_text = "Looking…";
    QString m_note;
    int m_refreshes = 0; // only the newest search is shown
    bool m_refreshing = false;
};

} // namespace halvorn::app
