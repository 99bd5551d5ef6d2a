#pragma once

#include "process/ProgressReceiver.h"
#include "process/StatusReceivers.h"
#include "process/tools/RcResult.h"

#include <array>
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

// One of the two programs of another maker that can stand in for RC-Astro's tools: StarNet2 (star removal) and
// DeepSNR (noise reduction). Both speak the same command line and progress protocol. A picture goes to the program
// scaled into 0..1 and padded to at least 512 x 512 in a private temporary folder ("veldrin-<base name>-…"), which
// is also the program's working folder; the result is blended with the input by the strength, unscaled and its
// sky put back. Failures are RcAstroExceptions with the user's message; a stop kills the program with its process
// group and ends in Cancelled; the folder is gone on every way out. The two descriptions are constants; the
// paths the user chose live in OutsideTools.
class StarNetAstro {
public:
    enum class Program { StarNet, DeepSnr };

    static const StarNetAstro& StarNet();
    static const StarNetAstro& DeepSnr();

    Program Which() const { return m_which; }
    const std::string& BaseName() const { return m_baseName; } // "starnet2", "deepsnr"
    const std::string& Name() const { return m_name; }         // "StarNet2", "DeepSNR"
    const std::string& Purpose() const { return m_purpose; }   // "Star removal", "Noise reduction"
    std::string ExecutableName() const { return m_baseName + ".exe"; }

    // The path the user chose for this program (a file or a folder; empty for none).
    std::string CustomPath(const OutsideTools& tools) const;

    // The program for a path: the path when it is a runnable file; in a folder, the base name (or the base name
    // with ".exe") when runnable; else none.
    std::optional<std::filesystem::path> Resolve(const std::filesystem::path& path) const;

    // The chosen path; then ~/bin, ~/Applications, ~/.local/bin and the system folders (the program file, then
    // sub-folders whose names begin with the base name, hidden ones skipped, in descending order of their paths
    // ignoring case, so that a later version comes first); then the folders of PATH. Every call looks again.
    std::optional<std::filesystem::path> Find(const OutsideTools& tools) const;

    // The "version" text of the program's "--machine-info" answer; none when it is not found, cannot start,
    // answers without one or takes more than 15 seconds (it is then killed with its group). A stop kills it too
    // and passes on as Cancelled.
    std::optional<std::string> Version(const OutsideTools& tools, std::stop_token stop) const;

    // Runs the program on one or three planes of width x height; strength 0..1 blends its output with the input
    // (1 takes the output). With `stars` the stars picture is what the program took away. The reference peak (0
    // for none) is a lower bound for the picture's largest value in scaling.
    RcResult Run(std::span<const std::span<const float>> planes, int width, int height, bool stars, double strength,
                 const ProgressReceiver& progress, const StatusReceiver& status, const OutsideTools& tools,
                 std::stop_token stop, double referencePeak) const;

    // Follows the program's standard error for progress and errors, as the run of `folder`, in the input file's
    // folder (the second argument's). Fails with "<name> did not start: <reason>", "<name>: <first error line>",
    // "<name> stopped with code N.", "<name> was stopped by signal N (<name of the signal>)." or, past the time
    // limit, "<name> did not finish within …".
    void RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const ProgressReceiver& progress, const StatusReceiver& status, const ToolFolder& folder,
                    std::chrono::seconds timeLimit, std::stop_token stop) const;

    // Puts each plane's dark-sky level back where it was before the program ran.
    static void RestoreSkies(std::span<const std::span<float>> planes, const std::array<double, 3>& before, int width,
                             int height);
    // Takes each stars plane's dark-sky level out; what falls to 0 or below, or is not finite, becomes 0.
    static void ZeroStarsPedestal(std::span<const std::span<float>> planes, int width, int height);

private:
    StarNetAstro(Program which, std::string baseName, std::string name, std::string purpose)
        : m_which(which), m_baseName(std::move(baseName)), m_name(std::move(name)), m_purpose(std::move(purpose)) {}

    Program m_which;
    std::string m_baseName;
    std::string m_name;
    std::string m_purpose;
};

} // namespace halvorn
