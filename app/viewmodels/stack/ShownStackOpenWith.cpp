/*
 * Offers the picture on screen to outside programs. OpenWithPath settles which file that is, and
 * both the reason shown beforehand and the actual opening go through it, so they follow the same
 * rules. Outcomes of an opening go to the status callback, with true for a failure and false for a
 * success.
 */
#include "viewmodels/stack/ShownStackPanel.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/PanelState.h"

#include <filesystem>
#include <system_error>

namespace halvorn::app {

QString ShownStackPanel::OpenWithHeading() const {
    return StackShown() ? QStringLiteral("OPEN THE STACK IN") : QStringLiteral("OPEN THE FRAME IN");
}

QStringList ShownStackPanel::OpenWithApps() const {
    QStringList names;
    for (const ExternalApp& app : m_needs.Apps) {
        names.append(QString::fromStdString(app.Name));
    }
    return names;
}

QString ShownStackPanel::OpenWithNote() const {
    return m_needs.Apps.empty() ? QStringLiteral("Neither PixInsight nor Siril was found on this computer.") : QString();
}

// Returns a path only for an existing regular file. While a stack is shown it never falls back to
// the selected frame, since that would open something other than what is on screen.
std::optional<std::string> ShownStackPanel::OpenWithPath(QString& error) const {
    const auto exists = [](const std::string& path) {
        // The overload with an error code doesn't throw on a file system error; such a path simply
        // counts as not there.
        std::error_code ignored;
        return !path.empty() && std::filesystem::is_regular_file(path, ignored);
    };
    // Cleared first because OpenWithReason reads an empty text as "there is a file".
    error.clear();
    if (!StackShown()) {
        const FrameRow* selected = m_needs.State.SelectedRow();
        const std::string frame = selected != nullptr ? selected->Result().Path : std::string();
        if (exists(frame)) {
            return frame;
        }
        error = QStringLiteral("There is no frame on screen.");
        return std::nullopt;
    }
    const std::string stack = m_needs.ShownStackPath ? m_needs.ShownStackPath() : std::string();
    if (exists(stack)) {
        return stack;
    }
    error = QStringLiteral("The stack's file is not there any more.");
    return std::nullopt;
}

QString ShownStackPanel::OpenWithReason() const {
    QString error;
    OpenWithPath(error);
    return error;
}

// An index outside the list, or a missing status callback, makes this do nothing at all. The file
// is looked up again on each call, as it may have gone since the reason was last shown.
void ShownStackPanel::OpenWithAsync(int index) {
    if (index < 0 || index >= static_cast<int>(m_needs.Apps.size()) || !m_needs.Status) {
        return;
    }
    const ExternalApp& app = m_needs.Apps[static_cast<std::size_t>(index)];
    QString error;
    const std::optional<std::string> path = OpenWithPath(error);
    if (!path) {
        m_needs.Status(error, true);
        return;
    }
    // A returned text is the program's failure message; no value means it was opened.
    if (const std::optional<std::string> message = app.Open(*path)) {
        m_needs.Status(QString::fromStdString(*message), true);
        return;
    }
    m_needs.Status("Opened " + QString::fromStdString(std::filesystem::path(*path).filename().string()) + " in " +
                       QString::fromStdString(app.Name) + ".",
                   false);
}

} // namespace halvorn::app
