/*
 * Judges ranked master candidates by score, exposure and date, and words the results for the user.
 * The marks at the top are shared: IsRecommended, NearestFlat, FlatsByNearness and HintOf compare
 * scores with them, so a changed mark moves the choices and the hint together. Dates are compared
 * through DaysApart, which treats an unknown date as infinitely far. Nothing is kept between
 * calls.
 */
#include "viewmodels/masters/MasterRules.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

namespace halvorn::app {
namespace {

constexpr int BiasMark = 40;
constexpr int FlatMark = 50;
constexpr int DarkMark = 40;
constexpr double MatchingDarkShare = 0.1; // a dark within 10 % of the lights needs no bias
constexpr double FlatDaysAllowed = 3;
// Must agree with the tick of UtcTime: 864,000,000,000 ticks over 86,400 seconds is 10,000,000
// ticks a second, or 100 ns each.
constexpr double TicksPerDay = 864'000'000'000.0;

QString FileName(const std::string& path) {
    return QString::fromStdString(std::filesystem::path(path).filename().string());
}

QString Seconds(const std::optional<double>& exposure, const QString& unknown) {
    return exposure ? MasterRules::OneDecimal(*exposure) + QStringLiteral(" s") : unknown;
}

double DaysApart(const std::optional<UtcTime>& a, const std::optional<UtcTime>& b) {
    if (!a || !b) {
        // Infinity sorts an undated master behind every dated one, and two undated ones count as
        // equally far.
        return std::numeric_limits<double>::infinity();
    }
    return std::abs(static_cast<double>((*a - *b).count())) / TicksPerDay;
}

// Formats in UTC and in the C locale, so the day and the month's name do not change with the
// user's time zone or language.
QString InvariantDate(UtcTime time, const char* format) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc()), QString::fromLatin1(format));
}

} // namespace

bool MasterRules::IsRecommended(MasterKind kind, const MasterMatch& match) {
    switch (kind) {
    case MasterKind::Bias:
        return match.Score >= BiasMark;
    case MasterKind::Flat:
        return match.Score >= FlatMark;
    case MasterKind::Dark:
    case MasterKind::DarkFlat:
        // A high score alone is not enough here: a dark scoring 90 with another exposure is not
        // recommended, though HintOf may still offer it for scaling.
        return match.Score >= DarkMark && match.ExposureMatches;
    }
    return false;
}

std::optional<MasterMatch> MasterRules::NearestFlat(const std::vector<MasterMatch>& matches,
                                                    const LightProfile& light) {
    const MasterMatch* best = nullptr;
    double bestDays = 0;
    for (const MasterMatch& match : matches) {
        if (match.Score < FlatMark) {
            continue;
        }
        const double days = DaysApart(match.Master.Date, light.Date);
        // The null test lets the first good flat in even when it is undated, since infinity is
        // never below the starting 0. With flats at 1 day (score 55), 1 day (score 60) and 0.5
        // days (score 45), the last is skipped and the second wins the tie by score.
        if (best == nullptr || days < bestDays || (days == bestDays && match.Score > best->Score)) {
            best = &match;
            bestDays = days;
        }
    }
    return best != nullptr ? std::optional(*best) : std::nullopt;
}

std::vector<MasterMatch> MasterRules::FlatsByNearness(std::vector<MasterMatch> matches, const LightProfile& light) {
    // The sort is stable, so flats equally far from the lights keep the order they came in; unlike
    // in NearestFlat, the score does not settle a tie. Flats below the mark stay in the list,
    // behind the good ones and also by date.
    std::ranges::stable_sort(matches, [&](const MasterMatch& a, const MasterMatch& b) {
        const bool aGood = a.Score >= FlatMark;
        const bool bGood = b.Score >= FlatMark;
        if (aGood != bGood) {
            return aGood;
        }
        return DaysApart(a.Master.Date, light.Date) < DaysApart(b.Master.Date, light.Date);
    });
    return matches;
}

MasterRules::Hint MasterRules::HintOf(const HintFacts& facts) {
    Hint hint;
    const QString lights = facts.LightExposure ? OneDecimal(*facts.LightExposure) + QStringLiteral(" s")
                                               : QStringLiteral("these");
    QStringList lines;
    if (facts.Dark) {
        lines.append(QStringLiteral("Dark: ") + FileName(facts.Dark->Path) + " (" +
                     Seconds(facts.Dark->Exposure, QStringLiteral("exposure unknown")) + ") matches the " + lights +
                     " lights.");
    } else {
        const auto scalable =
            std::ranges::find_if(facts.Darks, [](const MasterMatch& match) { return match.Score >= DarkMark; });
        // Scaling is offered only with a bias or a dark flat chosen. For 300 s lights, a 120 s
        // dark scoring 45 and a bias, the line reads "No 300 s dark: the 120 s dark is scaled to
        // 300 s using the bias." The caller must select DarkToSelect itself.
        if (scalable != facts.Darks.end() && (facts.Bias || facts.DarkFlat)) {
            hint.DarkToSelect = scalable->Master.Path;
            lines.append(QStringLiteral("No ") + lights + " dark: the " +
                         Seconds(scalable->Master.Exposure, QStringLiteral("unknown")) + " dark is scaled to " +
                         lights + " using the " + (facts.Bias ? "bias" : "dark flat") + ".");
        } else if (!facts.Darks.empty()) {
            QStringList exposures;
            for (const MasterMatch& match : facts.Darks) {
                const QString text = Seconds(match.Master.Exposure, QStringLiteral("unknown"));
                // Compared as shown text, so darks of 300 s and 300.02 s are listed once.
                if (!exposures.contains(text)) {
                    exposures.append(text);
                }
            }
            lines.append(QStringLiteral("No dark for ") + lights + " lights (you have " + exposures.join(", ") +
                         "). Add one, or stack without.");
        } else {
            lines.append(QStringLiteral("No master dark for this camera yet - add one, or use Find masters."));
        }
    }
    if (facts.Flat) {
        lines.append(QStringLiteral("Flat: ") + FileName(facts.Flat->Path) + ".");
    } else if (!facts.HasFlats) {
        lines.append(QStringLiteral("No master flat for this camera yet - add one, or use Find masters."));
    } else {
        lines.append(QStringLiteral("No flat for filter ") + QString::fromStdString(facts.Filter.value_or("?")) +
                     ": the flats you have are for other filters.");
    }
    if (facts.DarkFlat) {
        lines.append(QStringLiteral("Dark flat: ") + FileName(facts.DarkFlat->Path) + ".");
    }
    if (facts.Dark && facts.Bias && facts.Dark->Exposure && facts.LightExposure) {
        const double dark = *facts.Dark->Exposure;
        // The difference is taken as a share of the dark's exposure: 300 s against 280 s gives
        // 0.067 and the line appears, 200 s against 250 s gives 0.25 and it does not. The floor of
        // 0.001 avoids dividing by a zero exposure.
        if (std::abs(dark - *facts.LightExposure) / std::max(dark, 0.001) <= MatchingDarkShare) {
            lines.append(QStringLiteral("Bias: not needed with a matching dark."));
        }
    }
    hint.Text = lines.join('\n');
    return hint;
}

MasterRules::Warning MasterRules::NightWarning(const std::optional<MasterInfo>& flat, bool hasFlat,
                                               bool hasDarkOrBias, const LightProfile& light) {
    QStringList longParts;
    QStringList shortParts;
    if (hasFlat) {
        // With an unknown date on either side there is nothing to compare, so a flat that is
        // present then gives no warning.
        if (flat && flat->Date && light.Date) {
            const double days = DaysApart(flat->Date, light.Date);
            // The unrounded days are compared: exactly 3 days pass, while 3.4 days warn and are
            // shown as 3.
            if (days > FlatDaysAllowed) {
                const QString rounded = QString::number(std::round(days), 'f', 0);
                const QString side = *flat->Date < *light.Date ? QStringLiteral("before") : QStringLiteral("after");
                longParts.append(QStringLiteral("the flat is from ") + InvariantDate(*flat->Date, "d MMM yyyy") +
                                 ", " + rounded + " days " + side +
                                 " the night: dust and the camera's position may have changed since");
                shortParts.append(QStringLiteral("flat ") + rounded + " d " + side);
            }
        }
    } else {
        longParts.append(QStringLiteral("no flat"));
        shortParts.append(QStringLiteral("no flat"));
    }
    if (!hasDarkOrBias) {
        longParts.append(QStringLiteral("no dark or bias: hot pixels and amp glow stay"));
        shortParts.append(QStringLiteral("no dark"));
    }
    // Long and short parts are added in pairs, so testing one list answers for both.
    if (longParts.isEmpty()) {
        return {};
    }
    return {.Long = longParts.join("; "), .Short = QStringLiteral("\u26A0 ") + shortParts.join(", ")};
}

QString MasterRules::ShortOf(MasterKind kind, const std::optional<MasterInfo>& info, const std::string& path) {
    // A known master that lacks the value its kind shows leaves the switch and falls through to
    // the file's stem, just as an unknown one does.
    if (info) {
        switch (kind) {
        case MasterKind::Bias:
            if (info->Gain) {
                return QStringLiteral("gain ") + QString::number(std::round(*info->Gain), 'f', 0);
            }
            break;
        case MasterKind::Dark:
        case MasterKind::DarkFlat:
            if (info->Exposure) {
                const double seconds = *info->Exposure;
                // From 10 s up whole seconds are enough: 300.4 becomes "300". Below that two
                // decimals are kept and the 'g' format drops trailing zeros, so 2.346 becomes
                // "2.35" and 0.50 becomes "0.5".
                const QString text = seconds >= 10 ? QString::number(std::round(seconds), 'f', 0)
                                                   : QString::number(std::round(seconds * 100) / 100, 'g', 6);
                return text + QStringLiteral(" s");
            }
            break;
        case MasterKind::Flat:
            if (info->Date) {
                return InvariantDate(*info->Date, "d MMM yy");
            }
            break;
        }
    }
    return QString::fromStdString(std::filesystem::path(path).stem().string());
}

QString MasterRules::OneDecimal(double value) {
    // Rounding comes before the test for a whole number, so 299.96 becomes 300 and prints as
    // "300", while 2.54 prints as "2.5" with the locale's decimal sign. Group separators are taken
    // out, so 1200 stays unbroken.
    const double rounded = std::round(value * 10) / 10;
    if (rounded == std::floor(rounded)) {
        return QLocale().toString(static_cast<qlonglong>(rounded)).remove(QLocale().groupSeparator());
    }
    return QLocale().toString(rounded, 'f', 1).remove(QLocale().groupSeparator());
}

} // namespace halvorn::app
