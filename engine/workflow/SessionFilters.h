#pragma once

#include "workflow/SessionFacts.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

struct FrameResult;

// What each scanned session's filter gives the colour pictures, workflows and mosaics: a role letter of a mono
// filter ('L', 'R', 'G', 'B', 'H', 'O', 'S') or, for a colour (Bayer) camera, a filter type (0 broadband, 1 dual band
// Ha + OIII, 2 dual band SII + OIII: FilterRole's numbers). The type the user stored for a base target and filter
// always wins over what the filter's name suggests. Built with the stored types (none when no store is open) and the
// targets the user asked to process as one; reads only what it is handed.
class SessionFilters {
public:
    // The type stored for a base target name and a filter, if any.
    using TypeLookup = std::function<std::optional<int>(std::string_view baseTarget, std::string_view filter)>;

    SessionFilters(TypeLookup storedType = {}, std::vector<std::string> joinedTargets = {});

    // Light frames without an error whose verdict is not "bad".
    static int UsableFrames(const SessionFacts& session);
    // Some light frame was measured on the binned plane of a Bayer frame.
    static bool IsColourSession(const SessionFacts& session);

    // The joined targets when they are more than one and one of them is this target; none otherwise.
    const std::vector<std::string>* JoinedListFor(std::string_view target) const;
    std::optional<int> ChosenFilterType(const SessionFacts& session) const;
    int DualBandKindOf(const SessionFacts& session) const;
    int FilterTypeOf(const SessionFacts& session) const;
    std::optional<char> RoleOf(const SessionFacts& session) const;
    // The night planner's test of one frame shown under a target name (joined targets are not consulted).
    bool IsNarrowbandFrame(const FrameResult& frame, std::string_view targetName) const;

    // The colour sessions the test accepts of the one filter with the most usable frames (the first on a tie);
    // empty when that filter has fewer than 2.
    std::vector<const SessionFacts*> BestColourFilter(const std::vector<const SessionFacts*>& sessions,
                                                      const std::function<bool(const SessionFacts&)>& accepts) const;
    std::vector<const SessionFacts*> BroadbandCameraSessions(const std::vector<const SessionFacts*>& sessions) const;
    std::vector<const SessionFacts*> DualBandHaOiiiSessions(const std::vector<const SessionFacts*>& sessions) const;
    std::vector<const SessionFacts*> DualBandSiiOiiiSessions(const std::vector<const SessionFacts*>& sessions) const;
    bool HasCameraFrames(const std::vector<const SessionFacts*>& sessions) const;

    const std::vector<std::string>& JoinedTargets() const { return m_joinedTargets; }

private:
    TypeLookup m_storedType;
    std::vector<std::string> m_joinedTargets;
};

// The name of a filter type as hvvm and the stored table write it: "Broadband", "HaOiii" or "SiiOiii".
std::string FilterTypeName(int kind);

} // namespace halvorn
