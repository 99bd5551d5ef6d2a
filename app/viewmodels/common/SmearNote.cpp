/*
 * Words the first finding that applies to a frame's stars: a streak, then a faint-light
 * elongation, then a tail. The order matters, because a frame that meets several conditions gets
 * one sentence only. A missing optional measurement fails its condition.
 */
#include "viewmodels/common/SmearNote.h"

#include "grading/RuleSettings.h"
#include "grading/SessionRules.h"
#include "measure/Elongation.h"
#include "measure/FrameResult.h"

#include <QLocale>

#include <string_view>

namespace halvorn::app {

QString SmearNote(const FrameResult& result) {
    // Freshly built, so limits set elsewhere do not change the note.
    const RuleSettings defaults;
    const auto direction = [](double dx, double dy) {
        const std::string_view word = SessionRules::Direction(dx, dy);
        return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    };
    const auto whole = [](double value) {
        QLocale locale;
        // Without this, 1234 could come out with a group separator in the sentence.
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(value, 'f', 0);
    };
    // A Z limit of 0 or less switches the streak test off; otherwise both the Z value and the
    // excess must reach their limits.
    if (defaults.StreakZLimit > 0 && result.StreakZ && *result.StreakZ >= defaults.StreakZLimit &&
        result.StreakExcess && *result.StreakExcess >= defaults.StreakExcessLimit) {
        return " A thin line runs off every bright star " + direction(result.StreakDx, result.StreakDy) + ", " +
               QString::number(result.StreakLength) + "+ px.";
    }
    if (result.SmearEllip && *result.SmearEllip - result.CoherentEllip >= SessionRules::SmearMargin(result, defaults)) {
        return " With their faint light " + whole(Elongation::Percent(*result.SmearEllip)) + "% longer, at " +
               whole(result.SmearAngle) + "°.";
    }
    if (result.TailShift && *result.TailShift >= defaults.TailLimit) {
        return " Lopsided: a tail " + direction(result.TailDx, result.TailDy) + ".";
    }
    return {};
}

} // namespace halvorn::app
