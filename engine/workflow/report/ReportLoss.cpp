/*
 * Sorts a rejected frame into one loss kind and gives that kind its label, name and colour.
 * Loss::Of reads the row, while the other methods look a kind up in three arrays. Those arrays are
 * indexed by the value of LossKind, so their entries must stay in its order.
 */
#include "workflow/report/ReportLoss.h"

#include "measure/FrameResult.h"
#include "workflow/report/ReportRow.h"

#include <array>

namespace halvorn {

namespace {

constexpr std::string_view GreyColour = "#6E7681";

constexpr std::array<std::string_view, LossKindCount> Labels = {
    "Cloud or haze", "Bright sky", "Trailing", "Soft stars", "Too low", "Rejected by you", "Other"};
constexpr std::array<std::string_view, LossKindCount> Names = {"Cloud",       "BrightSky", "Trailing", "Soft",
                                                               "LowAltitude", "Manual",    "Other"};
constexpr std::array<std::string_view, LossKindCount> Colours = {
    RejectedColour, AmberColour, "#C2477A", "#D9773D", "#8B6FD0", GreyColour, GreyColour};

// A value outside the enumeration lands on Other, so no array is read past its ends: -1 and 7 both
// give index 6.
int IndexOf(LossKind kind) {
    const int index = static_cast<int>(kind);
    return index >= 0 && index < LossKindCount ? index : static_cast<int>(LossKind::Other);
}

} // namespace

// The by-hand mark wins before the record is looked at; without it, Result must not be null.
LossKind Loss::Of(const ReportRow& row) {
    if (row.IsManual) {
        return LossKind::Manual;
    }
    switch (row.Result->RejectedFor) {
    case IssueClass::Roundness:
        return LossKind::Trailing;
    case IssueClass::Soft:
        return LossKind::Soft;
    case IssueClass::Clouds:
        return LossKind::Cloud;
    case IssueClass::BrightSky:
        return LossKind::BrightSky;
    case IssueClass::LowAltitude:
        return LossKind::LowAltitude;
    default:
        return LossKind::Other;
    }
}

std::string Loss::Label(LossKind kind) {
    return std::string(Labels[IndexOf(kind)]);
}

std::string_view Loss::Colour(LossKind kind) {
    return Colours[IndexOf(kind)];
}

std::string_view Loss::Name(LossKind kind) {
    return Names[IndexOf(kind)];
}

} // namespace halvorn
