/*
 * Looks up an external program in the background and shows its path or a note that it is missing.
 * A changed path is stored first and then searched for, and the result reaches the view through
 * Show.
 */
#include "viewmodels/StarNetAstroSetting.h"

#include "viewmodels/PropertyRule.h"

#include <utility>

namespace halvorn::app {

StarNetAstroSetting::StarNetAstroSetting(Program program, SettingsSaver& settings, AsyncRunner& runner, Finder find,
                                         QObject* parent)
    : QObject(parent), m_program(std::move(program)), m_settings(settings), m_runner(runner), m_find(std::move(find)) {}

QString StarNetAstroSetting::Heading() const {
    return m_program.Task.isEmpty() ? m_program.Name : m_program.Name + " · " + m_program.Task.toLower();
}

QString StarNetAstroSetting::DialogTitle() const {
    return m_program.DialogTitle.isEmpty() ? "Choose " + m_program.Name + "'s program (" + m_program.FileName + ")"
                                           : m_program.DialogTitle;
}

void StarNetAstroSetting::RefreshAsync() {
    // Numbers each search, so that only the answer to the latest one is shown, even if an older
    // one finishes after it.
    const int serial = ++m_refreshes;
    emit Changed(); // IsCustom follows the stored path at once
    m_runner.Start<std::optional<std::string>>(
        [find = m_find, chosen = Stored(), name = m_program.FileName.toStdString()](std::stop_token) {
            return find(chosen, name);
        },
        [this, serial](Outcome<std::optional<std::string>> found) {
            if (serial != m_refreshes || !found.HasValue()) {
                return;
            }
            if (const auto& path = found.Value()) {
                Show(QString::fromStdString(*path), FoundNote);
            } else if (IsCustom()) {
                Show("Not found: " + QString::fromStdString(Stored()), m_program.MissingNote);
            } else {
                Show(NotFound, m_program.MissingNote);
            }
        });
}

void StarNetAstroSetting::SetPathAsync(const QString& path) {
    // Path is a pointer to member that selects which settings field belongs to this program.
    m_settings.Settings().*m_program.Path = path.toStdString();
    m_settings.Request();
    RefreshAsync();
}

void StarNetAstroSetting::Show(const QString& text, const QString& note) {
    const bool textChanged = Assign(m_text, text);
    // The note is assigned first in the condition, so || cannot skip it when the text has changed.
    if (Assign(m_note, note) || textChanged) {
        emit Changed();
    }
}

} // namespace halvorn::app
