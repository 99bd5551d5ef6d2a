/*
 * Gathers calibration options one at a time through Take, a later value replacing an earlier one,
 * and Load passes them on together with what it reads from the light.
 */
#include "MasterOptions.h"

#include "FitsOutput.h"

namespace halvorn::hvtool {

bool MasterOptions::Take(std::string_view command, const std::string& option, const std::string& value) {
    if (option == "--dark") {
        Dark = value;
    } else if (option == "--bias") {
        Bias = value;
    } else if (option == "--flat") {
        Flat = value;
    } else if (option == "--dark-flat") {
        DarkFlat = value;
    } else if (option == "--exposure") {
        ExposureSec = NumberArgument(command, option, value);
    } else {
        return false;
    }
    return true;
}

CalibrationMasters MasterOptions::Load(const FitsImage& light) const {
    const std::optional<double> exposure = ExposureSec ? ExposureSec : light.GetDouble({"EXPTIME", "EXPOSURE"});
    // DarkFlat comes after the exposure. The four paths share one type, so swapping two of them
    // here would still compile.
    return CalibrationMasters::Load(Dark, Bias, Flat, exposure, DarkFlat, CalibrationMasters::RangeOf(light));
}

} // namespace halvorn::hvtool
