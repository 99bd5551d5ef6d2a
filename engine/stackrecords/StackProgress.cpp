#include "stackrecords/StackProgress.h"

#include <fmt/format.h>

namespace halvorn {

std::string StackProgress::ToString() const {
    return fmt::format("StackProgress {{ Phase = {}, Done = {}, Total = {}, Skipped = {} }}", Phase, Done, Total,
                       Skipped);
}

} // namespace halvorn
