#include "services/GuardedApplication.h"

#include "services/CrashReports.h"

#include <exception>

namespace halvorn::app {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        // Any thrown object, not only std::exception: the report says "(no exception details)" for the others.
        CrashReports::OnUiThreadError(std::current_exception());
        return false;
    }
}

} // namespace halvorn::app
