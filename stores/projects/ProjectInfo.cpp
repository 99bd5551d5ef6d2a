/*
 * Renders a listed project as text, nesting the record's own ToString and leaving a missing
 * preview to OptionalText.
 */
#include "stores/projects/ProjectInfo.h"

#include "stores/RecordText.h"

#include <fmt/format.h>

namespace halvorn::app {

std::string ProjectInfo::ToString() const {
    return fmt::format("ProjectInfo {{ Folder = {}, Data = {}, Preview = {}, Bytes = {} }}", Folder, Data.ToString(),
                       OptionalText(Preview), Bytes);
}

} // namespace halvorn::app
