#pragma once

#include "measure/FieldMapper.h"
#include "measure/FieldOptics.h"
#include "measure/FwhmMap.h"
#include "measure/RegionProfile.h"

#include <ostream>

// GoogleTest shows the field map records through their ToString() when a check fails.
namespace halvorn {

inline void PrintTo(const FwhmMap& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const FieldOptics& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const RegionProfile& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const FieldMapper::Shape& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const FieldMapper::Diagnosis& value, std::ostream* out) {
    *out << value.ToString();
}

} // namespace halvorn
