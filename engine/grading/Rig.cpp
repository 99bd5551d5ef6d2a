/*
 * Prints a rig's instrument text and pixel scale for logs.
 */
#include "grading/Rig.h"

#include <fmt/format.h>

namespace halvorn {

std::string Rig::ToString() const {
    return fmt::format("Rig(Instrument=\"{}\", Scale={})", Instrument, Scale);
}

} // namespace halvorn
