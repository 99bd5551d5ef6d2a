/*
 * Words a question from the lines of the stored stacks and hands it to the confirmation prompt,
 * where both answers reach the caller through one callback with a different flag.
 */
#include "viewmodels/handoffs/RestackQuestion.h"

#include "viewmodels/prompts/PromptsPanel.h"

namespace halvorn::app {

std::optional<RestackQuestion> RestackQuestion::For(const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return std::nullopt;
    }
    const bool one = lines.size() == 1;
    QString listed;
    for (const std::string& line : lines) {
        // The indent makes the list non-empty after the first line, even if that line is empty, so
        // breaks fall only between entries.
        if (!listed.isEmpty()) {
            listed += QLatin1Char('\n');
        }
        listed += QStringLiteral("  ") + QString::fromStdString(line);
    }
    return RestackQuestion{
        .Title = one ? QStringLiteral("Use the stack you have?") : QStringLiteral("Use the stacks you have?"),
        .Message = (one ? QStringLiteral("This target has a stack already:")
                        : QStringLiteral("This target has stacks already:")) +
                   QLatin1Char('\n') + listed + QStringLiteral("\n\nStart the workflows from ") +
                   (one ? QStringLiteral("it") : QStringLiteral("them")) +
                   QStringLiteral(", or stack the frames again (for new frames, or other stacking settings). New "
                                  "stacks replace these."),
        .UseText = one ? QStringLiteral("Use this stack") : QStringLiteral("Use these stacks"),
        .AgainText = QStringLiteral("Stack again")};
}

void RestackQuestion::Ask(PromptsPanel& prompts, const std::function<void(bool restack)>& open) const {
    // Both lambdas hold their own copy of `open`, so an answer may come after Ask has returned and
    // the caller's function is gone.
    prompts.RequestConfirm(
        Title, Message, [open] { open(false); }, UseText, false, AgainText, [open] { open(true); });
}

} // namespace halvorn::app
