#pragma once

#include "workflow/report/ReportFrame.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// One piece of a filter's bar: its colour ("#RRGGBB") and the seconds it stands for.
struct ReportSegment {
    std::string Colour;
    double Seconds = 0;

    bool operator==(const ReportSegment&) const = default;
};

// The frames of one filter: the kept time first, then the time lost to each cause in cause order.
struct FilterKept {
    std::string Filter;
    std::vector<ReportSegment> Segments;
    double ShotSeconds = 0;
    double KeptSeconds = 0;
    double MaxSeconds = 0; // the largest ShotSeconds of the report: the common scale of every bar

    std::string KeptText() const;
    std::string ShotText() const; // "of 1 h 00 min"
};

// A legend entry: a text and its colour.
struct LegendItem {
    std::string Text;
    std::string Colour;

    bool operator==(const LegendItem&) const = default;
};

// A recorded meridian flip: the pier sides before and after, and the moment half-way between the two frames.
struct PierFlip {
    std::string Before;
    std::string After;
    UtcTime Utc{};

    bool operator==(const PierFlip&) const = default;
};

// One point of a small chart: its value (none for a gap) and colour.
struct SparkPoint {
    std::optional<double> Value;
    std::string Colour;

    bool operator==(const SparkPoint&) const = default;
};

// What one night on one target yielded: the frames in time order, what was kept per filter, what was lost and to
// which cause, the rig, the star sampling and the nights together. Built whole from frame records in memory, and
// counted again in place when only the verdicts of those records changed.
class SessionReport {
public:
    using NightOf = std::function<std::string(const ReportRow&)>;

    std::string Target;
    std::string Night; // "yyyy-MM-dd"
    std::vector<ReportFrame> Frames;
    std::vector<PierFlip> Flips;
    bool HasPierSide = false;
    int UtcOffsetMinutes = 0; // local time minus universal time at the site
    std::optional<double> Latitude;
    std::optional<double> Longitude;
    std::optional<double> RaDeg;
    std::optional<double> DecDeg;
    // Arcseconds per camera pixel: a colour frame's measured scale is that of its binned plane, halved back here.
    std::optional<double> PixelScale;
    std::string Rig;
    std::string Summary;
    std::vector<FilterKept> Filters;
    std::vector<LegendItem> Losses;
    std::vector<LegendItem> RejectKinds;
    std::string AllNights;
    std::string SamplingText;

    // None when the night has no frame with a readable start time and no measurement error. `rows` holds every
    // light frame of the target over all nights; `nightOf` gives a row's night key.
    static std::optional<SessionReport> Build(std::string target, std::string night, std::span<const ReportRow> rows,
                                              const NightOf& nightOf, std::optional<int> computerOffsetMinutes = {});
    // Counts again what the verdicts decide (the summary, the filters' bars, the losses, every night's kept time,
    // the sampling advice) after a verdict pass changed the borrowed records in place. `rows` are the rows the
    // report was built from, in the same order, each with its by-hand mark as it stands now. False, and nothing
    // changed, when they are not those rows: the caller builds the report anew.
    bool Recount(std::span<const ReportRow> rows);

    int KeptCount() const;
    std::string KeptFramesText() const;
    std::string KeptTimeText() const;
    std::string ShotTimeText() const;
    std::string KeptShareText() const;
    double LostSeconds() const;
    std::string LostTimeText() const;
    std::string LostColour() const;
    std::string LostCauseText() const;
    std::vector<double> KeptSizes() const;
    std::string MedianFwhmText() const;
    std::string BestFwhmText() const;
    bool HasSizes() const;
    bool HasSampling() const;
    std::string NightWithYear() const;
    std::vector<SparkPoint> KeptSpark() const;
    std::vector<SparkPoint> FwhmSpark() const;

    // The report as plain text for a forum post, every line ending in CR LF.
    std::string ToText() const;

    // "14/15 Mar", "31 Mar/1 Apr"; the key itself when it is not "yyyy-MM-dd".
    static std::string NightLabel(std::string_view night);
    // "1 h 05 min", "45 min": minutes rounded half to even; a time above 0 that rounds to none reads "< 1 min",
    // so a loss is never shown as nothing.
    static std::string Duration(double seconds);
    // The kept part of a total, as Duration writes it, but never the same text as the total's when something was
    // lost ("< 5 min" kept of "5 min").
    static std::string KeptDuration(double keptSeconds, double totalSeconds);
    // The row's DATE-OBS in universal time; none when missing or unreadable.
    static std::optional<UtcTime> Utc(const ReportRow& row);
    // The site's offset from universal time that the row's DATE-LOC gives at its moment, in minutes rounded to
    // the quarter hour (halves to even); none without a readable DATE-LOC or beyond a day.
    static std::optional<int> DateLocOffset(const ReportRow& row, UtcTime utc);
    // The first of the keywords whose header value reads as a number.
    static std::optional<double> Header(const ReportRow& row, std::initializer_list<std::string_view> keywords);
    // A header text without blanks and single quotes around it; none when absent or empty.
    static std::optional<std::string> Text(const ReportRow& row, std::string_view keyword);
    // "250 mm f/5 · ZWO ASI533MC Pro · 2.39″ per pixel · on EQ6-R · Backyard".
    static std::string RigLine(const ReportRow& row, std::optional<double> pixelScale);
    // The sampling advice from the smallest star size of the night; empty without pixel sizes.
    static std::string Sampling(std::span<const ReportFrame> frames);
    // "2024-03-14T23:56:00Z".
    static std::string UtcSeconds(UtcTime utc);
    // The local clock's "HH:mm:ss" at a moment.
    static std::string ClockText(UtcTime utc, int offsetMinutes);

private:
    // What a recount reads of the rows built from: each row's record and exposure (none for a row left out) and,
    // for each frame, its row.
    struct Counted {
        std::vector<const FrameResult*> RowResults;
        std::vector<std::optional<double>> RowSeconds;
        std::vector<std::size_t> FrameRows;
        std::size_t NightCount = 0;
    };

    void Tally(std::span<const ReportRow> rows);

    Counted m_counted;
};

} // namespace halvorn
