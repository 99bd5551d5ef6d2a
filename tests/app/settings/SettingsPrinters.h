/*
 * Gives GoogleTest a PrintTo overload for each type named here, so a failed comparison prints text
 * instead of raw bytes. GoogleTest finds them by argument-dependent lookup, which searches the
 * namespace of the printed type.
 */
#pragma once

#include "settings/AppSettings.h"

#include <ostream>

// GoogleTest shows the settings records through their ToString() when a check fails.
namespace halvorn::app {

inline void PrintTo(const AppSettings& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const RecentFolder& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const SavedFrame& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const SavedTools& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const ScreeningProfile& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const DateTimeStamp& value, std::ostream* out) {
    *out << value.ToString();
}

} // namespace halvorn::app
