#pragma once

#include "process/ProgressReceiver.h"
#include "process/StatusReceivers.h"
#include "process/tools/RcResult.h"

#include <chrono>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

class OutsideTools;
class ToolFolder;

namespace RcAstro {

// The one entry of the outside sharpening ("bxt"), noise-reduction ("nxt") and star-removal ("sxt") tools. A job
// the routing sends to StarNet2 or DeepSNR goes there whole (DeepSNR with the strength in the arguments). Otherwise
// RC-Astro runs it: the planes (one or three of width x height, bottom-up rows) are scaled into 0..1 and written
// with ROWORDER = BOTTOM-UP in a private temporary folder ("veldrin-rc-…"), the tool's arguments follow its own,
// and the result comes back unscaled, turned bottom-up when the file says its rows run from the top, with the sky
// put back (and the faint floor taken out of a stars picture). Failures are RcAstroExceptions with the user's
// message; a stop kills the program with its process group and ends in Cancelled; the folder is gone on every way
// out. The reference peak (0 for none) is a lower bound for the picture's largest value in scaling.
RcResult Run(std::string_view id, std::span<const std::span<const float>> planes, int width, int height,
             const std::vector<std::string>& arguments, bool stars, const ProgressReceiver& progress,
             const StatusReceiver& status, const OutsideTools& tools, std::stop_token stop, double referencePeak);

// Runs the program as the run of `folder`, following its standard output for progress, phases, the device and
// errors; the device text it reported (empty when none). Fails with "RC-Astro did not start: <reason>", the
// program's last error message, the first line of its standard error, "RC-Astro stopped with code N.", "RC-Astro
// was stopped by signal N (<name>)." or, past the time limit, "RC-Astro did not finish within …".
std::string RunTool(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const ProgressReceiver& progress, const StatusReceiver& status, const ToolFolder& folder,
                    std::chrono::seconds timeLimit, std::stop_token stop);

} // namespace RcAstro
} // namespace halvorn
