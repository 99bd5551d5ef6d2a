#include "workflow/SessionFacts.h"

#include "catalog/TargetText.h"

#include <algorithm>
#include <cassert>
#include <string_view>

namespace halvorn {

namespace {

constexpr std::string_view KeySeparator = "\x1f";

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
    std::stable_sort(sessions.begin(), sessions.end(), [](const SessionFacts* a, const SessionFacts* b) {
        return a->Night != b->Night ? a->Night < b->Night : a->Key < b->Key;
    });
    if (sessions.size() == 1) {
        return *sessions.front();
    }
    SessionFacts joined{.Target = sessions.front()->Target,
                        .Filter = sessions.front()->Filter,
                        .Night = std::to_string(sessions.size()) + " nights",
                        .NightCount = static_cast<int>(sessions.size()),
                        .IsAllNights = true};
    joined.Key = "all";
    for (const SessionFacts* session : sessions) {
        joined.Key += KeySeparator;
        joined.Key += session->Key;
        joined.Frames.insert(joined.Frames.end(), session->Frames.begin(), session->Frames.end());
    }
    return joined;
}

} // namespace halvorn

namespace halvorn {

bool SameName(std::string_view left, std::string_view right) {
    return TargetText::Lower(TargetText::Trim(left)) == TargetText::Lower(TargetText::Trim(right));
}

} // namespace halvorn
