#pragma once

#include <nlohmann/json_fwd.hpp>

namespace halvorn {

class OpticsReport;
class SessionReport;

// The night report as the command-line tools print it: every member under its own name, times in universal time,
// missing values as null.
struct SessionReportJson {
    static nlohmann::ordered_json Of(const SessionReport& report);
    // The optics report: camera, caption, notes, the night table and the figures of the report's night.
    static nlohmann::ordered_json Of(const OpticsReport& optics);
};

} // namespace halvorn
