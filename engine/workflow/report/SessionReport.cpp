/*
 * Builds the report of one night on one target from borrowed frame records and answers what was
 * kept and what was lost. Build picks the night's rows, sorts their frames by start time and fills
 * in the facts no verdict changes, then leaves the sums and texts that verdicts decide to Tally.
 * Recount takes over new by-hand marks and runs Tally again, using the record pointers, exposures
 * and row indices Build stored in m_counted. The query methods work from Frames at each call,
 * whereas Summary, Filters and Losses stay as the last Tally left them.
 */
#include "workflow/report/SessionReport.h"

#include "common/InvariantNumber.h"
#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "measure/ObservationTime.h"
#include "measure/Stats.h"
#include "sky/Sky.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <map>
#include <numeric>
#include <set>

namespace halvorn {

namespace {

constexpr std::string_view FilterRanks = "LRGBHOS";
// Must only be larger than every position in FilterRanks, so that unlisted filters sort last.
constexpr std::size_t UnrankedFilter = 99;
constexpr double MostlyShare = 0.6;
constexpr int QuarterHourMinutes = 15;
constexpr double MinutesPerTick = 1.0 / (60.0 * TicksPerSecond);

std::string Formatted(double value, std::string_view pattern) {
    return NumberCulture::Invariant().Format(value, pattern);
}

// Text such as "nan", "inf" or "-5" counts as 0 seconds, so one odd header cannot spoil the sums
// or turn a total negative.
double ExposureSeconds(const FrameResult& result) {
    if (!result.ExpTime) {
        return 0;
    }
    const std::optional<double> seconds = ParseInvariantDouble(*result.ExpTime);
    return seconds && std::isfinite(*seconds) && *seconds > 0 ? *seconds : 0;
}

// The result is never empty, which FilterRank relies on when it reads the first character.
std::string FilterOf(const FrameResult& result) {
    if (!result.Filter || result.Filter->find_first_not_of(" \t") == std::string::npos) {
        return "-";
    }
    return *result.Filter;
}

// Only the first letter counts, in either case: "Ha" and "h" both rank 4, "L" ranks 0 and "-" gets
// 99.
std::size_t FilterRank(const std::string& filter) {
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(filter.front())));
    const std::size_t rank = FilterRanks.find(first);
    return rank == std::string_view::npos ? UnrankedFilter : rank;
}

// The offset of the computer's own time zone at a moment, minutes ahead of universal time.
int ComputerOffsetMinutes(UtcTime utc) {
    const std::time_t seconds = static_cast<std::time_t>(utc.time_since_epoch().count() / TicksPerSecond);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return 0;
    }
    // tm_gmtoff is in seconds east of universal time and includes any summer time in force at that
    // moment: 7200 gives 120.
    return static_cast<int>(local.tm_gmtoff / 60);
}


// The middle of the gap between the end of one exposure and the start of the next. A frame
// starting at 0 s with 300 s of exposure, followed by one at 420 s, ends at 300 s; half of the 120
// s gap puts the flip at 360 s. When the second start lies before that end, the halved gap is
// negative and the moment falls before the end.
UtcTime FlipTime(const ReportFrame& before, const ReportFrame& after) {
    const double whole = std::trunc(before.Exposure);
    const double fraction = std::trunc((before.Exposure - whole) * TicksPerSecond);
    constexpr double LongestExposureSeconds = 1e9; // keeps the tick count far inside 64 bits
    const UtcTicks exposure(static_cast<std::int64_t>(std::min(whole, LongestExposureSeconds)) * TicksPerSecond +
                            static_cast<std::int64_t>(fraction));
    const UtcTime end = before.Utc + exposure;
    return end + UtcTicks(std::llround(static_cast<double>((after.Utc - end).count()) / 2));
}

// Groups the frames by exact filter name and sums each group's time. Three 300 s Ha frames, one of
// them lost to cloud, give 900 s shot, 600 s kept and the segments 600 s and 300 s. The groups
// hold pointers into `frames`, which must not change meanwhile.
std::vector<FilterKept> FiltersOf(const std::vector<ReportFrame>& frames) {
    std::map<std::string, std::vector<const ReportFrame*>> groups;
    for (const ReportFrame& frame : frames) {
        groups[frame.Filter].push_back(&frame);
    }
    std::vector<FilterKept> filters;
    for (const auto& [name, members] : groups) {
        FilterKept filter{.Filter = name, .Segments = {}};
        std::array<double, LossKindCount> lost{};
        for (const ReportFrame* frame : members) {
            filter.ShotSeconds += frame->Exposure;
            if (frame->Kept()) {
                filter.KeptSeconds += frame->Exposure;
            } else {
                // LossOf has a value for every frame that is not kept, so it may be dereferenced
                // only in this branch.
                lost[static_cast<std::size_t>(*frame->LossOf())] += frame->Exposure;
            }
        }
        // The kept segment is added even at 0 seconds, so it is always the first one; causes
        // without lost time get no segment.
        filter.Segments.push_back({std::string(KeptColour), filter.KeptSeconds});
        for (int kind = 0; kind < LossKindCount; ++kind) {
            if (lost[kind] > 0) {
                filter.Segments.push_back({std::string(Loss::Colour(static_cast<LossKind>(kind))), lost[kind]});
            }
        }
        filters.push_back(std::move(filter));
    }
    std::stable_sort(filters.begin(), filters.end(), [](const FilterKept& a, const FilterKept& b) {
        const std::size_t rankA = FilterRank(a.Filter);
        const std::size_t rankB = FilterRank(b.Filter);
        // Filters of equal rank, such as "H" and "Ha", fall back to name order.
        return rankA != rankB ? rankA < rankB : a.Filter < b.Filter;
    });
    double largest = 0;
    for (const FilterKept& filter : filters) {
        largest = std::max(largest, filter.ShotSeconds);
    }
    // The common scale is known only once every filter has been summed, hence this second pass.
    for (FilterKept& filter : filters) {
        filter.MaxSeconds = largest;
    }
    return filters;
}

// The lost seconds of each cause, in cause order, with the time of each cause's first frame for ties.
struct CauseTotal {
    LossKind Kind = LossKind::Other;
    double Seconds = 0;
    std::size_t FirstFrame = 0;
};

std::vector<CauseTotal> CauseTotals(const std::vector<ReportFrame>& frames) {
    std::map<int, CauseTotal> totals;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].Kept()) {
            continue;
        }
        const LossKind kind = *frames[i].LossOf();
        // try_emplace inserts only at the first frame of a cause, so FirstFrame keeps the earliest
        // index while later frames just add their seconds.
        auto [entry, added] = totals.try_emplace(static_cast<int>(kind), CauseTotal{kind, 0, i});
        entry->second.Seconds += frames[i].Exposure;
    }
    std::vector<CauseTotal> list;
    for (const auto& [kind, total] : totals) {
        list.push_back(total);
    }
    return list;
}

std::string LowerCase(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::optional<int> SessionReport::DateLocOffset(const ReportRow& row, UtcTime utc) {
    const std::optional<std::string> text = SessionReport::Text(row, "DATE-LOC");
    const std::optional<ObservationTime> local = text ? ObservationTime::Parse(*text) : std::nullopt;
    if (!local) {
        return std::nullopt;
    }
    const double localTicks = static_cast<double>(local->Days) * 86'400.0 * TicksPerSecond +
                              local->Seconds * TicksPerSecond;
    // Both tick counts must start from the same epoch. A local time 3603 s ahead is 60.05 minutes,
    // or about 4.003 quarters, which rounds to 4 and returns 60; the few seconds between the two
    // header stamps vanish this way.
    const double minutes = (localTicks - static_cast<double>(utc.time_since_epoch().count())) * MinutesPerTick;
    const double quarters = std::nearbyint(minutes / QuarterHourMinutes);
    // 96 quarters are exactly 24 hours, which still passes. The check comes before the cast
    // because converting a non-finite or huge double to int is undefined.
    if (!std::isfinite(quarters) || std::abs(quarters) > 24 * 4) {
        return std::nullopt;
    }
    return static_cast<int>(quarters) * QuarterHourMinutes;
}

std::optional<SessionReport> SessionReport::Build(std::string target, std::string night,
                                                  std::span<const ReportRow> rows, const NightOf& nightOf,
                                                  std::optional<int> computerOffsetMinutes) {
    // Each row's night is asked for once: the caller may read it from the row's date every time.
    std::vector<std::string> rowNights;
    rowNights.reserve(rows.size());
    for (const ReportRow& row : rows) {
        rowNights.push_back(row.Result == nullptr || row.Result->Error ? std::string() : nightOf(row));
    }
    std::vector<ReportFrame> frames;
    std::vector<std::size_t> frameRows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ReportRow& row = rows[i];
        if (row.Result == nullptr || row.Result->Error || rowNights[i] != night) {
            continue;
        }
        if (const std::optional<UtcTime> utc = Utc(row)) {
            frames.push_back({row, FilterOf(*row.Result), ExposureSeconds(*row.Result), *utc});
            // Runs parallel to `frames`: entry n is the row that frame n came from. Recount needs
            // it to find a frame's by-hand mark again.
            frameRows.push_back(i);
        }
    }
    if (frames.empty()) {
        return std::nullopt;
    }
    // Indices are sorted rather than the frames, so that frames and frameRows can be put in the
    // same order. Frames with equal start times keep their row order.
    std::vector<std::size_t> order(frames.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&frames](std::size_t a, std::size_t b) { return frames[a].Utc < frames[b].Utc; });

    SessionReport report;
    report.Target = std::move(target);
    report.Night = std::move(night);
    report.Frames.reserve(frames.size());
    report.m_counted.FrameRows.reserve(frames.size());
    for (const std::size_t i : order) {
        report.Frames.push_back(std::move(frames[i]));
        report.m_counted.FrameRows.push_back(frameRows[i]);
    }
    // This reference points into report.Frames, so that vector must not grow or be reordered
    // below.
    const ReportFrame& first = report.Frames.front();
    // The frame's own DATE-LOC comes first, then the offset the caller passed, then the time zone
    // of this computer.
    report.UtcOffsetMinutes = DateLocOffset(first.Row, first.Utc)
                                  .value_or(computerOffsetMinutes.value_or(ComputerOffsetMinutes(first.Utc)));

    // A numeric header wins; the OBJCTRA text is parsed only when there is none. The declination
    // below follows the same order.
    report.RaDeg = Header(first.Row, {"RA"});
    if (!report.RaDeg) {
        if (const std::optional<std::string> ra = Text(first.Row, "OBJCTRA")) {
            report.RaDeg = Sky::ParseAngle(*ra, true);
        }
    }
    report.DecDeg = Header(first.Row, {"DEC"});
    if (!report.DecDeg) {
        if (const std::optional<std::string> dec = Text(first.Row, "OBJCTDEC")) {
            report.DecDeg = Sky::ParseAngle(*dec, false);
        }
    }

    // Covers the rows of all nights, including those without a readable start time, which have no
    // entry in Frames. Rows without a usable record keep an empty RowSeconds entry, and Tally
    // skips them by it.
    std::set<std::string> nights;
    report.m_counted.RowSeconds.resize(rows.size());
    report.m_counted.RowResults.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ReportRow& row = rows[i];
        report.m_counted.RowResults.push_back(row.Result);
        if (row.Result == nullptr || row.Result->Error) {
            continue;
        }
        nights.insert(rowNights[i]);
        report.m_counted.RowSeconds[i] = ExposureSeconds(*row.Result);
    }
    report.m_counted.NightCount = nights.size();

    // The first frame in time order with a positive scale decides for the whole report. A measured
    // 4.78 at AnalysisBin 2 gives 2.39; a bin of 0 or less counts as 1, which also avoids dividing
    // by zero.
    for (const ReportFrame& frame : report.Frames) {
        const std::optional<double> scale = frame.Row.Result->PixelScale;
        if (scale && *scale > 0) {
            report.PixelScale = *scale / std::max(frame.Row.Result->AnalysisBin, 1);
            break;
        }
    }
    report.Rig = RigLine(first.Row, report.PixelScale);

    for (std::size_t i = 1; i < report.Frames.size(); ++i) {
        const std::optional<std::string> before = report.Frames[i - 1].PierSide();
        const std::optional<std::string> after = report.Frames[i].PierSide();
        // Only direct neighbours that both name a side can record a flip: East, none, West adds
        // nothing.
        if (before && after && *before != *after) {
            report.Flips.push_back({*before, *after, FlipTime(report.Frames[i - 1], report.Frames[i])});
        }
    }
    report.HasPierSide = std::any_of(report.Frames.begin(), report.Frames.end(),
                                     [](const ReportFrame& frame) { return frame.PierSide().has_value(); });
    report.Latitude = Header(first.Row, {"SITELAT"});
    report.Longitude = Header(first.Row, {"SITELONG"});
    // Must come last, since it reads Night, Frames and m_counted.
    report.Tally(rows);
    return report;
}

bool SessionReport::Recount(std::span<const ReportRow> rows) {
    if (rows.size() != m_counted.RowResults.size()) {
        return false;
    }
    // Records are compared by address, in order and without being read. Every check precedes the
    // first write, so a false return leaves the report untouched.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Result != m_counted.RowResults[i]) {
            return false;
        }
    }
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        Frames[i].Row.IsManual = rows[m_counted.FrameRows[i]].IsManual;
    }
    Tally(rows);
    return true;
}

// Runs once from Build and again at each Recount, so every member it fills is assigned or cleared
// first; a list that was only appended to would double.
void SessionReport::Tally(std::span<const ReportRow> rows) {
    double totalSeconds = 0;
    double keptSeconds = 0;
    std::vector<double> sizes;
    for (const ReportFrame& frame : Frames) {
        totalSeconds += frame.Exposure;
        keptSeconds += frame.Kept() ? frame.Exposure : 0;
        // Rejected frames count in this median too, unlike in KeptSizes.
        if (const std::optional<double> size = frame.FwhmArcsec()) {
            sizes.push_back(*size);
        }
    }
    Summary = NightLabel(Night) + " · " + std::to_string(KeptCount()) + " of " + std::to_string(Frames.size()) +
              " frames kept · " + KeptDuration(keptSeconds, totalSeconds) + " of " + Duration(totalSeconds);
    Summary += sizes.empty() ? " · scan with Metrics on for star sizes"
                             : " · median FWHM " + Formatted(Stats::Median(sizes), "0.0") + "″";

    Filters = FiltersOf(Frames);
    Losses.clear();
    RejectKinds.clear();
    for (const CauseTotal& cause : CauseTotals(Frames)) {
        const std::string colour(Loss::Colour(cause.Kind));
        Losses.push_back({Loss::Label(cause.Kind) + ", " + Duration(cause.Seconds), colour});
        RejectKinds.push_back({LowerCase(Loss::Label(cause.Kind)), colour});
    }

    double allTotal = 0;
    double allKept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // `rows` and RowSeconds share their indices. A stored value also proves that the row had a
        // record when built, so Result can be dereferenced below.
        if (const std::optional<double> seconds = m_counted.RowSeconds[i]) {
            allTotal += *seconds;
            allKept += rows[i].Result->Verdict != "bad" ? *seconds : 0;
        }
    }
    AllNights.clear();
    if (m_counted.NightCount >= 2) {
        AllNights = "All " + std::to_string(m_counted.NightCount) + " nights: " + KeptDuration(allKept, allTotal) +
                    " kept of " + Duration(allTotal) + ".";
    }
    SamplingText = Sampling(Frames);
}

int SessionReport::KeptCount() const {
    return static_cast<int>(std::count_if(Frames.begin(), Frames.end(), [](const ReportFrame& f) { return f.Kept(); }));
}

std::string SessionReport::KeptFramesText() const {
    return std::to_string(KeptCount()) + " of " + std::to_string(Frames.size());
}

std::string SessionReport::KeptTimeText() const {
    double seconds = 0;
    double total = 0;
    for (const ReportFrame& frame : Frames) {
        seconds += frame.Kept() ? frame.Exposure : 0;
        total += frame.Exposure;
    }
    return KeptDuration(seconds, total);
}

std::string SessionReport::ShotTimeText() const {
    double seconds = 0;
    for (const ReportFrame& frame : Frames) {
        seconds += frame.Exposure;
    }
    return "of " + Duration(seconds);
}

std::string SessionReport::KeptShareText() const {
    if (Frames.empty()) {
        return {};
    }
    // Multiplying by 100.0 first keeps the division in floating point: 2 of 3 gives 66.67 before
    // formatting, not 0.
    return Formatted(KeptCount() * 100.0 / static_cast<double>(Frames.size()), "0") + "% of frames";
}

double SessionReport::LostSeconds() const {
    double seconds = 0;
    for (const ReportFrame& frame : Frames) {
        seconds += frame.Kept() ? 0 : frame.Exposure;
    }
    return seconds;
}

std::string SessionReport::LostTimeText() const {
    const double seconds = LostSeconds();
    return seconds > 0 ? Duration(seconds) : "none";
}

std::string SessionReport::LostColour() const {
    return std::string(LostSeconds() > 0 ? AmberColour : KeptColour);
}

std::string SessionReport::LostCauseText() const {
    const double lost = LostSeconds();
    if (!(lost > 0)) {
        return "every frame was kept";
    }
    // Lost time above 0 means at least one frame was rejected, so the list has a front element.
    const std::vector<CauseTotal> totals = CauseTotals(Frames);
    const CauseTotal* most = &totals.front();
    for (const CauseTotal& total : totals) {
        // With equal seconds, the cause whose first frame came earlier in the night wins.
        if (total.Seconds > most->Seconds || (total.Seconds == most->Seconds && total.FirstFrame < most->FirstFrame)) {
            most = &total;
        }
    }
    const std::string label = LowerCase(Loss::Label(most->Kind));
    // Of 1000 s lost, 700 s to cloud reads "mostly cloud or haze", while 500 s as the largest
    // share reads "cloud or haze the most".
    return most->Seconds >= MostlyShare * lost ? "mostly " + label : label + " the most";
}

// Frames without a measured size are left out, so the result can be empty; both callers test for
// that before taking a median or minimum.
std::vector<double> SessionReport::KeptSizes() const {
    std::vector<double> sizes;
    for (const ReportFrame& frame : Frames) {
        const std::optional<double> size = frame.FwhmArcsec();
        if (frame.Kept() && size) {
            sizes.push_back(*size);
        }
    }
    return sizes;
}

std::string SessionReport::MedianFwhmText() const {
    const std::vector<double> sizes = KeptSizes();
    return sizes.empty() ? "-" : Formatted(Stats::Median(sizes), "0.00") + "″";
}

std::string SessionReport::BestFwhmText() const {
    const std::vector<double> sizes = KeptSizes();
    return sizes.empty() ? "no star sizes" : "best " + Formatted(*std::min_element(sizes.begin(), sizes.end()), "0.00") + "″";
}

bool SessionReport::HasSizes() const {
    return std::any_of(Frames.begin(), Frames.end(), [](const ReportFrame& f) { return f.FwhmArcsec().has_value(); });
}

bool SessionReport::HasSampling() const {
    return PixelScale && *PixelScale > 0 &&
           std::any_of(Frames.begin(), Frames.end(), [](const ReportFrame& f) { return f.FwhmPx().has_value(); });
}

// Every point has the same height, so only the colour tells the frames apart.
std::vector<SparkPoint> SessionReport::KeptSpark() const {
    std::vector<SparkPoint> points;
    for (const ReportFrame& frame : Frames) {
        points.push_back({1.0, frame.Colour()});
    }
    return points;
}

std::vector<SparkPoint> SessionReport::FwhmSpark() const {
    std::vector<SparkPoint> points;
    for (const ReportFrame& frame : Frames) {
        // A frame without a size still gets a point, with no value, so point n is frame n here as
        // in KeptSpark.
        points.push_back({frame.FwhmArcsec(), frame.Colour()});
    }
    return points;
}

} // namespace halvorn
