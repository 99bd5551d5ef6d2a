/*
 * Checks the cone search of the Gaia catalogue in two layers. The first tests call the static
 * functions of GaiaCone directly: query text, cache names, cache cover and row parsing, with no
 * network. The fixture tests then run GaiaConeQuery against loopback servers and a temporary data
 * folder, so a fetch goes through the cache check, the mirrors in turn and the write of the cache
 * file. Expected requests and file contents are built with the same GaiaCone functions, which is
 * why their exact text is pinned down first.
 */
#include "process/GaiaCone.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "process/GaiaConeQuery.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stop_token>

namespace {

using namespace halvorn;
using halvorn::testing::LoopbackServer;
using halvorn::testing::TempDir;

constexpr std::string_view EndpointPath = "/viz-bin/asu-tsv";

// An answer as the service gives it: comment, column names, units, separator, then rows brightest first.
std::string Answer(int rows) {
    std::string text = "#\n# VizieR answer\nRA_ICRS\tDE_ICRS\tGmag\tBP-RP\tTeff\tE(BP-RP)\n"
                       "deg\tdeg\tmag\tmag\tK\tmag\n-----------\t-----------\t-------\t-------\t-------\t------\n";
    for (int i = 0; i < rows; ++i) {
        // Odd rows leave the last two columns empty, so both kinds of row are parsed. Row 1 reads
        // 315.001, 68.101, 8.1, 0.45 and two empty fields.
        text += fmt::format("{:.7f}\t{:.7f}\t{:.4f}\t{:.4f}\t{}\t{}\n", 315.0 + i * 0.001, 68.1 + i * 0.001,
                            8.0 + i * 0.1, 0.4 + i * 0.05, i % 2 == 0 ? "5800.0" : "", i % 2 == 0 ? "0.0100" : "");
    }
    return text;
}

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are, since the cache tests compare whole files with the
    // answer sent.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(GaiaConeTest, QueryTextCarriesTheConeAndTheFaintLimit) {
    // The plus sign separates the two coordinates and stays in front of a negative declination,
    // giving "10.50000+-5.20000". The upper magnitude 16.5 is the faint limit for a radius of
    // 0.15.
    EXPECT_EQ(GaiaCone::QueryText(10.5, -5.2, 0.15),
              "?-source=I/355/gaiadr3&-c=10.50000+-5.20000&-c.rd=0.1500&-out.max=1800"
              "&-out=RA_ICRS,DE_ICRS,Gmag,BP-RP,Teff,E(BP-RP)&Gmag=6.5..16.5&-sort=Gmag");
    struct Case {
        double RadiusDeg;
        double Faint;
    };
    // The limit drops in steps as the cone widens, and a boundary belongs to the wider step:
    // 0.4499 still gives 16.5, while 0.45 gives 15.5.
    for (const Case& c : {Case{0.15, 16.5}, Case{0.4499, 16.5}, Case{0.45, 15.5}, Case{0.5, 15.5},
                          Case{1.1999, 15.5}, Case{1.2, 14.5}, Case{3, 14.5}}) {
        EXPECT_EQ(GaiaCone::FaintLimit(c.RadiusDeg), c.Faint) << c.RadiusDeg;
    }
    EXPECT_EQ(GaiaCone::ClampedRadius(0.1), 0.15);
    EXPECT_EQ(GaiaCone::ClampedRadius(9), 6.0);
}

TEST(GaiaConeTest, CacheNamesShareQuarterDegrees) {
    const std::filesystem::path data = "/data";
    struct Case {
        double RaDeg, DecDeg, RadiusDeg;
        std::string Name;
    };
    // Each number in the name is a count of quarter degrees, so 10 becomes 40 and -5.2 (-20.8
    // quarters) becomes -21. Right ascension is wrapped first, which gives -10 and 350 the same
    // file. Halves go to the even neighbour: 0.125 is 0.5 quarters and becomes 0, 0.375 is 1.5
    // quarters and becomes 2.
    for (const Case& c : {Case{10, 20, 0.15, "gaia_dr3_40_80_r1.tsv"}, Case{10, 20, 0.5, "gaia_dr3_40_80_r2.tsv"},
                          Case{10, 20, 3, "gaia_dr3_40_80_r12.tsv"}, Case{-10, 0, 1, "gaia_dr3_1400_0_r4.tsv"},
                          Case{350, 0, 1, "gaia_dr3_1400_0_r4.tsv"}, Case{0.125, 0, 1, "gaia_dr3_0_0_r4.tsv"},
                          Case{0.375, 0, 1, "gaia_dr3_2_0_r4.tsv"}, Case{5, -5.2, 1, "gaia_dr3_20_-21_r4.tsv"}}) {
        EXPECT_EQ(GaiaCone::CachePath(data, c.RaDeg, c.DecDeg, c.RadiusDeg),
                  data / "Halvorn" / "gaia-cache" / c.Name)
            << c.RaDeg << " " << c.DecDeg << " " << c.RadiusDeg;
    }
    // Without a data folder or a finite position there is no path at all, so callers must check
    // the optional before using it.
    EXPECT_FALSE(GaiaCone::CachePath(std::nullopt, 10, 20, 1));
    EXPECT_FALSE(GaiaCone::CachePath(data, std::nan(""), 20, 1));
}

TEST(GaiaConeTest, CacheCoversOnlyConesInsideItWithTheSameFaintLimit) {
    const std::string header = GaiaCone::CacheHeader(100, 30, 1.0) + "\n";
    EXPECT_TRUE(GaiaCone::CacheCovers(header, 100, 30, 1.0));
    // A shift of 0.1 in right ascension at declination 30 is about 0.087 degrees on the sky; with
    // the radius of 0.8 that reaches 0.887, still inside 1.0. The next case reaches about 0.173 +
    // 0.9 = 1.073.
    EXPECT_TRUE(GaiaCone::CacheCovers(header, 100.1, 30, 0.8));
    EXPECT_FALSE(GaiaCone::CacheCovers(header, 100.2, 30, 0.9)); // reaches outside the cached cone
    EXPECT_FALSE(GaiaCone::CacheCovers(header, 100, 30, 0.3));   // a fainter limit than the file holds
    // An answer without the cone line in front says nothing about the area it covers, so it is not
    // accepted even for a fitting cone.
    EXPECT_FALSE(GaiaCone::CacheCovers(Answer(20), 100, 30, 1.0));
}

TEST(GaiaConeTest, ParserReadsRowsAndPassesOverTheRest) {
    const std::vector<GaiaCatalogStar> stars = GaiaCone::ParseVizieRTsv(Answer(3));
    ASSERT_EQ(stars.size(), 3u);
    EXPECT_EQ(stars[0], (GaiaCatalogStar{315.0, 68.1, 8.0, 0.4, 5800.0, 0.01}));
    EXPECT_FALSE(stars[1].TeffK);
    EXPECT_FALSE(stars[1].EbpRp);
    // A missing value prints as nothing, which leaves two spaces before the closing brace.
    EXPECT_EQ(stars[1].ToString(NumberCulture::Invariant()),
              "GaiaCatalogStar { RaDeg = 315.001, DecDeg = 68.101, GMag = 8.1, BpRp = 0.45, TeffK = , EbpRp =  }");

    // Without units and separator; the column names are passed over because the line begins with "RA".
    EXPECT_EQ(GaiaCone::ParseVizieRTsv("RA_ICRS\tDE_ICRS\tGmag\tBP-RP\n1.5\t-2.5\t9.0\t0.8\r\n"),
              (std::vector<GaiaCatalogStar>{{1.5, -2.5, 9.0, 0.8, std::nullopt, std::nullopt}}));
    // Blanks around a number, a leading plus and an exponent are accepted. Text that is no number
    // in an optional column only leaves that value empty.
    EXPECT_EQ(GaiaCone::ParseVizieRTsv(" +1.5 \t 2e0\t9\t0.8\tx\t\n"),
              (std::vector<GaiaCatalogStar>{{1.5, 2.0, 9.0, 0.8, std::nullopt, std::nullopt}}));
    // The first four columns are required and must be finite numbers, so a short row, a word or
    // "nan" drops the whole row.
    for (const char* bad : {"1\t2\t3\n", "1\t2\t3\tx\n", "1\t2\tnan\t0.5\n", "   \n", "ra\t1\t2\t3\t4\n"}) {
        EXPECT_TRUE(GaiaCone::ParseVizieRTsv(bad).empty()) << bad;
    }
}

// Three mirrors on three ports of 127.0.0.1: one answers with an error, one hangs, one with a recorded answer.
class GaiaConeQueryTest : public ::testing::Test {
protected:
    // The last handler reads m_answer on each request, not once here, so a test can change the
    // answer after construction. The hanging server stalls its delivery, and only the one second
    // limit set in Query moves the search on to the next mirror.
    GaiaConeQueryTest()
        : m_failing([](const std::string&) { return LoopbackServer::Reply{.Status = 503, .Body = "busy"}; }),
          m_hanging([](const std::string&) {
              return LoopbackServer::Reply{.Body = Answer(30), .How = LoopbackServer::Delivery::Stall, .Sent = 10};
          }),
          m_answering([this](const std::string&) { return LoopbackServer::Reply{.Body = m_answer}; }) {}

    GaiaConeQuery Query(std::vector<std::string> hosts) const {
        return GaiaConeQuery({.Hosts = std::move(hosts),
                              .AttemptTime = std::chrono::seconds(1),
                              .ConnectTime = std::chrono::seconds(1),
                              .DataFolder = m_data.Path()});
    }
    std::vector<std::string> Mirrors() const {
        const std::string path(EndpointPath);
        return {m_failing.Address(path), m_hanging.Address(path), m_answering.Address(path)};
    }
    // The request target the servers count by. The radius must already be clamped, because
    // QueryText is given it as it stands.
    static std::string Asked(double ra, double dec, double radius) {
        return std::string(EndpointPath) + GaiaCone::QueryText(ra, dec, radius);
    }

    TempDir m_data;
    // Declared before the servers because a handler reads it: members are destroyed in reverse
    // order, so the text outlives the server that uses it.
    std::string m_answer = Answer(30);
    LoopbackServer m_failing;
    LoopbackServer m_hanging;
    LoopbackServer m_answering;
};

TEST_F(GaiaConeQueryTest, TriesTheMirrorsInTurnAndKeepsTheAnswer) {
    const GaiaConeQuery query = Query(Mirrors());
    // The radius of 0.1 is raised to 0.15 before anything else uses it, so the query text, the
    // cache name and the cone line all carry 0.15.
    const GaiaConeQuery::Answer first = query.Fetch(315, 68.1, 0.1, {});
    EXPECT_FALSE(first.FromCache);
    EXPECT_EQ(first.Stars.size(), 30u);
    EXPECT_EQ(first.Query, GaiaCone::QueryText(315, 68.1, 0.15));
    const std::string asked = Asked(315, 68.1, 0.15);
    // One request each shows that a failed mirror is not asked again within the fetch and that the
    // order of the list is kept.
    EXPECT_EQ(m_failing.Requests(asked), 1);
    EXPECT_EQ(m_hanging.Requests(asked), 1);
    EXPECT_EQ(m_answering.Requests(asked), 1);
    ASSERT_TRUE(first.CachePath);
    EXPECT_EQ(first.CachePath->filename(), "gaia_dr3_1260_272_r1.tsv");
    EXPECT_EQ(ReadFile(*first.CachePath), GaiaCone::CacheHeader(315, 68.1, 0.15) + "\n" + m_answer);
    EXPECT_FALSE(std::filesystem::exists(first.CachePath->string() + ".part"));

    const GaiaConeQuery::Answer again = query.Fetch(315, 68.1, 0.1, {});
    EXPECT_TRUE(again.FromCache);
    EXPECT_EQ(again.Stars, first.Stars);
    // The count is still 1 after the second fetch, so the stars came from the file without a
    // request.
    EXPECT_EQ(m_answering.Requests(asked), 1);
}

TEST_F(GaiaConeQueryTest, CacheNeedsTwelveStarsAndItsConeLine) {
    const GaiaConeQuery query = Query({m_answering.Address(std::string(EndpointPath))});
    const std::filesystem::path path = *GaiaCone::CachePath(m_data.Path(), 200, 10, 1);
    const std::string header = GaiaCone::CacheHeader(200, 10, 1) + "\n";
    struct Case {
        std::string Cached;
        bool Used;
    };
    // Twelve stars are the least a cached file may hold. The last case has enough stars but a cone
    // of 0.3, too small for the radius of 1 asked for.
    for (const Case& c : {Case{header + Answer(12), true}, Case{header + Answer(11), false},
                          Case{Answer(20), false}, Case{GaiaCone::CacheHeader(200, 10, 0.3) + "\n" + Answer(20), false}}) {
        WriteFile(path, c.Cached);
        const GaiaConeQuery::Answer answer = query.Fetch(200, 10, 1, {});
        EXPECT_EQ(answer.FromCache, c.Used) << c.Cached.substr(0, 40);
        EXPECT_EQ(answer.Stars.size(), c.Used ? 12u : 30u);
        // A file that is used stays untouched, while a rejected one is replaced by the cone line
        // and the fresh answer.
        EXPECT_EQ(ReadFile(path), c.Used ? c.Cached : header + m_answer);
    }
}

TEST_F(GaiaConeQueryTest, ShortAnswersAndRefusedHostsGiveNothing) {
    m_answer = Answer(7);
    const GaiaConeQuery query =
        Query({"http://192.0.2.1/viz-bin/asu-tsv", "ftp://127.0.0.1/x", m_answering.Address(std::string(EndpointPath))});
    const GaiaConeQuery::Answer answer = query.Fetch(10, 20, 0.5, {});
    // Seven stars are too few to count as an answer, so the result is empty and nothing is cached,
    // although the path is still reported.
    EXPECT_TRUE(answer.Stars.empty());
    EXPECT_EQ(m_answering.Requests(Asked(10, 20, 0.5)), 1);
    EXPECT_FALSE(std::filesystem::exists(*answer.CachePath));
    EXPECT_TRUE(Query(Mirrors()).Fetch(std::nan(""), 20, 0.5, {}).Stars.empty());
    // A position that is not a number ends the fetch before the first mirror is asked.
    EXPECT_EQ(m_failing.Requests(Asked(std::nan(""), 20, 0.5)), 0);
}

// Another query of the field is still writing its copy of the answer when this one keeps its own: neither
// touches the other's file, and the cache holds this answer whole.
TEST_F(GaiaConeQueryTest, AnotherWriterHalfwayThroughLeavesTheKeptAnswerWhole) {
    const GaiaConeQuery query = Query({m_answering.Address(std::string(EndpointPath))});
    const std::filesystem::path path = *GaiaCone::CachePath(m_data.Path(), 80, -12, 0.5);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream other(path.string() + ".part", std::ios::binary);
    // Flushed so that the bytes are on disk while the fetch runs. Had the fetch shared this name,
    // the 200 x and 200 y would not both be found at the end.
    other << std::string(200, 'x') << std::flush;
    ASSERT_EQ(query.Fetch(80, -12, 0.5, {}).Stars.size(), 30u);
    other << std::string(200, 'y') << std::flush;
    other.close();
    EXPECT_EQ(ReadFile(path), GaiaCone::CacheHeader(80, -12, 0.5) + "\n" + m_answer);
    EXPECT_EQ(ReadFile(path.string() + ".part"), std::string(200, 'x') + std::string(200, 'y'));
}

TEST_F(GaiaConeQueryTest, StopEndsTheQueryWithoutWritingTheCache) {
    std::stop_source stop;
    // Stop is requested before the fetch starts, so the result does not depend on timing. It comes
    // out as an exception, not as an empty answer.
    stop.request_stop();
    const GaiaConeQuery query = Query(Mirrors());
    EXPECT_THROW(query.Fetch(315, 68.1, 0.5, stop.get_token()), Cancelled);
    EXPECT_FALSE(std::filesystem::exists(*GaiaCone::CachePath(m_data.Path(), 315, 68.1, 0.5)));
}

} // namespace
