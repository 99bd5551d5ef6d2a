#pragma once

#include "measure/FieldShape.h"
#include "measure/FrameResult.h"
#include "measure/Grid.h"

#include <ostream>

// GoogleTest shows the per-frame record and its member types through their ToString() when a check fails.
namespace halvorn {

inline void PrintTo(const FrameResult& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const FieldShape& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const Grid& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(IssueClass value, std::ostream* out) {
    *out << ToString(value);
}

} // namespace halvorn
