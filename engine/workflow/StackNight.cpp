/*
 * Stacks a list of light frames into one FITS file and, when asked, writes a JSON report beside
 * it. Run drives the rest: it checks the outputs, settles the frame list and the reference, loads
 * the masters, calls FrameStacker::Stack, possibly a second time on another reference, and then
 * builds the header and writes. The frame list, the stacker's frame records, the light records and
 * the step numbers run in parallel, so one index means the same frame in each of them. The stack
 * file is written before the report, so a report that fails leaves a finished stack behind.
 */
#include "workflow/StackNight.h"

#include "common/EchoedText.h"
#include "common/FailureReason.h"
#include "common/InvariantNumber.h"
#include "common/JsonNumbers.h"
#include "common/PartFile.h"
#include "common/ReaderErrors.h"
#include "common/SameFile.h"
#include "pictures/BufferedFile.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "measure/FrameAnalyzer.h"
#include "registration/ProcessingOrder.h"
#include "stacking/buildup/BuildUpStep.h"
#include "stacking/CalibrationMasters.h"
#include "stacking/StackCancelled.h"
#include "workflow/FrameFiles.h"
#include "workflow/FrameScan.h"
#include "workflow/StackReference.h"

#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace halvorn {

namespace {

using Json = nlohmann::ordered_json;

// Shared by the header cards and the report, so that both speak of the same region. The header
// also asks for a minimum size, which the report does not.
constexpr double WellCoveredFraction = 0.85;
constexpr std::size_t ReportBufferBytes = 64 * 1024;
// A note names a file and a reason: one line.
constexpr std::size_t MostNoteCharacters = 1200;
// Copied from the reference's header to the stack's in this order. A keyword that the reference
// lacks or leaves blank gets no card.
constexpr std::array<std::string_view, 8> ReferenceOptics{"XPIXSZ", "YPIXSZ",   "FOCALLEN", "GAIN",
                                                          "OFFSET", "XBINNING", "YBINNING", "TELESCOP"};

// Cuts spaces and tabs at both ends and keeps those inside: "  M 31 " gives "M 31". Text made only
// of them gives an empty string, which StackHeader treats like a missing value.
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// "0.###"-style text of a number in the invariant culture.
std::string Invariant(double value, std::string_view pattern) {
    return NumberCulture::Invariant().Format(value, pattern);
}

// The four letters of a 2 x 2 cell, row by row: "RGGB" and the like.
std::string PatternOf(const BayerLayout& layout) {
    // Green fills the cell first, then red and blue overwrite their places at 2 x row + column.
    // Red at row 0, column 0 and blue at row 1, column 1 land on letters 0 and 3, which gives
    // "RGGB". Rows and columns must be 0 or 1 to stay within the four letters.
    std::string letters = "GGGG";
    letters[static_cast<std::size_t>(2 * layout.RedRow + layout.RedCol)] = 'R';
    letters[static_cast<std::size_t>(2 * layout.BlueRow + layout.BlueCol)] = 'B';
    return letters;
}

// JSON has no form for NaN or infinity, so such a value becomes null, which a reader can tell from
// a real zero.
Json Number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// A frame without a registration gives null, not an object with empty fields. The six transform
// terms are written by position and without names, so their order is part of the report's format.
Json RegistrationJson(const std::optional<RegistrationResult>& registration) {
    if (!registration) {
        return nullptr;
    }
    const SimilarityTransform& t = registration->Transform;
    Json json;
    json["Transform"] = Json::array({t.Ar, t.Ai, t.Br, t.Bi, t.Sx, t.Sy});
    json["Inliers"] = registration->Inliers;
    json["RmsPx"] = Number(registration->RmsPx);
    json["FluxRatio"] = Number(registration->FluxRatio);
    return json;
}

// A value that is not finite becomes null instead of being dropped, so each later value keeps its
// index.
Json Numbers(const std::vector<double>& values) {
    Json list = Json::array();
    for (const double value : values) {
        list.push_back(Number(value));
    }
    return list;
}

// The reference frame read before the stack (its header, or its pixels for the masters' units), failing as the
// stack itself would on a reference it cannot read.
FitsImage ReadReference(const std::string& path, bool withPixels, const PictureDecoder& pictures) {
    // Only builds the new error. The handlers below throw it with the caught one nested inside, so
    // the original cause stays reachable.
    const auto refusal = [&](const std::exception& failure) {
        return std::runtime_error(
            fmt::format("The reference frame {} could not be read: {}", EchoedPath(path), FailureReason(failure)));
    };
    try {
        return withPixels ? FitsReader::Read(path, {.Pictures = pictures}) : FitsReader::ReadHeaderOnly(path, pictures);
    } catch (const std::system_error& failure) {
        // Only these three kinds of failure are reworded. Something like a lack of memory is no
        // fault of the reference and passes through unchanged.
        std::throw_with_nested(refusal(failure));
    } catch (const InvalidDataException& failure) {
        std::throw_with_nested(refusal(failure));
    } catch (const NotSupportedException& failure) {
        std::throw_with_nested(refusal(failure));
    }
}

// The folder a stack file or report goes into is checked before any frame is read, so that an hour of stacking is
// not lost to a folder that is missing, read-only or full.
void CheckWritable(const std::filesystem::path& file, std::string_view what) {
    // A bare file name such as "night.fits" has an empty parent path, which is no folder to the
    // tests below, so "." stands in for the working folder.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::error_code error;
    // With the error code given, a path that cannot be examined counts as "not a folder" and gets
    // this message, instead of a file system exception.
    if (!std::filesystem::is_directory(folder, error)) {
        throw std::runtime_error(fmt::format("The folder {} for the {} does not exist.", EchoedPath(folder), what));
    }
    if (std::filesystem::is_directory(file, error)) {
        throw std::runtime_error(fmt::format("The {} {} is a folder.", what, EchoedPath(file)));
    }
    // Creating a file in a folder needs both the right to write to it and the right to enter it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw std::runtime_error(fmt::format("The folder {} for the {} cannot be written: {}.", EchoedPath(folder),
                                             what, std::generic_category().message(errno)));
    }
    struct statvfs space {};
    // Refuses only when no block at all is left to ordinary users. A nearly full disk passes here
    // and fails later in WriteOutput, and a file system that cannot answer the question is not
    // refused.
    if (::statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0) {
        throw std::runtime_error(fmt::format("The folder {} for the {} is on a full disk.", EchoedPath(folder), what));
    }
}

// Neither the stack nor its report may be written over an input of the stack or over each other.
void CheckNoInputIsReplaced(const StackNight::Request& request, const std::vector<std::string>& frames) {
    std::vector<std::pair<std::filesystem::path, std::string>> inputs;
    for (const std::string& frame : frames) {
        inputs.emplace_back(frame, "frame");
    }
    // The pairs hold pointers to the request's optional paths, so a master that was not given is
    // skipped and adds no input.
    for (const auto& [master, kind] : {std::pair{&request.Dark, "dark master"}, std::pair{&request.Bias, "bias master"},
                                       std::pair{&request.Flat, "flat master"},
                                       std::pair{&request.DarkFlat, "dark flat master"}}) {
        if (*master) {
            inputs.emplace_back(**master, kind);
        }
    }
    std::vector<std::pair<std::filesystem::path, std::string_view>> outputs{{request.Out, "stack file"}};
    if (request.Report) {
        outputs.emplace_back(*request.Report, "stack report");
        // Compared apart from the inputs, since the loops below only set outputs against inputs.
        if (SameFile(request.Out, *request.Report)) {
            throw std::invalid_argument(
                fmt::format("The stack file and its report cannot both be {}.", EchoedPath(request.Out)));
        }
    }
    // The second half of each pair is only wording for the message, as in "The stack report x.json
    // would replace the frame of that name."
    for (const auto& [output, what] : outputs) {
        for (const auto& [input, kind] : inputs) {
            if (SameFile(output, input)) {
                throw std::invalid_argument(
                    fmt::format("The {} {} would replace the {} of that name.", what, EchoedPath(output), kind));
            }
        }
    }
}

// A failed write names the file the user asked for and the system's reason (a full disk), not its ".part" name.
void WriteOutput(const std::filesystem::path& path, std::string_view what,
                 const std::function<void(const std::filesystem::path&)>& write) {
    try {
        // The callback is handed the path to write to, which is not the final one, so it must use
        // its argument and not the path captured from the request.
        WriteThroughPart(path, write);
    } catch (const std::filesystem::filesystem_error& failure) {
        std::throw_with_nested(std::runtime_error(
            fmt::format("The {} {} could not be written: {}.", what, EchoedPath(path), FailureReason(failure))));
    }
}

// The frames measured as a scan measures them (no database), in the order given; a frame the scan did not report
// (stopped, or not a frame it lists) stays unmeasured.
std::vector<FrameResult> MeasuredLights(const std::vector<std::string>& frames, const PictureDecoder& pictures,
                                        const NumberCulture& culture, std::stop_token stop) {
    FrameScan::Options options{.Pictures = pictures};
    for (const std::string& frame : frames) {
        options.Inputs.emplace_back(frame);
    }
    // The map is filled under this lock, so reports may come from several threads and in any
    // order. The loop at the end restores the order of the given frames.
    std::mutex mutex;
    std::map<std::string, FrameResult> found;
    const FrameScan scan({}, culture);
    scan.Run(
        options,
        [&](FrameScan::Progress report) {
            const std::lock_guard lock(mutex);
            // The path is copied out before the record is moved, because a record that has been
            // moved from can no longer be relied on for its key.
            std::string path = report.Record.Path;
            found.insert_or_assign(std::move(path), std::move(report.Record));
        },
        stop);
    // A stopped scan has measured only part of the frames, and a reference chosen from those would
    // depend on when the stop came.
    if (stop.stop_requested()) {
        throw StackCancelled();
    }
    std::vector<FrameResult> lights;
    lights.reserve(frames.size());
    for (const std::string& frame : frames) {
        if (const auto record = found.find(frame); record != found.end() && !record->second.Error) {
            lights.push_back(std::move(record->second));
        } else {
            // A frame without a usable record still takes its place with only its path, so the
            // list stays as long as the frame list and an index chosen from it points to the right
            // frame.
            lights.emplace_back().Path = frame;
        }
    }
    return lights;
}

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The stack made again on the next reference, when the first left too many frames unaligned; the stack that uses
// more frames is kept, with a note of what was tried. Returns the reference of the stack kept.
int StackAgain(StackNight::Outcome& outcome, StackSetup& setup, std::span<const FrameResult> lights, int first,
               std::stop_token stop) {
    // Counted now because the notes speak of the first try, whose result may be replaced further
    // down.
    const int unaligned = StackReference::Unaligned(outcome.Result);
    // Tells Choose which frame has had its turn, so that it looks for another one.
    const std::array tried{first};
    const std::optional<int> second = StackReference::Choose(lights, setup.Options.MinMatches, tried);
    const std::string firstName = FileName(outcome.Frames[static_cast<std::size_t>(first)]);
    if (!second) {
        outcome.Result.Notes.push_back(
            fmt::format("{} frames could not be aligned to {}, and no other frame has the stars to be the reference.",
                        unaligned, firstName));
        return first;
    }
    const std::string secondName = FileName(outcome.Frames[static_cast<std::size_t>(*second)]);
    // The setup is changed in place and keeps the second index even when the first stack wins.
    // Callers must go by the returned index, not by the setup.
    setup.Options.ReferenceIndex = *second;
    StackResult again = FrameStacker::Stack(outcome.Frames, setup, stop);
    // Only a strictly larger count wins. If both tries use 12 frames, the first stack and its
    // reference stay.
    if (again.UsedFrames() > outcome.Result.UsedFrames()) {
        // The whole result is replaced, its notes included, so the note about the second try must
        // be added after this line or it would be lost.
        outcome.Result = std::move(again);
        outcome.Result.Notes.push_back(
            fmt::format("{} frames could not be aligned to {}: stacked again on {}.", unaligned, firstName, secondName));
        return *second;
    }
    outcome.Result.Notes.push_back(fmt::format("{} frames could not be aligned to {}, nor to {} in a second try.",
                                               unaligned, firstName, secondName));
    return first;
}

} // namespace

// Named files are taken as they stand and in the order given; only what a folder holds is sorted.
// The inputs b.fits and a folder with c.fits and a.fits give b, a, c. A path that is not a folder
// is not tested here for existence.
std::vector<std::string> StackNight::FramesOf(const std::vector<std::filesystem::path>& inputs) {
    const FrameFiles files(true);
    std::vector<std::string> frames;
    for (const std::filesystem::path& input : inputs) {
        if (!std::filesystem::is_directory(input)) {
            frames.push_back(input.string());
            continue;
        }
        std::vector<std::filesystem::path> found = files.List({input}, false);
        // A folder lists its files in no fixed order. Sorting makes the frame indexes, and with
        // them a reference given by index, the same on every run.
        std::ranges::sort(found);
        for (const std::filesystem::path& file : found) {
            frames.push_back(file.string());
        }
    }
    // Run relies on at least one frame: with none, the range it clamps the reference index to
    // would end at -1, below its start.
    if (frames.empty()) {
        throw std::invalid_argument("No frames to stack.");
    }
    return frames;
}

// The lights are matched to the stacked frames by path, not by index. The reference must carry its
// header, since the optics cards are read from there.
FitsWriter::Cards StackNight::StackHeader(const StackResult& result, const FrameResult& reference,
                                          std::span<const FrameResult> lights) {
    FitsWriter::Cards cards{
        {"IMAGETYP", "Master Light"}, {"NCOMBINE", std::to_string(result.UsedFrames())}, {"SOFTWARE", "Veldrin"}};
    for (const auto& [keyword, text] : {std::pair{"OBJECT", &reference.Object}, std::pair{"FILTER", &reference.Filter},
                                        std::pair{"INSTRUME", &reference.Instrument},
                                        std::pair{"DATE-OBS", &reference.DateObs}}) {
        if (const std::string trimmed = *text ? Trimmed(**text) : std::string(); !trimmed.empty()) {
            cards.emplace_back(keyword, trimmed);
        }
    }
    // An absent keyword and a blank one both give an empty string, so the caller needs one test
    // for the two.
    const auto value = [&](std::string_view keyword) -> std::string {
        const auto found = reference.Header.find(keyword);
        return found == reference.Header.end() ? std::string() : Trimmed(found->second);
    };
    const bool colour = result.Planes && result.Planes->size() == 3;
    // A super-pixel colour stack has half the sensor's resolution: its pixels are twice the size. The pixel size
    // says so once; the camera's binning is copied as it was, since a plate scale is pixel size x binning / focal
    // length, and a doubled binning beside the doubled size would count the super-pixel twice.
    const int bin = colour && !result.BilinearColour ? 2 : 1;
    for (const std::string_view keyword : ReferenceOptics) {
        std::string text = value(keyword);
        if (text.empty()) {
            continue;
        }
        if (bin > 1 && (keyword == "XPIXSZ" || keyword == "YPIXSZ")) {
            // A pixel size of 3.76 becomes 7.52 when the stack has super-pixels. Text that is not
            // a number is copied as it was.
            if (const auto size = ParseInvariantDouble(text)) {
                text = Invariant(bin * *size, "0.###");
            }
        }
        cards.emplace_back(std::string(keyword), text);
    }
    if (colour) {
        // Adds one letter to the keyword: XKGAINR, XKGAING, XKGAINB. With fewer than three gains
        // the missing ones get no card.
        for (std::size_t i = 0; i < 3 && i < result.ChannelGains.size(); ++i) {
            cards.emplace_back(std::string("XKGAIN") + "RGB"[i], Invariant(result.ChannelGains[i], "0.####"));
        }
        if (result.Layout) {
            cards.emplace_back("XKBAYER", PatternOf(*result.Layout));
        }
    }
    std::set<std::string> used;
    for (const StackFrameInfo& frame : result.Frames) {
        if (frame.Used) {
            used.insert(frame.Path);
        }
    }
    // Sums only the frames that went into the stack: three used lights of 300 s and one rejected
    // light give 900.
    double exposureSec = 0;
    for (const FrameResult& light : lights) {
        if (light.ExpTime && used.contains(light.Path)) {
            const auto seconds = ParseInvariantDouble(Trimmed(*light.ExpTime));
            // An exposure that is unreadable or not finite adds nothing, so one bad header cannot
            // turn the whole sum into NaN.
            exposureSec += seconds && std::isfinite(*seconds) ? *seconds : 0;
        }
    }
    // A sum of zero means that no exposure was known, and the card is left out rather than
    // claiming 0 s.
    if (exposureSec > 0) {
        cards.emplace_back("EXPTIME", Invariant(exposureSec, "0.###"));
    }
    // The coverage map counts only when it has one value per stack pixel. The width is widened
    // first, so the product is not computed in int.
    const bool mapped =
        result.Coverage && result.Coverage->size() == static_cast<std::size_t>(result.Width) * result.Height;
    if (mapped && result.UsedFrames() > 1) {
        const auto region = result.WellCoveredRegion(WellCoveredFraction);
        // A region narrower or lower than half the stack is not written: at 6000 x 4000 it needs
        // at least 3000 x 2000.
        if (region && region->Width >= result.Width / 2 && region->Height >= result.Height / 2) {
            cards.emplace_back("XKCOVX0", std::to_string(region->X));
            cards.emplace_back("XKCOVY0", std::to_string(region->Y));
            // The second corner is the last pixel inside the region, hence the -1: X 10 with Width
            // 100 ends at 109.
            cards.emplace_back("XKCOVX1", std::to_string(region->X + region->Width - 1));
            cards.emplace_back("XKCOVY1", std::to_string(region->Y + region->Height - 1));
        }
    }
    if (reference.Plate && reference.Plate->HasWcs()) {
        // The solution belongs to the reference's full-size pixels. The factor lets its cards fit
        // a super-pixel stack, where one pixel spans two of them each way.
        for (auto& card : reference.Plate->ToFitsWcsCards(bin)) {
            cards.push_back(std::move(card));
        }
    }
    return cards;
}

FrameResult StackNight::LightOf(const std::string& path, const PictureDecoder& pictures) {
    const FitsImage image = FitsReader::ReadHeaderOnly(path, pictures);
    FrameResult light = FrameAnalyzer::Describe(image, path);
    const auto width = image.GetDouble({"NAXIS1"});
    const auto height = image.GetDouble({"NAXIS2"});
    // The sizes are tested as doubles because converting a double beyond the range of int is
    // undefined. A NaN fails the comparisons too, and the light then simply has no plate solution.
    if (width && height && *width > 0 && *height > 0 && *width < std::numeric_limits<int>::max() &&
        *height < std::numeric_limits<int>::max()) {
        light.Plate = PlateSolution::FromFitsHeader(image.Header, static_cast<int>(*width), static_cast<int>(*height));
    }
    return light;
}

std::int64_t StackNight::PeakMemoryBytes() {
    // Zeroed first, so that a failed call reports 0 and not a random number.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The peak belongs to the whole process, so a second stack in the same process cannot report
    // less than the first. The value is widened before the multiplication, as 2 GB in bytes no
    // longer fits 32 bits.
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024; // kilobytes on Linux
}

// Expects an outcome whose Steps already hold one entry per stacked frame, because they are read
// by the same index.
Json StackNight::ReportJson(const Outcome& outcome, std::int64_t peakMemoryBytes) {
    const StackResult& result = outcome.Result;
    Json frames = Json::array();
    for (std::size_t i = 0; i < result.Frames.size(); ++i) {
        const StackFrameInfo& frame = result.Frames[i];
        Json entry;
        entry["Path"] = frame.Path;
        entry["Used"] = frame.Used;
        entry["Reason"] = frame.Reason ? Json(*frame.Reason) : Json(nullptr);
        // A step of -1 marks a frame that was not used and is written as null, so it cannot be
        // mistaken for a position.
        entry["Step"] = outcome.Steps[i] >= 0 ? Json(outcome.Steps[i]) : Json(nullptr);
        entry["Registration"] = RegistrationJson(frame.Registration);
        entry["Sky"] = Number(frame.Sky);
        entry["Noise"] = Number(frame.Noise);
        entry["Weight"] = Number(frame.Weight);
        entry["Scale"] = Number(frame.Scale);
        entry["RejectedPixels"] = frame.RejectedPixels;
        entry["PlaneSky"] = Numbers(frame.PlaneSky);
        frames.push_back(std::move(entry));
    }
    Json report;
    report["Width"] = result.Width;
    report["Height"] = result.Height;
    report["Planes"] = result.Planes ? result.Planes->size() : 0;
    report["UsedFrames"] = result.UsedFrames();
    report["Frames"] = std::move(frames);
    report["Notes"] = result.Notes;
    // Made an object from the start: an empty list of timings is then written as {}, where a plain
    // Json value would give null. The transfers below do the same.
    Json timings = Json::object();
    for (const auto& [key, seconds] : result.Timings) {
        timings[key] = seconds;
    }
    report["Timings"] = std::move(timings);
    Json transfers = Json::object();
    for (const auto& [key, counts] : result.Transfers) {
        transfers[key] = Json{{"BytesToDevice", counts.BytesToDevice},
                              {"BytesToHost", counts.BytesToHost},
                              {"CopiesToDevice", counts.CopiesToDevice},
                              {"CopiesToHost", counts.CopiesToHost}};
    }
    report["Transfers"] = std::move(transfers);
    report["ReferenceNoise"] = Number(result.ReferenceNoise);
    report["ReferenceSky"] = Number(result.ReferenceSky);
    report["ChannelGains"] = Numbers(result.ChannelGains);
    const auto region = result.WellCoveredRegion(WellCoveredFraction);
    report["WellCoveredRegion"] =
        region ? Json{{"X", region->X}, {"Y", region->Y}, {"Width", region->Width}, {"Height", region->Height}}
               : Json(nullptr);
    report["PeakMemoryBytes"] = peakMemoryBytes;
    return report;
}

StackNight::Outcome StackNight::Run(const Request& request, const FrameStacker::ProgressCallback& progress,
                                    std::stop_token stop, const FrameStacker::BuildUpCallback& buildUp,
                                    const FrameStacker::RejectionCallback& rejection, const NumberCulture& culture) {
    CheckWritable(request.Out, "stack file");
    if (request.Report) {
        CheckWritable(*request.Report, "stack report");
    }
    Outcome outcome;
    // Records handed in take the place of the input paths, which are then not looked at.
    if (request.Lights.empty()) {
        outcome.Frames = FramesOf(request.Inputs);
    } else {
        for (const FrameResult& light : request.Lights) {
            outcome.Frames.push_back(light.Path);
        }
    }
    // Done before any measuring, so a clash of names does not cost a scan first.
    CheckNoInputIsReplaced(request, outcome.Frames);
    const int count = static_cast<int>(outcome.Frames.size());
    // Masters per frame are matched by index, so there must be either none or exactly one entry
    // for each frame.
    if (!request.FrameMasters.empty() && request.FrameMasters.size() != outcome.Frames.size()) {
        throw std::invalid_argument(fmt::format("{} frames were given {} sets of masters.", outcome.Frames.size(),
                                                request.FrameMasters.size()));
    }
    // Frames given only by their paths are measured as a scan measures them, so that the reference is the one the
    // window would choose for the same frames.
    std::vector<FrameResult> measured;
    if (request.ChooseReference && request.Lights.empty()) {
        measured = MeasuredLights(outcome.Frames, request.Pictures, culture, stop);
    }
    // Only a view of the records, so the measured list must stay alive and unchanged. It is empty
    // when nothing was handed in and nothing was measured.
    const std::span<const FrameResult> chosenFrom =
        request.Lights.empty() ? std::span<const FrameResult>(measured) : std::span<const FrameResult>(request.Lights);
    // Keeps an index given by the user within the list: with 12 frames, 20 becomes 11 and -1
    // becomes 0. A chosen reference replaces it below, with frame 0 when no frame qualifies.
    int reference = std::clamp(request.Options.ReferenceIndex, 0, count - 1);
    if (request.ChooseReference) {
        reference = StackReference::Choose(chosenFrom, request.Options.MinMatches).value_or(0);
    }
    // Remembered because a second try may change the reference, and the header read next belongs
    // to this one.
    const int firstReference = reference;
    const std::string& referencePath = outcome.Frames[static_cast<std::size_t>(reference)];
    const FitsImage referenceHeader = ReadReference(referencePath, false, request.Pictures);

    StackOptions options = request.Options;
    options.ReferenceIndex = reference;
    if (request.ChooseReference) {
        // Set only when none of the records was measured, so that the choice above had nothing to
        // rest on. A single measured record is enough to turn it off.
        options.AutoReference = !StackReference::AnyMeasured(chosenFrom);
    }
    // An exposure given by the user wins over the header's. It must be settled before the masters
    // are loaded, since loading uses it.
    options.LightExposure =
        request.ExposureSec ? request.ExposureSec : referenceHeader.GetDouble({"EXPTIME", "EXPOSURE"});
    if (!request.FrameMasters.empty()) {
        // The list is copied once and then shared, so later copies of the options do not copy it
        // again.
        options.FrameMasters =
            std::make_shared<const std::vector<std::shared_ptr<const CalibrationMasters>>>(request.FrameMasters);
    }
    std::optional<CalibrationMasters> masters;
    if (request.Dark || request.Bias || request.Flat || request.DarkFlat) {
        // The masters are brought to the lights' units, which only the reference's pixels tell.
        const SampleRange range = CalibrationMasters::RangeOf(ReadReference(referencePath, true, request.Pictures));
        masters = CalibrationMasters::Load(request.Dark, request.Bias, request.Flat, options.LightExposure,
                                           request.DarkFlat, range, culture);
    }

    // The build-up is a view of the stack, not the stack: a step that cannot be shown (its folder full) stops the
    // build-up with a note, and the stack goes on.
    int shownSteps = 0;
    // Stays empty when the caller wants no build-up, so the stacker is handed no wrapper around
    // nothing.
    FrameStacker::BuildUpCallback shown;
    if (buildUp) {
        shown = [&](const BuildUpStep& step) {
            // After one failure the later steps return at once, so the first reason is the one
            // kept.
            if (outcome.BuildUpStopped) {
                return;
            }
            try {
                buildUp(step);
                // Counted only once the step was shown: if the third step fails, the note says
                // that the build-up stopped after 2 steps.
                ++shownSteps;
            } catch (const StackCancelled&) {
                // A cancelled stack must pass through. Caught by the next handler, it would merely
                // end the build-up and the stacking would go on.
                throw;
            } catch (const std::exception& failure) {
                outcome.BuildUpStopped = fmt::format("The build-up stopped after {} steps: {}", shownSteps,
                                                     FailureSentence(failure, MostNoteCharacters));
            }
        };
    }
    // The setup points at the local masters, and its build-up callback refers to locals of this
    // method, so it must not outlive the call. A second try uses the same setup, so the count of
    // shown steps and a stopped build-up carry over.
    StackSetup setup{.Masters = masters ? &*masters : nullptr,
                     .Options = std::move(options),
                     .Gpu = request.Gpu,
                     .Pictures = request.Pictures,
                     .Progress = progress,
                     .BuildUp = shown,
                     .Rejection = rejection,
                     .Culture = culture};
    outcome.Result = FrameStacker::Stack(outcome.Frames, setup, stop);
    // Only a reference the program chose may be replaced. One fixed by the user stays, however
    // many frames fail to align.
    if (request.ChooseReference && StackReference::TooManyUnaligned(outcome.Result)) {
        reference = StackAgain(outcome, setup, chosenFrom, reference, stop);
    }
    outcome.Reference = reference;
    // Added only now, because a second try may have replaced the result together with its notes.
    if (outcome.BuildUpStopped) {
        outcome.Result.Notes.push_back(*outcome.BuildUpStopped);
    }
    const StackResult& result = outcome.Result;

    // Must follow a possible second try, since the order depends on the final reference. Steps
    // count used frames only: if the order is 2, 1, 3, 0 and frame 1 was not used, frames 2, 3 and
    // 0 get steps 0, 1 and 2, and frame 1 keeps -1.
    outcome.Steps.assign(static_cast<std::size_t>(count), -1);
    int step = 0;
    for (const int frame : ProcessingOrder(count, reference)) {
        if (result.Frames[static_cast<std::size_t>(frame)].Used) {
            outcome.Steps[static_cast<std::size_t>(frame)] = step++;
        }
    }
    // The header tells what the lights were; frames the program did not describe are read for it, the unused ones
    // only by their paths (they may be unreadable).
    std::vector<FrameResult> described;
    std::span<const FrameResult> lights = request.Lights;
    if (request.Lights.empty()) {
        for (int i = 0; i < count; ++i) {
            const StackFrameInfo& frame = result.Frames[static_cast<std::size_t>(i)];
            // The reference is read even when it was not used, because the stack's header is taken
            // from it.
            if (frame.Used || i == reference) {
                described.push_back(LightOf(frame.Path, request.Pictures));
            } else {
                described.emplace_back().Path = frame.Path;
            }
        }
        // The view is taken after the loop, since a growing vector may move its elements and leave
        // an earlier view dangling.
        lights = described;
    }
    // A copy, so that the header and the plate solution filled in below do not alter the records
    // of the request.
    FrameResult referenceLight = lights[static_cast<std::size_t>(reference)];
    // The header read before the stack serves again if the reference is still the same; after a
    // switch the new reference's header has to be read.
    if (referenceLight.Header.empty()) {
        // a stored record keeps no header
        referenceLight.Header = reference == firstReference
                                    ? referenceHeader.Header
                                    : ReadReference(outcome.Frames[static_cast<std::size_t>(reference)], false,
                                                    request.Pictures)
                                          .Header;
    }
    if (!referenceLight.Plate) {
        // A scan's record keeps only a solution it found; the reference's own header solution then places the
        // stack, as it does for frames given by their paths.
        referenceLight.Plate = LightOf(outcome.Frames[static_cast<std::size_t>(reference)], request.Pictures).Plate;
    }
    outcome.Cards = StackHeader(result, referenceLight, lights);

    // A stop that came while the last frames were read or combined still means nothing is written.
    if (stop.stop_requested()) {
        // The last test for a stop: one that comes later no longer prevents the files from being
        // written.
        throw StackCancelled();
    }
    WriteOutput(request.Out, "stack file", [&](const std::filesystem::path& part) {
        FitsWriter::WritePlanes(part, *result.Planes, result.Width, result.Height, &outcome.Cards);
    });
    if (request.Report) {
        // Built after the stack file is written, so the reported peak memory includes that write.
        const std::string text = ReportJson(outcome, PeakMemoryBytes()).dump(2) + "\n";
        WriteOutput(*request.Report, "stack report", [&](const std::filesystem::path& part) {
            BufferedFile file(part, ReportBufferBytes);
            file.Append(text.data(), text.size());
            file.Close();
        });
    }
    return outcome;
}

} // namespace halvorn
