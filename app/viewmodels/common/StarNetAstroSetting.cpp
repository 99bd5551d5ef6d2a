/*
 * Finds an external program, asks it a question and shows its path with a note on the answer.
 * RefreshAsync searches through the runner; its continuation either reports the program missing or
 * passes the path to AskFound, which runs the program and has NoteOf word the answer. Each refresh
 * takes a new serial and a continuation with an older one does nothing, so a slow search cannot
 * overwrite a newer result. SetPathAsync stores a path and starts the same chain.
 */
#include "viewmodels/common/StarNetAstroSetting.h"

#include "process/tools/RcAstro.h"
#include "viewmodels/common/PropertyRule.h"

#include <QStringList>

#include <utility>

namespace halvorn::app {

StarNetAstroSetting::StarNetAstroSetting(Program program, SettingsSaver& settings, AsyncRunner& runner, Places places,
                                         std::chrono::milliseconds answerTime, QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_settings(settings), m_runner(runner),
      m_places(std::move(places)), m_answerTime(answerTime) {}

QString StarNetAstroSetting::Heading() const {
    return m_program.Task.isEmpty() ? m_program.Name : m_program.Name + " · " + m_program.Task.toLower();
}

QString StarNetAstroSetting::DialogTitle() const {
    return m_program.DialogTitle.isEmpty() ? "Choose " + m_program.Name + "'s program (" + m_program.FileName + ")"
                                           : m_program.DialogTitle;
}

void StarNetAstroSetting::RefreshAsync() {
    const int serial = ++m_refreshes;
    // Stays true through both jobs when a program is found; AskFound's continuation clears it
    // then.
    m_refreshing = true;
    emit Changed(); // IsCustom follows the stored path at once
    // The captures are evaluated here, before the job starts, so the search works on its own
    // copies and does not touch this object.
    m_runner.Start<std::optional<std::string>>(
        [roots = m_places(), chosen = Stored(), name = m_program.FileName.toStdString()](std::stop_token) {
            return ExternalApps::FindProgram(chosen, name, roots);
        },
        [this, serial](Outcome<std::optional<std::string>> found) {
            // A newer refresh now owns m_refreshing and the texts, so this one must leave them
            // alone.
            if (serial != m_refreshes) {
                return;
            }
            if (!found.HasValue()) {
                m_refreshing = false;
                emit Changed();
                return;
            }
            if (const auto& path = found.Value()) {
                Show(QString::fromStdString(*path), Asking);
                // The serial goes along, so a refresh started meanwhile also silences the answer.
                AskFound(serial, *path);
                return;
            }
            m_refreshing = false;
            if (IsCustom()) {
                Show("Not found: " + QString::fromStdString(Stored()), m_program.MissingNote);
            } else {
                Show(NotFound, m_program.MissingNote);
            }
        });
}

// The question picks the arguments: Version sends -v, MachineInfo sends --machine-info, and Tools
// sends --json with --no-banner.
void StarNetAstroSetting::AskFound(int serial, const std::string& program) {
    static const std::vector<std::string> VersionArguments{"-v"};
    static const std::vector<std::string> MachineInfoArguments{"--machine-info"};
    static const std::vector<std::string> ToolsArguments{"--json", "--no-banner"};
    const std::vector<std::string>& arguments = m_program.Ask == Question::Version       ? VersionArguments
                                                : m_program.Ask == Question::MachineInfo ? MachineInfoArguments
                                                                                         : ToolsArguments;
    m_runner.Start<ProgramAnswer>(
        [program, arguments, limit = m_answerTime](std::stop_token stop) {
            return ProgramQuery::Ask(program, arguments, std::move(stop), limit);
        },
        [this, serial](Outcome<ProgramAnswer> answer) {
            if (serial != m_refreshes) {
                return;
            }
            m_refreshing = false;
            if (answer.HasValue()) {
                // The text still holds the path RefreshAsync showed, so only the note is replaced.
                Show(m_text, NoteOf(m_program, answer.Value(), m_answerTime));
            } else {
                emit Changed();
            }
        });
}

QString StarNetAstroSetting::NoAnswerNote(std::chrono::milliseconds answerTime) {
    // Dividing by 1000.0 keeps the fraction: 1500 ms reads as 1.5 s.
    return "Found, but it did not answer within " + QString::number(answerTime.count() / 1000.0) + " s.";
}

QString StarNetAstroSetting::NoteOf(const Program& program, const ProgramAnswer& answer,
                                    std::chrono::milliseconds answerTime) {
    // Settled before the question matters, so the cases below only tell Answered from the
    // remaining outcomes.
    if (answer.Outcome == ProgramAnswer::Kind::NoAnswer) {
        return NoAnswerNote(answerTime);
    }
    switch (program.Ask) {
    case Question::Version: {
        // Searches both streams, so a version printed to the error stream counts too.
        const auto version = answer.Outcome == ProgramAnswer::Kind::Answered
                                 ? ProgramQuery::GraXpertVersion(answer.Output + answer.Errors)
                                 : std::nullopt;
        return version ? program.Name + " " + QString::fromStdString(*version)
                       : QStringLiteral("Found, but it did not say which version it is.");
    }
    case Question::MachineInfo: {
        const auto version = answer.Outcome == ProgramAnswer::Kind::Answered
                                 ? ProgramQuery::MachineInfoVersion(answer.Output)
                                 : std::nullopt;
        // Without a readable version the name alone is the note, where the Version case says that
        // it is unknown.
        return version ? program.Name + " " + QString::fromStdString(*version) : program.Name;
    }
    case Question::Tools: {
        QStringList names;
        // A failed query and an answer without tools both leave the list empty and give the same
        // sentence.
        if (answer.Outcome == ProgramAnswer::Kind::Answered) {
            for (const RcTool& tool : RcAstro::ToolsOf(answer.Output)) {
                names.append(QString::fromStdString(tool.Name));
            }
        }
        return names.isEmpty() ? QStringLiteral("Found, but it could not be asked for its tools.")
                               : names.join(QStringLiteral(" · "));
    }
    }
    return {};
}

void StarNetAstroSetting::SetPathAsync(const QString& path) {
    // Path is a pointer to member that picks this program's field in the settings. It must be set
    // before RefreshAsync, which searches with the stored path.
    m_settings.Settings().*m_program.Path = path.toStdString();
    m_settings.Request();
    RefreshAsync();
}

void StarNetAstroSetting::Show(const QString& text, const QString& note) {
    // Assigned in its own statement, so both fields are up to date before the single Changed
    // signal.
    const bool textChanged = Assign(m_text, text);
    if (Assign(m_note, note) || textChanged) {
        emit Changed();
    }
}

} // namespace halvorn::app
