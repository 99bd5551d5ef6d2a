#pragma once

#include <string>

namespace halvorn::app {

// What the build recorded about the program, for crash reports.
class BuildInfo {
public:
    // The program's version, such as "0.1.0", or "?" when the build did not record one.
    static std::string Version();

    // When the program was built, universal time, "yyyy-MM-dd HH:mm", or "?" when unknown.
    static std::string BuildDate();

    // The address users may write to, as the build was told it (HALVORN_CONTACT); empty by default.
    static std::string Contact();

    // The operating system, the processor architecture and what the program was built with:
    // "Debian GNU/Linux 12 (bookworm), linux 6.1.0 (x86_64), Qt 6.4.2 (compiler 12.2.0)".
    static std::string Platform();
};

} // namespace halvorn::app
