/*
 * Gives the saved tool settings' one-line text through the shared settings writer.
 */
#include "settings/SavedTools.h"

#include "settings/SettingsJson.h"

namespace halvorn::app {

std::string SavedTools::ToString() const {
    return SettingsJson::Text(*this);
}

} // namespace halvorn::app
