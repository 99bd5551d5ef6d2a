/*
 * Gives the saved picture-frame settings' one-line text through the shared settings writer.
 */
#include "settings/SavedFrame.h"

#include "settings/SettingsJson.h"

namespace halvorn::app {

std::string SavedFrame::ToString() const {
    return SettingsJson::Text(*this);
}

} // namespace halvorn::app
