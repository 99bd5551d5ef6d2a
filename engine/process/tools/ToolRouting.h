#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

class OutsideTools;
class StarNetAstro;

// Which program runs each outside tool now: "bxt" (sharpening), "nxt" (noise reduction), "sxt" (star removal).
// RC-Astro offers all three; DeepSNR can stand in for "nxt" and StarNet2 for "sxt", by the user's two choices.
// Nothing is cached but RC-Astro's listing (in OutsideTools); whether a program is installed is looked up on
// every call. Ids compare exactly. The answers never fail.
namespace ToolRouting {

// The program that can do the id's work instead of RC-Astro: StarNet2 for "sxt", DeepSNR for "nxt"; else none.
const StarNetAstro* StandIn(std::string_view id);

// RC-Astro is found and, when its listing was read and is not empty, lists the id.
bool RcHas(std::string_view id, const OutsideTools& tools);

// The stand-in that runs the id now, or none when RC-Astro runs it.
const StarNetAstro* Route(std::string_view id, const OutsideTools& tools);

// The routed program is found (the stand-in), or RC-Astro has the id.
bool CanRun(std::string_view id, const OutsideTools& tools);

// "StarNet2" or "DeepSNR" when routed there; else "BlurXTerminator", "NoiseXTerminator", "StarXTerminator", or the
// id itself.
std::string NameOf(std::string_view id, const OutsideTools& tools);

// Why the id cannot run, for the three ids; empty for any other. Does not look at what is installed.
std::string Missing(std::string_view id);

// The overall noise-reduction strength in the tool's options ("--dn", "--di", "--dhf" or "--dihf" followed by an
// invariant number); 0.9 when there is none.
double StrengthOf(const std::vector<std::string>& arguments);

// Reads RC-Astro's tool listing anew (empty when it is not found) and stores it whole. A stop passes on as
// Cancelled, leaving the listing as it was.
void Refresh(OutsideTools& tools, std::stop_token stop);

} // namespace ToolRouting
} // namespace halvorn
