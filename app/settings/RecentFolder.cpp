#include "stores/RecentFolder.h"

#include "stores/SettingsJson.h"

namespace halvorn::app {

std::string RecentFolder::ToString() const {
    return SettingsJson::Text(*this);
}

} // namespace halvorn::app
