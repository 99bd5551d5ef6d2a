/*
 * Lets GoogleTest print display and picture records as readable text by handing each one to its
 * own ToString(). The functions are inline, so several test files can include the header without
 * clashing at link time.
 */
#pragma once

#include "display/HistogramData.h"
#include "display/Preview.h"
#include "display/Stretch.h"
#include "pictures/BayerLayout.h"
#include "pictures/PreviewImage.h"

#include <ostream>

// GoogleTest shows the display records through their ToString() when a check fails.
namespace halvorn {

// Lookup for a nested type such as this one searches the namespace around its outer class, so
// halvorn is the right place.
inline void PrintTo(const Stretch::Curve& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const Stretch::Rgb& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const HistogramData& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const PreviewImage& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const Preview::Corner& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const BayerLayout& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const BayerLayout::Validation& value, std::ostream* out) {
    *out << value.ToString();
}

} // namespace halvorn
