/*
 * Joins the sessions of several nights into one and finds the joined sessions again from the key
 * alone. The join sorts the sessions, appends their frames and builds a key from theirs; the
 * reader matches that key against the scanned keys, going back when a match leads nowhere. Both
 * sides depend on the same prefix and separator, so these must change together.
 */
#include "workflow/SessionFacts.h"

#include "catalog/TargetText.h"

#include <algorithm>
#include <cassert>
#include <string_view>

namespace halvorn {

namespace {

constexpr std::string_view KeySeparator = "\x1f";
constexpr std::string_view JoinedPrefix = "all";

// Reads the keys of `rest` (a separator, a key, a separator, a key...) into `parts`. A key may end where a longer
// one goes on past a separator, so each fitting key is tried in turn; `deadEnds` holds the lengths of rests already
// found unreadable, which keeps the search linear in the key's length times the sessions.
bool ReadJoined(std::string_view rest, const std::vector<std::string>& keys, std::vector<std::size_t>& parts,
                std::vector<bool>& deadEnds) {
    if (rest.empty()) {
        return true;
    }
    if (deadEnds[rest.size()] || !rest.starts_with(KeySeparator)) {
        return false;
    }
    rest.remove_prefix(KeySeparator.size());
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const std::string& key = keys[index];
        if (!rest.starts_with(key) || (rest.size() > key.size() && !rest.substr(key.size()).starts_with(KeySeparator))) {
            continue;
        }
        // With | for the separator, keys "A" and "A|B" and the rest "|A|B", "A" is tried first and
        // leaves "|B". No key fits that, so "A" is taken back and "A|B" reads the whole rest.
        parts.push_back(index);
        if (ReadJoined(rest.substr(key.size()), keys, parts, deadEnds)) {
            return true;
        }
        parts.pop_back();
    }
    // Adds back the separator removed above, giving the length this call began with. Every rest is
    // a tail of the same key, so its length identifies it.
    deadEnds[rest.size() + KeySeparator.size()] = true;
    return false;
}

} // namespace

std::string SessionFacts::ToString() const {
    return "SessionFacts{" + Key + ", " + Target + ", " + Filter + ", " + Night + ", " + std::to_string(Frames.size()) +
           " frames, " + std::to_string(NightCount) + " nights" + (IsAllNights ? ", all nights}" : "}");
}

std::string SessionFacts::Label() const {
    std::string label;
    for (const std::string* part : {&Target, &Filter, &Night}) {
        if (part->empty()) {
            continue;
        }
        if (!label.empty()) {
            label += " \u00b7 ";
        }
        label += *part;
    }
    return label.empty() ? "Session" : label;
}

SessionFacts JoinNights(std::vector<const SessionFacts*> sessions) {
    assert(!sessions.empty());
    // Nights are compared as text. The vector is the function's own copy, so the caller's order
    // stays.
    std::stable_sort(sessions.begin(), sessions.end(), [](const SessionFacts* a, const SessionFacts* b) {
        return a->Night != b->Night ? a->Night < b->Night : a->Key < b->Key;
    });
    // A lone session keeps its own key, without the prefix, so JoinedSessions is not needed to
    // find it.
    if (sessions.size() == 1) {
        return *sessions.front();
    }
    SessionFacts joined{.Target = sessions.front()->Target,
                        .Filter = sessions.front()->Filter,
                        .Night = std::to_string(sessions.size()) + " nights",
                        .NightCount = static_cast<int>(sessions.size()),
                        .IsAllNights = true};
    joined.Key = JoinedPrefix;
    for (const SessionFacts* session : sessions) {
        joined.Key += KeySeparator;
        joined.Key += session->Key;
        joined.Frames.insert(joined.Frames.end(), session->Frames.begin(), session->Frames.end());
    }
    return joined;
}

std::optional<std::vector<std::size_t>> JoinedSessions(std::string_view joinedKey, const std::vector<std::string>& keys) {
    if (!joinedKey.starts_with(JoinedPrefix)) {
        return std::nullopt;
    }
    std::vector<std::size_t> parts;
    const std::string_view rest = joinedKey.substr(JoinedPrefix.size());
    std::vector<bool> deadEnds(rest.size() + 1, false);
    // "all" alone is refused here because ReadJoined takes an empty rest as success. A key such as
    // "allsky" fails inside it, as no separator follows the prefix.
    if (rest.empty() || !ReadJoined(rest, keys, parts, deadEnds)) {
        return std::nullopt;
    }
    return parts;
}

} // namespace halvorn

namespace halvorn {

bool SameName(std::string_view left, std::string_view right) {
    return TargetText::Lower(TargetText::Trim(left)) == TargetText::Lower(TargetText::Trim(right));
}

} // namespace halvorn
