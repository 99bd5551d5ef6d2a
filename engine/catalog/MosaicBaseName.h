#pragma once

#include <string>
#include <string_view>

namespace halvorn {

// A target name without its mosaic panel suffix ("M31_2", "M31 Panel 3" and "NGC 2264-1-2" give "M31", "M31" and
// "NGC 2264"), so that the panels of one mosaic share the facts stored per target. A name without such a suffix
// comes back trimmed.
std::string BaseMosaicTargetName(std::string_view name);

} // namespace halvorn
