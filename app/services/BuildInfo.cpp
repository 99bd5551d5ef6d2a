/*
 * Turns values fixed at compile time, and for Platform also what Qt reports about the running
 * system, into text. Version, build date and contact come from macros that may be undefined. The
 * recorded value is then an empty view, from which Version and BuildDate make "?" and Contact an
 * empty string.
 */
#include "services/BuildInfo.h"

#include <QString>
#include <QSysInfo>
#include <QtGlobal>

#include <string_view>

namespace halvorn::app {

namespace {

// The build passes these in; a build that does not (an odd tool, a hand-made compile) still links.
#ifdef HALVORN_VERSION
constexpr std::string_view RecordedVersion = HALVORN_VERSION;
#else
constexpr std::string_view RecordedVersion;
#endif
#ifdef HALVORN_BUILD_DATE
constexpr std::string_view RecordedBuildDate = HALVORN_BUILD_DATE; // "yyyy-MM-ddTHH:mm:ssZ", universal time
#else
constexpr std::string_view RecordedBuildDate;
#endif
#ifdef HALVORN_CONTACT
constexpr std::string_view RecordedContact = HALVORN_CONTACT;
#else
constexpr std::string_view RecordedContact;
#endif

// The search alone would accept an empty text, hence the separate test.
bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::string BuildInfo::Version() {
    // A version with build metadata ("0.1.0+abc123") is shown without it.
    const auto plus = RecordedVersion.find('+');
    // A plus sign in first place is not cut at, since nothing would remain: "+abc" is shown whole.
    const auto version = plus != std::string_view::npos && plus > 0 ? RecordedVersion.substr(0, plus) : RecordedVersion;
    return version.empty() ? "?" : std::string(version);
}

std::string BuildInfo::Contact() {
    return std::string(RecordedContact);
}

std::string BuildInfo::BuildDate() {
    const auto text = RecordedBuildDate;
    // The size is tested first, which keeps the fixed positions after it in range. Only the shape
    // is checked, not whether month or hour exist.
    const bool wellFormed = text.size() == 20 && IsDigits(text.substr(0, 4)) && text[4] == '-' &&
                            IsDigits(text.substr(5, 2)) && text[7] == '-' && IsDigits(text.substr(8, 2)) &&
                            text[10] == 'T' && IsDigits(text.substr(11, 2)) && text[13] == ':' &&
                            IsDigits(text.substr(14, 2)) && text.back() == 'Z';
    if (!wellFormed) {
        return "?";
    }
    return std::string(text.substr(0, 10)) + " " + std::string(text.substr(11, 5));
}

std::string BuildInfo::Platform() {
    const auto system = QSysInfo::prettyProductName() + ", " + QSysInfo::kernelType() + " " +
                        QSysInfo::kernelVersion() + " (" + QSysInfo::currentCpuArchitecture() + ")";
    // QT_VERSION_STR and __VERSION__ are literals joined at compile time, so this names the Qt the
    // program was built against, not the one loaded at run time.
    return system.toStdString() + ", Qt " QT_VERSION_STR " (compiler " __VERSION__ ")";
}

} // namespace halvorn::app
