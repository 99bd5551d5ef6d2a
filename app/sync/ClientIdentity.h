#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorn::app {

// How the program names itself to the maker's services: a client id, its version and a User-Agent.
class ClientIdentity {
public:
    static constexpr std::string_view ClientId = "halvorn";

    // The version of this build: the product version stamped at build time without build metadata.
    static std::string Version();

    // The version text of a product version: the part before a "+" that is not its first character; the whole text
    // otherwise; "0" for an empty text.
    static std::string VersionOf(std::string_view productVersion);

    // "halvorn/<version> (<system>/<architecture>)", e.g. "halvorn/1.2.0 (linux/x64)".
    static std::string UserAgent();

    // The headers every request carries: "Accept" (JSON), "X-Client-Id" and "X-Client-Version", once each.
    static std::vector<std::pair<std::string, std::string>> Headers();
};

} // namespace halvorn::app
