#include "workflow/StackNight.h"

#include "common/InvariantNumber.h"
#include "common/JsonNumbers.h"
#include "common/PartFile.h"
#include "common/ReaderErrors.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "stacking/CalibrationMasters.h"
#include "workflow/FrameFiles.h"

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace halvorn {

namespace {

using Json = nlohmann::ordered_json;

constexpr double WellCoveredFraction = 0.85;
constexpr std::array<std::string_view, 4> ReferenceTexts{"OBJECT", "FILTER", "INSTRUME", "DATE-OBS"};
constexpr std::array<std::string_view, 8> ReferenceOptics{"XPIXSZ", "YPIXSZ",   "FOCALLEN", "GAIN",
                                                          "OFFSET", "XBINNING", "YBINNING", "TELESCOP"};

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
    std::string letters = "GGGG";
    letters[static_cast<std::size_t>(2 * layout.RedRow + layout.RedCol)] = 'R';
    letters[static_cast<std::size_t>(2 * layout.BlueRow + layout.BlueCol)] = 'B';
    return letters;
}

Json Number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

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

Json Numbers(const std::vector<double>& values) {
    Json list = Json::array();
    for (const double value : values) {
        list.push_back(Number(value));
    }
    return list;
}

// The reference frame read before the stack (its header, or its pixels for the masters' units), failing as the
// stack itself would on a reference it cannot read.
FitsImage ReadReference(const std::string& path, bool withPixels) {
    try {
        return withPixels ? FitsReader::Read(path) : FitsReader::ReadHeaderOnly(path);
    } catch (const std::system_error& failure) {
        std::throw_with_nested(
            std::runtime_error(std::string("The reference frame could not be read: ") + failure.what()));
    } catch (const InvalidDataException& failure) {
        std::throw_with_nested(
            std::runtime_error(std::string("The reference frame could not be read: ") + failure.what()));
    } catch (const NotSupportedException& failure) {
        std::throw_with_nested(
            std::runtime_error(std::string("The reference frame could not be read: ") + failure.what()));
    }
}

} // namespace

std::vector<std::string> StackNight::FramesOf(const std::vector<std::filesystem::path>& inputs) {
    const FrameFiles files(true);
    std::vector<std::string> frames;
    for (const std::filesystem::path& input : inputs) {
        if (!std::filesystem::is_directory(input)) {
            frames.push_back(input.string());
            continue;
        }
        std::vector<std::filesystem::path> found = files.List({input}, false);
        std::ranges::sort(found);
        for (const std::filesystem::path& file : found) {
            frames.push_back(file.string());
        }
    }
    if (frames.empty()) {
        throw std::invalid_argument("No frames to stack.");
    }
    return frames;
}

FitsWriter::Cards StackNight::HeaderCards(const StackResult& result, const FitsHeader& reference,
                                          double totalExposureSec) {
    FitsWriter::Cards cards{
        {"IMAGETYP", "Master Light"}, {"NCOMBINE", std::to_string(result.UsedFrames())}, {"SOFTWARE", "Veldrin"}};
    const auto value = [&](std::string_view keyword) -> std::string {
        const auto found = reference.find(keyword);
        return found == reference.end() ? std::string() : Trimmed(found->second);
    };
    for (const std::string_view keyword : ReferenceTexts) {
        if (const std::string text = value(keyword); !text.empty()) {
            cards.emplace_back(std::string(keyword), text);
        }
    }
    const bool colour = result.Planes && result.Planes->size() == 3;
    // A super-pixel colour stack has half the sensor's resolution: its pixels are twice the size.
    const int bin = colour && !result.BilinearColour ? 2 : 1;
    for (const std::string_view keyword : ReferenceOptics) {
        std::string text = value(keyword);
        if (text.empty()) {
            continue;
        }
        if (bin > 1 && (keyword == "XPIXSZ" || keyword == "YPIXSZ")) {
            if (const auto size = ParseInvariantDouble(text)) {
                text = Invariant(bin * *size, "0.###");
            }
        } else if (bin > 1 && (keyword == "XBINNING" || keyword == "YBINNING")) {
            text = std::to_string(bin);
        }
        cards.emplace_back(std::string(keyword), text);
    }
    if (colour) {
        for (std::size_t i = 0; i < 3 && i < result.ChannelGains.size(); ++i) {
            cards.emplace_back(std::string("XKGAIN") + "RGB"[i], Invariant(result.ChannelGains[i], "0.####"));
        }
        if (result.Layout) {
            cards.emplace_back("XKBAYER", PatternOf(*result.Layout));
        }
    }
    if (totalExposureSec > 0) {
        cards.emplace_back("EXPTIME", Invariant(totalExposureSec, "0.###"));
    }
    const bool mapped =
        result.Coverage && result.Coverage->size() == static_cast<std::size_t>(result.Width) * result.Height;
    if (mapped && result.UsedFrames() > 1) {
        const auto region = result.WellCoveredRegion(WellCoveredFraction);
        if (region && region->Width >= result.Width / 2 && region->Height >= result.Height / 2) {
            cards.emplace_back("XKCOVX0", std::to_string(region->X));
            cards.emplace_back("XKCOVY0", std::to_string(region->Y));
            cards.emplace_back("XKCOVX1", std::to_string(region->X + region->Width - 1));
            cards.emplace_back("XKCOVY1", std::to_string(region->Y + region->Height - 1));
        }
    }
    return cards;
}

std::int64_t StackNight::PeakMemoryBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024; // kilobytes on Linux
}

Json StackNight::ReportJson(const Outcome& outcome, std::int64_t peakMemoryBytes) {
    const StackResult& result = outcome.Result;
    Json frames = Json::array();
    for (std::size_t i = 0; i < result.Frames.size(); ++i) {
        const StackFrameInfo& frame = result.Frames[i];
        Json entry;
        entry["Path"] = frame.Path;
        entry["Used"] = frame.Used;
        entry["Reason"] = frame.Reason ? Json(*frame.Reason) : Json(nullptr);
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
    Outcome outcome;
    outcome.Frames = FramesOf(request.Inputs);
    const int count = static_cast<int>(outcome.Frames.size());
    const int reference = std::clamp(request.Options.ReferenceIndex, 0, count - 1);
    const std::string& referencePath = outcome.Frames[static_cast<std::size_t>(reference)];
    const FitsImage referenceHeader = ReadReference(referencePath, false);

    StackOptions options = request.Options;
    options.LightExposure =
        request.ExposureSec ? request.ExposureSec : referenceHeader.GetDouble({"EXPTIME", "EXPOSURE"});
    std::optional<CalibrationMasters> masters;
    if (request.Dark || request.Bias || request.Flat || request.DarkFlat) {
        // The masters are brought to the lights' units, which only the reference's pixels tell.
        const SampleRange range = CalibrationMasters::RangeOf(ReadReference(referencePath, true));
        masters = CalibrationMasters::Load(request.Dark, request.Bias, request.Flat, options.LightExposure,
                                           request.DarkFlat, range, culture);
    }

    outcome.Result = FrameStacker::Stack(outcome.Frames, masters ? &*masters : nullptr, &options, progress,
                                         std::move(stop), buildUp, rejection, culture);
    const StackResult& result = outcome.Result;

    outcome.Steps.assign(static_cast<std::size_t>(count), -1);
    int step = 0;
    for (const int frame : FrameStacker::ProcessingOrder(count, reference)) {
        if (result.Frames[static_cast<std::size_t>(frame)].Used) {
            outcome.Steps[static_cast<std::size_t>(frame)] = step++;
        }
    }
    double exposure = 0;
    for (const StackFrameInfo& frame : result.Frames) {
        if (frame.Used) {
            const auto seconds = FitsReader::ReadHeaderOnly(frame.Path).GetDouble({"EXPTIME", "EXPOSURE"});
            exposure += seconds && *seconds > 0 ? *seconds : 0;
        }
    }
    outcome.Cards = HeaderCards(result, referenceHeader.Header, exposure);

    WriteThroughPart(request.Out, [&](const std::filesystem::path& part) {
        FitsWriter::WritePlanes(part, *result.Planes, result.Width, result.Height, &outcome.Cards);
    });
    if (request.Report) {
        const std::string text = ReportJson(outcome, PeakMemoryBytes()).dump(2) + "\n";
        WriteThroughPart(*request.Report, [&](const std::filesystem::path& part) {
            std::ofstream out(part, std::ios::binary);
            out << text;
            out.close();
            if (!out) {
                throw std::filesystem::filesystem_error("Cannot write the stack report", part,
                                                        std::make_error_code(std::errc::io_error));
            }
        });
    }
    return outcome;
}

} // namespace halvorn
