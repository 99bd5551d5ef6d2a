/*
 * Gives a recent folder's one-line text by handing it to the shared settings writer.
 */
#include "settings/RecentFolder.h"

#include "settings/SettingsJson.h"

namespace halvorn::app {

std::string RecentFolder::ToString() const {
    return SettingsJson::Text(*this);
}

} // namespace halvorn::app
