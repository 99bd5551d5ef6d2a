#pragma once

#include "process/GaiaCatalogStar.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {

// The Gaia DR3 stars of a cone of sky, from this user's cache or from the catalogue service, whose mirrors are
// tried in turn. Every good answer is kept, so that a field asked once works offline afterwards. An unreachable,
// failing or refused mirror is no error: the next one is asked, and after the last the answer is empty. Several
// queries may run at once; each request has its own connection.
class GaiaConeQuery {
public:
    struct Options {
        // Base addresses of the service's tab-separated endpoint, asked in this order.
        std::vector<std::string> Hosts = DefaultHosts();
        std::chrono::seconds AttemptTime{12}; // the longest one mirror is given
        std::chrono::seconds ConnectTime{5};
        // The folder the cache lives under ("Halvorn/gaia-cache" in it); none for no cache.
        std::optional<std::filesystem::path> DataFolder;
    };

    // What one query gave, and how.
    struct Answer {
        std::string Query;                           // the text after the base address
        std::optional<std::filesystem::path> CachePath;
        bool FromCache = false;
        std::vector<GaiaCatalogStar> Stars;          // brightest first; empty when nothing could be had
    };

    // The service's main site and two of its mirrors.
    static std::vector<std::string> DefaultHosts();

    explicit GaiaConeQuery(Options options);

    // The stars of the cone (radius brought into 0.15 to 6 degrees). A cache file is used when it covers the cone
    // and holds at least 12 stars; an answer of at least 8 stars is written to it (through a part file of this
    // write's own and a rename, so that queries ending together leave a whole file; a failed write is passed over). A centre or radius that is no finite number asks nothing. Throws
    // Cancelled when stop is requested, and nothing is written after it.
    Answer Fetch(double raDeg, double decDeg, double radiusDeg, std::stop_token stop) const;

private:
    std::optional<std::vector<GaiaCatalogStar>> FromCache(const std::filesystem::path& path, double raDeg,
                                                          double decDeg, double radiusDeg) const;

    Options m_options;
};

} // namespace halvorn
