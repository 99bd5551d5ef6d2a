#pragma once

#include "services/CrashReports.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace halvorn::testing {

// An error that escapes a handler to the application's guard fails the running test; a test that provokes one
// listens for it itself and puts this back afterwards.
inline void FailOnEscapedErrors() {
    app::CrashReports::SetReportedHandler([](const std::filesystem::path& report) {
        ADD_FAILURE() << "an error escaped a handler; its report is " << report;
    });
}

} // namespace halvorn::testing
