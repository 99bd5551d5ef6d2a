#include "sync/ClientIdentity.h"

#include <sys/utsname.h>

namespace halvorn::app {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The processor architecture in the names the service knows.
std::string Architecture(std::string machine) {
    machine = Lower(std::move(machine));
    if (machine == "x86_64" || machine == "amd64") {
        return "x64";
    }
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") {
        return "x86";
    }
    if (machine == "aarch64" || machine == "arm64") {
        return "arm64";
    }
    if (machine.starts_with("arm")) {
        return "arm";
    }
    return machine;
}

} // namespace

std::string ClientIdentity::VersionOf(std::string_view productVersion) {
    if (productVersion.empty()) {
        return "0";
    }
    const std::size_t plus = productVersion.find('+');
    if (plus != std::string_view::npos && plus >= 1) {
        return std::string(productVersion.substr(0, plus));
    }
    return std::string(productVersion);
}

std::string ClientIdentity::Version() {
    return VersionOf(HALVORN_PRODUCT_VERSION);
}

std::string ClientIdentity::UserAgent() {
    utsname names{};
    std::string system = "linux";
    std::string architecture = "unknown";
    if (uname(&names) == 0) {
        const std::string sysname = names.sysname;
        system = Lower(sysname.substr(0, sysname.find(' ')));
        architecture = Architecture(names.machine);
    }
    return std::string(ClientId) + "/" + Version() + " (" + system + "/" + architecture + ")";
}

std::vector<std::pair<std::string, std::string>> ClientIdentity::Headers() {
    return {{"Accept", "application/json"}, {"X-Client-Id", std::string(ClientId)}, {"X-Client-Version", Version()}};
}

} // namespace halvorn::app
