/*
 * Builds the calibration facts of a light frame from its measurement record and header, and prints
 * them as text.
 */
#include "stores/LightProfile.h"

#include "common/InvariantNumber.h"
#include "measure/FrameResult.h"
#include "stores/MasterHeader.h"
#include "stores/RecordText.h"

#include <algorithm>

namespace halvorn::app {

LightProfile LightProfile::From(const FrameResult& frame) {
    // A bin below 1 counts as 1, so that the size is never multiplied by zero. This is the bin of
    // the measurement, separate from XBINNING, which is only reported.
    const int bin = std::max(1, frame.AnalysisBin);
    const auto binning = MasterHeader::Number(frame.Header, {"XBINNING"});
    auto exposure = MasterHeader::Number(frame.Header, {"EXPTIME", "EXPOSURE"});
    // The record's own exposure text is used only when neither header keyword gives a readable
    // number.
    if (!exposure && frame.ExpTime)
        exposure = ParseInvariantDouble(*frame.ExpTime);
    return LightProfile{
        .Camera = MasterHeader::Trimmed(frame.Instrument),
        .Width = MasterHeader::Int32(static_cast<double>(bin) * frame.Width),
        .Height = MasterHeader::Int32(static_cast<double>(bin) * frame.Height),
        .Binning = binning ? std::optional(MasterHeader::Int32(*binning)) : std::nullopt,
        .Gain = MasterHeader::Number(frame.Header, {"GAIN"}),
        .Offset = MasterHeader::Number(frame.Header, {"OFFSET"}),
        .Temperature = MasterHeader::Number(frame.Header, {"CCD-TEMP", "SET-TEMP"}),
        .Exposure = exposure,
        .Filter = MasterHeader::Trimmed(frame.Filter),
        .Date = frame.DateObs ? ParseUtcDate(*frame.DateObs) : std::nullopt,
    };
}

std::string LightProfile::ToString() const {
    return fmt::format("LightProfile {{ Camera = {}, Width = {}, Height = {}, Binning = {}, Gain = {}, Offset = {}, "
                       "Temperature = {}, Exposure = {}, Filter = {}, Date = {} }}",
                       OptionalText(Camera), Width, Height, OptionalText(Binning), OptionalText(Gain),
                       OptionalText(Offset), OptionalText(Temperature), OptionalText(Exposure), OptionalText(Filter),
                       OptionalText(Date));
}

} // namespace halvorn::app
