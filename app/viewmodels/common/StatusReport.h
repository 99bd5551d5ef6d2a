#pragma once

#include <QString>

#include <functional>

namespace halvorn::app {

// Where a panel says what happened: the window's one status line (an error shown as one). UI thread only.
using StatusReport = std::function<void(const QString& text, bool isError)>;

} // namespace halvorn::app
