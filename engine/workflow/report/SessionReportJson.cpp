/*
 * Converts finished reports to JSON. The night report's overload copies stored fields and calls
 * the report's query methods, with small helpers for legends, charts and single frames; the optics
 * overload does the same for its notes, nights and figures. Nothing is cached or changed, so the
 * output shows a report as it stands at the call. The ordered JSON type writes keys in the order
 * they are listed here.
 */
#include "workflow/report/SessionReportJson.h"

#include "measure/FrameResult.h"
#include "workflow/report/OpticsReport.h"
#include "workflow/report/SessionReport.h"

#include <nlohmann/json.hpp>

namespace halvorn {

namespace {

using Json = nlohmann::ordered_json;

// An absent value becomes null instead of dropping its key, so an object has the same keys whether
// or not a figure was measured.
template <typename T>
Json Optional(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json Legend(const std::vector<LegendItem>& items) {
    // Starting from Json::array() makes an empty list come out as []; a default-constructed Json
    // would be null. The other lists here are started the same way.
    Json list = Json::array();
    for (const LegendItem& item : items) {
        // The JSON library reads a braced list as an object when each element is a pair starting
        // with a string, so every entry must keep that key and value form.
        list.push_back({{"Text", item.Text}, {"Colour", item.Colour}});
    }
    return list;
}

Json Spark(const std::vector<SparkPoint>& points) {
    Json list = Json::array();
    for (const SparkPoint& point : points) {
        // A gap in the chart is written as a null Value and keeps its place, so the points still
        // line up with the frames.
        list.push_back({{"Value", Optional(point.Value)}, {"Colour", point.Colour}});
    }
    return list;
}

// Path is read through the borrowed record, so that record must still be alive when the report is
// written. Most other values come from the frame's own methods and follow its current verdict.
Json FrameJson(const ReportFrame& frame) {
    Json reasons = Json::array();
    for (const ReportReason& reason : frame.Reasons()) {
        reasons.push_back({{"Text", reason.Text}, {"Colour", reason.Colour}});
    }
    const std::optional<LossKind> loss = frame.LossOf();
    return {{"Path", frame.Row.Result->Path},
            {"Utc", SessionReport::UtcSeconds(frame.Utc)},
            {"Exposure", frame.Exposure},
            {"Filter", frame.Filter},
            {"Kept", frame.Kept()},
            {"Loss", loss ? Json(std::string(Loss::Name(*loss))) : Json(nullptr)},
            {"FwhmArcsec", Optional(frame.FwhmArcsec())},
            {"FwhmPx", Optional(frame.FwhmPx())},
            {"Title", frame.Title()},
            {"BigValue", frame.BigValue()},
            {"StarSize", frame.StarSize()},
            {"StarsFound", frame.StarsFound()},
            {"Altitude", frame.Altitude()},
            {"Brightness", frame.Brightness()},
            {"Elongation", frame.Elongation()},
            {"Halo", frame.Halo()},
            {"Reasons", reasons}};
}

} // namespace

// Summary, Filters, Losses and AllNights were stored by the last tally, while the kept and lost
// texts are worked out during this call. After a verdict pass, Recount must therefore run first,
// or the two groups can disagree.
Json SessionReportJson::Of(const SessionReport& report) {
    Json filters = Json::array();
    for (const FilterKept& filter : report.Filters) {
        // Segments keep the order of the bar: kept time first, then the causes in the order of
        // LossKind.
        Json segments = Json::array();
        for (const ReportSegment& segment : filter.Segments) {
            segments.push_back({{"Colour", segment.Colour}, {"Seconds", segment.Seconds}});
        }
        filters.push_back({{"Filter", filter.Filter},
                           {"ShotSeconds", filter.ShotSeconds},
                           {"KeptSeconds", filter.KeptSeconds},
                           {"KeptText", filter.KeptText()},
                           {"ShotText", filter.ShotText()},
                           {"Segments", segments}});
    }
    Json flips = Json::array();
    for (const PierFlip& flip : report.Flips) {
        flips.push_back({{"Before", flip.Before}, {"After", flip.After}, {"Utc", SessionReport::UtcSeconds(flip.Utc)}});
    }
    Json frames = Json::array();
    for (const ReportFrame& frame : report.Frames) {
        frames.push_back(FrameJson(frame));
    }
    // The nested lists are built beforehand and placed here by name. Seconds and counts appear as
    // numbers next to their formatted texts, so a reader need not parse "1 h 05 min" back.
    return {{"Target", report.Target},
            {"Night", report.Night},
            {"NightWithYear", report.NightWithYear()},
            {"Rig", report.Rig},
            {"Summary", report.Summary},
            {"KeptCount", report.KeptCount()},
            {"KeptFramesText", report.KeptFramesText()},
            {"KeptShareText", report.KeptShareText()},
            {"KeptTimeText", report.KeptTimeText()},
            {"ShotTimeText", report.ShotTimeText()},
            {"LostSeconds", report.LostSeconds()},
            {"LostTimeText", report.LostTimeText()},
            {"LostCauseText", report.LostCauseText()},
            {"MedianFwhmText", report.MedianFwhmText()},
            {"BestFwhmText", report.BestFwhmText()},
            {"HasSizes", report.HasSizes()},
            {"HasSampling", report.HasSampling()},
            {"SamplingText", report.SamplingText},
            {"AllNights", report.AllNights},
            {"PixelScale", Optional(report.PixelScale)},
            {"UtcOffsetMinutes", report.UtcOffsetMinutes},
            {"Latitude", Optional(report.Latitude)},
            {"Longitude", Optional(report.Longitude)},
            {"RaDeg", Optional(report.RaDeg)},
            {"DecDeg", Optional(report.DecDeg)},
            {"Filters", filters},
            {"Losses", Legend(report.Losses)},
            {"RejectKinds", Legend(report.RejectKinds)},
            {"Flips", flips},
            {"Frames", frames},
            {"KeptSpark", Spark(report.KeptSpark())},
            {"FwhmSpark", Spark(report.FwhmSpark())}};
}

// Notes and nights are written even when empty, as [], next to the HasNights flag.
Json SessionReportJson::Of(const OpticsReport& optics) {
    Json notes = Json::array();
    for (const OpticsNote& note : optics.Notes) {
        notes.push_back({{"Title", note.Title}, {"Text", note.Text}, {"Colour", note.Colour}});
    }
    Json nights = Json::array();
    for (const OpticsNight& night : optics.Nights) {
        // Night carries the stored value and NightText the text made from it.
        nights.push_back({{"Night", night.Night},
                          {"NightText", night.NightText()},
                          {"Frames", night.Frames},
                          {"TiltText", night.TiltText()},
                          {"EdgesText", night.EdgesText()},
                          {"CornersText", night.CornersText()},
                          {"IsCurrent", night.IsCurrent}});
    }
    // A reference, not a copy: it is read only while `optics` is alive.
    const FieldOptics& figures = optics.Optics;
    return {{"Camera", optics.Camera},
            {"Caption", optics.Caption()},
            {"NightsTitle", optics.NightsTitle()},
            {"HasNights", optics.HasNights()},
            {"Notes", notes},
            {"Nights", nights},
            {"Optics",
             {{"FrameCount", figures.Frames},
              {"Tilt", figures.Tilt},
              {"TiltAngle", figures.TiltAngle},
              {"Curvature", figures.Edges},
              {"CornerStretch", figures.CornerStretch},
              {"CentreStretch", figures.CentreEllipticity},
              {"HasTilt", figures.TiltConfirmed},
              {"HasCurvature", figures.CurvatureConfirmed},
              {"HasStretchedCorners", figures.CornersConfirmed}}}};
}

} // namespace halvorn
