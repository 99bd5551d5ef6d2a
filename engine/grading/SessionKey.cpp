// The session a frame belongs to: its instrument, target, filter, exposure and night.
#include "grading/SessionRules.h"

#include "measure/ObservationTime.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace halvorn {

namespace {

constexpr char Separator = '\x1f';
constexpr double SecondsPerDay = 86400;
constexpr double NightShift = 43200; // 12 hours: a night's frames after midnight belong to the evening's date
constexpr int SecondsPerHour = 3600;
constexpr int SecondsPerMinute = 60;
constexpr int TmYearBase = 1900;
constexpr std::size_t DateLength = 10; // "yyyy-MM-dd"

// The evening's date of a time; none when it falls outside the years 1 ... 9999.
std::optional<std::string> EveningOf(const ObservationTime& time) {
    std::int64_t days = time.Days;
    double seconds = time.Seconds;
    if (time.OffsetMinutes) {
        // A time with a zone is read on this computer's clock; a time without one stays on the writer's clock.
        const double epoch = time.EpochSeconds();
        const double whole = std::floor(epoch);
        const auto moment = static_cast<std::time_t>(whole);
        std::tm local{};
        if (localtime_r(&moment, &local) == nullptr) {
            return std::nullopt;
        }
        days =
            ObservationTime::DaysFromCivil(std::int64_t{local.tm_year} + TmYearBase, local.tm_mon + 1, local.tm_mday);
        seconds = local.tm_hour * SecondsPerHour + local.tm_min * SecondsPerMinute + local.tm_sec + (epoch - whole);
    }
    seconds -= NightShift;
    days += static_cast<std::int64_t>(std::floor(seconds / SecondsPerDay));
    return ObservationTime::DateText(days);
}

} // namespace

std::string SessionRules::NightOf(const std::optional<std::string>& dateObs) {
    if (!dateObs) {
        return "";
    }
    if (const auto time = ObservationTime::Parse(*dateObs)) {
        if (auto night = EveningOf(*time)) {
            return std::move(*night);
        }
    }
    return dateObs->size() >= DateLength ? dateObs->substr(0, DateLength) : "";
}

std::string SessionRules::SessionKey(const FrameResult& frame) {
    return SessionKey(frame, frame.Object.value_or(""));
}

std::string SessionRules::SessionKey(const FrameResult& frame, std::string_view target) {
    // The optional fields are copied out first: views of value_or's temporaries would dangle inside the loop.
    const std::string instrument = frame.Instrument.value_or("");
    const std::string filter = frame.Filter.value_or("");
    const std::string exposure = frame.ExpTime.value_or("");
    std::string key;
    for (const std::string_view text :
         {std::string_view(instrument), target, std::string_view(filter), std::string_view(exposure)}) {
        key += text;
        key += Separator;
    }
    key += NightOf(frame.DateObs);
    return key;
}

} // namespace halvorn
