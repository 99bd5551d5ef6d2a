/*
 * Collects the grading options word by word through Take, then Settings turns what was collected
 * into rule settings, so profile and kind names are checked only when Settings is called.
 */
#include "GradingOptions.h"

#include "grading/RejectFor.h"
#include "grading/ScreeningThresholds.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <stdexcept>

namespace halvorn::hvtool {

// A repeated --profile replaces the one before, while each --reject-for adds to the list.
bool GradingOptions::Take(Arguments args, std::size_t& i) {
    const std::string& arg = args[i];
    if (arg != "--profile" && arg != "--reject-for") {
        return false;
    }
    if (i + 1 >= args.size()) {
        throw std::invalid_argument(fmt::format("hvtool {}: {} needs a value", m_command, arg));
    }
    (arg == "--profile" ? m_profile.emplace(args[++i]) : m_rejectFor.emplace_back(args[++i]));
    return true;
}

RuleSettings GradingOptions::Settings() const {
    // The kinds are joined with commas into one text, so "a" and "b" given separately parse
    // exactly as "a,b" given once.
    const IssueClass rejecting =
        m_rejectFor.empty() ? IssueClass::All : ParseRejectFor(fmt::format("{}", fmt::join(m_rejectFor, ",")));
    if (!m_profile) {
        RuleSettings settings;
        settings.RejectFor = rejecting;
        return settings;
    }
    const auto screening = FindBuiltInScreening(*m_profile);
    if (!screening) {
        throw std::invalid_argument(fmt::format("hvtool {}: unknown profile '{}'", m_command, *m_profile));
    }
    return screening->Thresholds.ToRuleSettings(rejecting);
}

} // namespace halvorn::hvtool
