#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class PromptsPanel;

// What the main window asks before a target's workflows open when the target has stored workflow stacks: start
// from them, or stack the frames again (the new stacks replace them). Worded for one stack or several.
struct RestackQuestion {
    QString Title{};
    QString Message{};
    QString UseText{};
    QString AgainText{};

    // The question over the stored stacks' lines ("Ha: 20 good frames, made Sep 1, 22:10"); none without any, when
    // the workflows open without asking.
    static std::optional<RestackQuestion> For(const std::vector<std::string>& lines);

    // Asks it through the confirmation prompt (not marked destructive): the first answer opens the workflows from the
    // stored stacks (`open(false)`), the second stacks again (`open(true)`); a cancel opens nothing.
    void Ask(PromptsPanel& prompts, const std::function<void(bool restack)>& open) const;

    bool operator==(const RestackQuestion&) const = default;
};

} // namespace halvorn::app
