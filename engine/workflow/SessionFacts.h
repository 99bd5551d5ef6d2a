#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

struct FrameResult;

// What the hand-offs to colour pictures, workflows and mosaics read of one scanned session: its key, target, filter
// and night as the window groups them, and its frames' records in session order. The records are not owned: they
// belong to the rows the session was made from and must outlive it.
struct SessionFacts {
    std::string Key{};
    std::string Target{};
    std::string Filter{};
    std::string Night{};
    std::vector<const FrameResult*> Frames{};
    int NightCount = 1;       // nights joined; 1 for an ordinary session
    bool IsAllNights = false; // made by joining every night of a target and filter

    bool operator==(const SessionFacts&) const = default;
    std::string ToString() const;
    // Target, filter and night, the empty ones left out, joined by " · "; "Session" when all are empty.
    std::string Label() const;
};

// The session that joins the given ones (at least one): ordered by night, then key; one session is itself.
// Several give the key "all", U+001F and their keys joined by U+001F, the first one's target and filter, the night
// "<n> nights" and every frame, session after session.
SessionFacts JoinNights(std::vector<const SessionFacts*> sessions);

// The sessions a key of joined nights joins, as indices into `keys` (the scanned sessions' keys), in the key's
// order; none when `joinedKey` is not the key of a join of some of them. A session's own key holds U+001F between
// its fields, so the joined key is read by matching whole keys, never by splitting it at the separator.
std::optional<std::vector<std::size_t>> JoinedSessions(std::string_view joinedKey, const std::vector<std::string>& keys);

} // namespace halvorn

namespace halvorn {

// Target and filter names as the hand-offs compare them: trimmed, then equal ignoring case.
bool SameName(std::string_view left, std::string_view right);

} // namespace halvorn
