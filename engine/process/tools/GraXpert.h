#pragma once

#include "process/GradientOptions.h"
#include "process/GradientResult.h"
#include "process/StatusReceivers.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {

class OutsideTools;
class ToolFolder;

// The bridge to the outside gradient program GraXpert: the picture goes to it as a normalised 32-bit FITS file in
// a private temporary folder ("veldrin-gx-…"), its background model comes back as a FITS file, and the background
// is removed here, by subtraction or division, keeping the sky at its level. Failures are GraXpertExceptions with
// the user's message; a stop kills the program with its process group and ends in Cancelled; the folder is gone
// on every way out.
namespace GraXpert {

// The program's version from its "-v" answer ("version: 3.0.2"), or none when it is not found, cannot start,
// answers without a version or takes more than 15 seconds (it is then killed with its group). A stop passes on as
// Cancelled.
std::optional<std::string> Version(const OutsideTools& tools, std::stop_token stop);

// Removes the picture's gradient (one or three planes of width x height) with GraXpert's AI model or its
// sample-free fit, as the options say. Status texts go to `status`.
GradientResult RemoveGradient(std::span<const std::span<const float>> planes, int width, int height,
                              const GradientOptions& options, const OutsideTools& tools, const StatusReceiver& status,
                              std::stop_token stop);

// Runs the extraction as the run of `folder`, following both streams for status and errors; the last error line
// (empty when none). Fails with "GraXpert did not start: <reason>", past the time limit with "GraXpert did not
// finish within …" and, when it did not end well, with "GraXpert: <last error line>", "GraXpert stopped with code
// N." or "GraXpert was stopped by signal N (<name of the signal>).".
std::string RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const StatusReceiver& status, const ToolFolder& folder, std::chrono::seconds timeLimit,
                       std::stop_token stop);

// The median of a plane's finite, non-zero values (every step-th value, at most about 100,000); 0 when none.
double DataMedian(std::span<const float> plane);
// The median of a plane's finite values, zeros included, sampled the same way.
double Median(std::span<const float> plane);

} // namespace GraXpert
} // namespace halvorn
