/*
 * Turns one frame's measured result into the texts and colours a report shows for it. Kept decides
 * between the kept and the rejected look, and the other verdict methods build on it. The figure
 * methods give "-" where a value is missing or unusable, and Reasons passes the result's own
 * messages through Sentence. Nothing is cached: each call reads Row again, and Row.Result is
 * dereferenced without a check, so it must be set.
 */
#include "workflow/report/ReportFrame.h"

#include "common/NumberCulture.h"
#include "measure/Elongation.h"
#include "measure/FrameResult.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace halvorn {

namespace {

std::string Formatted(double value, std::string_view pattern) {
    return NumberCulture::Invariant().Format(value, pattern);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, since that matches at every
    // position and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// A whole number with "," between groups of three digits ("N0").
std::string Grouped(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Works from the right, so an inserted comma does not shift the places still to come: 1234567
    // becomes "1234,567", then "1,234,567". Stopping at 0 keeps "123" without a leading comma.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return value < 0 ? "-" + digits : digits;
}

} // namespace

// Only the exact verdict "bad" rejects; any other text, an empty one included, counts as kept.
bool ReportFrame::Kept() const {
    return Row.Result->Verdict != "bad";
}

std::optional<LossKind> ReportFrame::LossOf() const {
    if (Kept()) {
        return std::nullopt;
    }
    return Loss::Of(Row);
}

std::string ReportFrame::Colour() const {
    // LossOf is dereferenced only for a rejected frame, as it is empty for a kept one.
    return std::string(Kept() ? KeptColour : Loss::Colour(*LossOf()));
}

std::string ReportFrame::VerdictText() const {
    return Kept() ? "Kept" : "Rejected";
}

std::string ReportFrame::VerdictColour() const {
    return std::string(Kept() ? KeptColour : RejectedColour);
}

std::optional<double> ReportFrame::FwhmArcsec() const {
    const std::optional<double> size = Row.Result->FwhmArcsec();
    // A size of 0 counts as no measurement, so BigValue shows "-" rather than "0.00".
    if (size && *size > 0) {
        return size;
    }
    return std::nullopt;
}

std::optional<double> ReportFrame::FwhmPx() const {
    const FrameResult& result = *Row.Result;
    const double size = result.StarFwhm();
    if (!result.Measured || !(size > 0)) {
        return std::nullopt;
    }
    // Scales the size back from binned pixels: 2.5 at a bin of 2 gives 5. A bin below 1 is taken
    // as 1.
    return size * std::max(result.AnalysisBin, 1);
}

// Found anywhere in the text and in any case, so "pierEast" gives "East"; a text naming neither
// side gives none.
std::optional<std::string> ReportFrame::PierSide() const {
    if (!Row.Result->PierSide) {
        return std::nullopt;
    }
    std::string side = *Row.Result->PierSide;
    std::transform(side.begin(), side.end(), side.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (side.find("east") != std::string::npos) {
        return "East";
    }
    if (side.find("west") != std::string::npos) {
        return "West";
    }
    return std::nullopt;
}

// The digits after the last underscore, with leading zeros: "Light_Ha_0042.fits" gives "0042".
// When that part is empty or has anything but digits, the whole stem is used.
std::string ReportFrame::Number() const {
    const std::string stem = std::filesystem::path(Row.Result->Path).stem().string();
    const std::size_t cut = stem.rfind('_');
    const std::string last = cut == std::string::npos ? stem : stem.substr(cut + 1);
    const bool digits = !last.empty() && std::all_of(last.begin(), last.end(), [](unsigned char c) {
        return c >= '0' && c <= '9';
    });
    return digits ? last : stem;
}

// For example "Frame 0042, Ha, 300 s, pier east"; a filter of "-" and an unknown pier side are
// left out.
std::string ReportFrame::Title() const {
    std::string title = "Frame " + Number() + ", ";
    if (Filter != "-") {
        title += Filter + ", ";
    }
    title += Formatted(Exposure, "0.#") + " s";
    if (const std::optional<std::string> side = PierSide()) {
        title += ", pier " + std::string(*side == "East" ? "east" : "west");
    }
    return title;
}

std::string ReportFrame::BigValue() const {
    const std::optional<double> size = FwhmArcsec();
    return size ? Formatted(*size, "0.00") : "-";
}

std::string ReportFrame::StarSize() const {
    const std::optional<double> size = FwhmPx();
    return size ? Formatted(*size, "0.0") + " px" : "-";
}

std::string ReportFrame::StarsFound() const {
    return Row.Result->NStars > 0 ? Grouped(Row.Result->NStars) : "-";
}

std::string ReportFrame::Altitude() const {
    return Row.Result->Altitude ? Formatted(*Row.Result->Altitude, "0") + "°" : "-";
}

std::string ReportFrame::Brightness() const {
    return Row.Result->Transparency ? Formatted(*Row.Result->Transparency * 100, "0") + "%" : "-";
}

std::string ReportFrame::Elongation() const {
    if (!Row.Result->Measured) {
        return "-";
    }
    return Formatted(Elongation::Percent(Row.Result->CoherentEllip), "0") + "% longer";
}

std::string ReportFrame::Halo() const {
    return Row.Result->HaloRatio ? Formatted(*Row.Result->HaloRatio, "0.00") + "×" : "-";
}

std::vector<ReportReason> ReportFrame::Reasons() const {
    std::vector<ReportReason> reasons;
    // A kept frame can still have reasons; they are shown as cautions in amber, a rejected frame's
    // in the colour of its loss.
    const std::string reasonColour = Kept() ? std::string(AmberColour) : Colour();
    for (const std::string& text : Row.Result->Reasons) {
        reasons.push_back({Sentence(text), reasonColour});
    }
    for (const std::string& text : Row.Result->Warnings) {
        if (text.find("not checked") == std::string::npos) {
            reasons.push_back({Sentence(text), std::string(AmberColour)});
        }
    }
    return reasons;
}

// The replacements come before the capital, because they match lower-case text: "the session's
// median" becomes "The night's median.". An empty text becomes a lone full stop.
std::string ReportFrame::Sentence(std::string text) {
    ReplaceAll(text, "this session's", "the night's");
    ReplaceAll(text, "the session's", "the night's");
    if (!text.empty()) {
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
    if (text.empty() || (text.back() != '.' && text.back() != '?')) {
        text += ".";
    }
    return text;
}

} // namespace halvorn
