/*
 * Renders one listed tool as text with its key and name.
 */
#include "process/tools/RcTool.h"

#include <fmt/format.h>

namespace halvorn {

std::string RcTool::ToString() const {
    return fmt::format("RcTool {{ Key = {}, Name = {} }}", Key, Name);
}

} // namespace halvorn
