#include "stores/SavedFrame.h"

#include "stores/SettingsJson.h"

namespace halvorn::app {

std::string SavedFrame::ToString() const {
    return SettingsJson::Text(*this);
}

} // namespace halvorn::app
