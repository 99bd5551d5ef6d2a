#include "process/GaiaConeQuery.h"

#include "common/HttpClient.h"
#include "common/OperationErrors.h"
#include "common/PartFile.h"
#include "process/GaiaCone.h"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace halvorn {

namespace {

constexpr std::size_t MostAnswerBytes = 8 * 1024 * 1024;
constexpr std::size_t FewestCachedStars = 12;
constexpr std::size_t FewestAnsweredStars = 8;

std::optional<std::string> ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

// The answer behind its header line, through a part file and a rename so that a reader never sees half a file.
// Queries of one field may end together and write the same cache: each writes a part file of its own, so that
// none truncates or renames another's half-written one, and the last whole file renamed wins. A cache that cannot
// be written only costs the next query a request.
void WriteCache(const std::filesystem::path& path, const std::string& header, const std::string& answer) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return;
    }
    static std::atomic<unsigned> s_writes = 0;
    PartFile part(path, fmt::format("{}-{}", ::getpid(), s_writes++));
    {
        std::ofstream out(part.Part(), std::ios::binary | std::ios::trunc);
        out << header << '\n' << answer;
        out.flush();
        if (!out) {
            return;
        }
    }
    try {
        part.Commit();
    } catch (const std::filesystem::filesystem_error&) {
        // Left uncached; the part file goes with `part`.
    }
}

} // namespace

std::vector<std::string> GaiaConeQuery::DefaultHosts() {
    return {"https://vizier.cds.unistra.fr/viz-bin/asu-tsv", "https://vizier.cfa.harvard.edu/viz-bin/asu-tsv",
            "https://vizier.nao.ac.jp/viz-bin/asu-tsv"};
}

GaiaConeQuery::GaiaConeQuery(Options options) : m_options(std::move(options)) {}

std::optional<std::vector<GaiaCatalogStar>> GaiaConeQuery::FromCache(const std::filesystem::path& path,
                                                                     double raDeg, double decDeg,
                                                                     double radiusDeg) const {
    const std::optional<std::string> text = ReadText(path);
    if (!text || !GaiaCone::CacheCovers(*text, raDeg, decDeg, radiusDeg)) {
        return std::nullopt;
    }
    std::vector<GaiaCatalogStar> stars = GaiaCone::ParseVizieRTsv(*text);
    if (stars.size() < FewestCachedStars) {
        return std::nullopt;
    }
    return stars;
}

GaiaConeQuery::Answer GaiaConeQuery::Fetch(double raDeg, double decDeg, double radiusDeg,
                                          std::stop_token stop) const {
    Answer answer;
    if (!std::isfinite(raDeg) || !std::isfinite(decDeg) || !std::isfinite(radiusDeg)) {
        return answer;
    }
    const double radius = GaiaCone::ClampedRadius(radiusDeg);
    answer.Query = GaiaCone::QueryText(raDeg, decDeg, radius);
    answer.CachePath = GaiaCone::CachePath(m_options.DataFolder, raDeg, decDeg, radius);
    if (answer.CachePath) {
        if (auto cached = FromCache(*answer.CachePath, raDeg, decDeg, radius)) {
            answer.FromCache = true;
            answer.Stars = std::move(*cached);
            return answer;
        }
    }
    const HttpClient client(HttpClient::Options{.StallTime = m_options.AttemptTime,
                                                .ConnectTime = m_options.ConnectTime,
                                                .TotalTime = m_options.AttemptTime});
    for (const std::string& host : m_options.Hosts) {
        if (stop.stop_requested()) {
            throw Cancelled();
        }
        std::string body;
        try {
            client.Get(
                host + answer.Query,
                [&](std::span<const std::byte> piece) {
                    if (body.size() + piece.size() > MostAnswerBytes) {
                        throw HttpClient::Failure("The catalogue's answer is larger than 8 MiB.");
                    }
                    body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
                },
                stop);
        } catch (const HttpClient::Failure&) {
            continue; // a failed, slow or refused mirror: the next one may answer
        }
        std::vector<GaiaCatalogStar> stars = GaiaCone::ParseVizieRTsv(body);
        if (stars.size() < FewestAnsweredStars) {
            continue;
        }
        if (stop.stop_requested()) {
            throw Cancelled();
        }
        if (answer.CachePath) {
            WriteCache(*answer.CachePath, GaiaCone::CacheHeader(raDeg, decDeg, radius), body);
        }
        answer.Stars = std::move(stars);
        return answer;
    }
    return answer;
}

} // namespace halvorn
