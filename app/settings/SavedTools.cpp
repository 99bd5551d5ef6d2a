#include "stores/SavedTools.h"

#include "stores/SettingsJson.h"

namespace halvorn::app {

std::string SavedTools::ToString() const {
    return SettingsJson::Text(*this);
}

} // namespace halvorn::app
