#pragma once

#include "stores/LightProfile.h"
#include "stores/MasterInfo.h"
#include "stores/MasterKind.h"
#include "stores/MasterMatch.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// The rules that choose and explain masters, shared by the stack card and the masters per night: which ranked
// candidates are recommended, the flat nearest the lights' night, the hint that says what will be applied, and the
// warnings of a night's masters. Values in, values out.
class MasterRules {
public:
    // A bias scores at least 40; a flat at least 50; a dark or a dark flat at least 40 and of the lights' exposure.
    static bool IsRecommended(MasterKind kind, const MasterMatch& match);

    // Of the flats scoring at least 50, the one dated nearest the lights (undated counts as infinitely far), the
    // higher score on a tie, then the earlier in the list.
    static std::optional<MasterMatch> NearestFlat(const std::vector<MasterMatch>& matches, const LightProfile& light);
    // The flats in the order a night's list shows them: those scoring at least 50 first, then by nearness of date.
    static std::vector<MasterMatch> FlatsByNearness(std::vector<MasterMatch> matches, const LightProfile& light);

    // What the stack card's hint is made from: the masters chosen and the candidates the library offered.
    struct HintFacts {
        std::optional<MasterInfo> Dark{};
        std::optional<MasterInfo> Flat{};
        std::optional<MasterInfo> DarkFlat{};
        std::optional<MasterInfo> Bias{};
        std::vector<MasterMatch> Darks{}; // every dark candidate, in the library's order
        bool HasFlats = false;            // some flat candidate exists
        std::optional<double> LightExposure{};
        std::optional<std::string> Filter{};
    };
    struct Hint {
        QString Text{};
        // A dark the hint scales to the lights (none was chosen, a bias or a dark flat was): select it after all.
        std::optional<std::string> DarkToSelect{};
    };
    // The lines of the hint, joined by line feeds.
    static Hint HintOf(const HintFacts& facts);

    // A night's warnings, long and short ("⚠ flat 4 d before"); both empty when all is well.
    struct Warning {
        QString Long{};
        QString Short{};
    };
    static Warning NightWarning(const std::optional<MasterInfo>& flat, bool hasFlat, bool hasDarkOrBias,
                                const LightProfile& light);

    // A master in a few words: a bias's gain, a dark's exposure, a flat's date; its file stem when unknown.
    static QString ShortOf(MasterKind kind, const std::optional<MasterInfo>& info, const std::string& path);

    // A number as "0.#" in the user's locale.
    static QString OneDecimal(double value);
};

} // namespace halvorn::app
