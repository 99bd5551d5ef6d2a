// The screening panel's switch.
#include "viewmodels/MainViewModel.h"

namespace halvorn::app {

// Differs from CloseScreening in the value alone; both give SetFlag the member together with its
// change signal.
void MainViewModel::OpenScreening() {
    SetFlag(m_screeningVisible, true, &MainViewModel::IsScreeningVisibleChanged);
}

void MainViewModel::CloseScreening() {
    SetFlag(m_screeningVisible, false, &MainViewModel::IsScreeningVisibleChanged);
}

// The command ignores its argument and calls the plain method, as does the closing one.
Command* MainViewModel::OpenScreeningCommand() {
    return m_commands.Get("OpenScreening", [this](const QVariant&) { OpenScreening(); });
}
Command* MainViewModel::CloseScreeningCommand() {
    return m_commands.Get("CloseScreening", [this](const QVariant&) { CloseScreening(); });
}

} // namespace halvorn::app
