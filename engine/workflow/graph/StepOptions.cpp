/*
 * Compares settings records by type and text, without knowing the record's type.
 */
#include "workflow/graph/StepOptions.h"

namespace halvorn {

bool StepOptions::operator==(const StepOptions& other) const {
    // m_type is null for an empty side, so it must not be dereferenced; two empty sides are equal.
    if (m_value == nullptr || other.m_value == nullptr) {
        return m_value == other.m_value;
    }
    return *m_type == *other.m_type && m_text == other.m_text;
}

} // namespace halvorn
