#pragma once

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class SessionGroup;

// The stack mark of a rail line: whether its sessions (and the all-nights joins of a target's filter shot over
// several nights) have stored stacks, and whether those are saved beside the frames or only held for a while. Read
// from the stack keys of the stored stacks whose files exist; nothing is read from disk here.
class RailStackNotes {
public:
    struct Mark {
        QString Note{};                 // "" when the line has no stack
        std::optional<double> Opacity{}; // none: the line keeps the opacity it had
        bool operator==(const Mark&) const = default;
        std::string ToString() const;
    };

    static constexpr double Through = 1.0;  // every session, or every join, has its stack
    static constexpr double Partly = 0.55;

    // `existing`: stack key to kept flag of every stored stack whose file exists; `keptRecentStacks`: how many
    // temporary stacks the next start remembers.
    static Mark For(const std::vector<SessionGroup*>& sessions, const std::map<std::string, bool>& existing,
                    int keptRecentStacks);
};

} // namespace halvorn::app
