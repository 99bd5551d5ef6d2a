// The catalogue query of hvtool against stand-in mirrors on 127.0.0.1: what is asked, of whom, in which order,
// for how long, what is kept, and what happens when the user interrupts a transfer.
#include "BackgroundProcess.h"
#include "CatalogueStandIn.h"

#include "support/Process.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;

// What the catalogue asks for a cone of 0.3 degrees about RA 10, Dec -5.2: written out by hand, not by the
// program's own formatting.
constexpr const char* ConeTarget = "/viz-bin/asu-tsv?-source=I/355/gaiadr3&-c=10.00000+-5.20000&-c.rd=0.3000"
                                   "&-out.max=1800&-out=RA_ICRS,DE_ICRS,Gmag,BP-RP,Teff,E(BP-RP)&Gmag=6.5..16.5"
                                   "&-sort=Gmag";
constexpr int AnsweredStars = 20;

// An answer as the service words it: comments, column names, units, the separator line, then the rows, some with
// no temperature or reddening.
std::string RecordedAnswer() {
    std::string text = "#\n#   VizieR Astronomical Server\n#INFO\tcone search\n#RESOURCE=yCat_1355\n\n"
                       "RA_ICRS\tDE_ICRS\tGmag\tBP-RP\tTeff\tE(BP-RP)\n"
                       "deg\tdeg\tmag\tmag\tK\tmag\n"
                       "-----------\t-----------\t---------\t---------\t--------\t-------\n";
    for (int i = 0; i < AnsweredStars; ++i) {
        const bool bare = i % 4 == 3;
        text += fmt::format("{:011.7f}\t{:+011.7f}\t{:9.6f}\t{:9.6f}\t{}\t{}\n", 10 + 0.01 * i, -5.2 + 0.005 * i,
                            8 + 0.2 * i, 0.4 + 0.05 * i, bare ? "" : fmt::format("{:.1f}", 5000.0 + 50 * i),
                            bare ? "" : "0.0123");
    }
    return text + "\n";
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CatalogueMirrorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_answer = m_folder.Path() / "answer.tsv";
        std::ofstream(m_answer, std::ios::binary) << RecordedAnswer();
        // The children take the cache folder from their environment; this test's own process never reads it.
        ::setenv("XDG_DATA_HOME", m_data.Path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    std::filesystem::path CacheFolder() const { return m_data.Path() / "Halvorn" / "gaia-cache"; }

    static ProcessResult Cone(const std::vector<std::string>& cone, const std::vector<std::string>& hosts,
                              const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments{"gaia-cone"};
        arguments.insert(arguments.end(), cone.begin(), cone.end());
        arguments.push_back("--gaia-hosts");
        arguments.push_back(fmt::format("{}", fmt::join(hosts, ",")));
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunProcess(HVTOOL_PATH, arguments);
    }

    TempDir m_folder;
    TempDir m_data;
    std::filesystem::path m_answer;
};

// The one check that lets a hanging mirror run out its whole default attempt of 12 seconds.
TEST_F(CatalogueMirrorsTest, MirrorsAreAskedInTurnAndAHangingOneIsLeftAfterTwelveSeconds) {
    const CatalogueStandIn mirrors(m_folder.Path(), {"error", "hang", "answer=" + m_answer.string()});
    const ProcessResult result =
        Cone({"10", "-5.2", "0.3"}, {mirrors.BaseAddress(0), mirrors.BaseAddress(1), mirrors.BaseAddress(2)});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    EXPECT_EQ(json["Count"], AnsweredStars);
    EXPECT_EQ(json["FromCache"], false);
    EXPECT_EQ(json["Stars"][0]["TeffK"], 5000.0);
    EXPECT_EQ(json["Stars"][3]["TeffK"], nullptr);
    EXPECT_EQ(json["Stars"][3]["EbpRp"], nullptr);
    for (std::size_t mirror = 0; mirror < 3; ++mirror) {
        EXPECT_EQ(mirrors.Targets(mirror), std::vector<std::string>{ConeTarget}) << "mirror " << mirror;
    }
    // The hanging mirror logs its hang-up when the query lets it go, which may come just after hvtool has ended.
    ASSERT_TRUE(mirrors.WaitFor("hang-up", std::chrono::seconds(60))) << "the hanging mirror was never let go";
    std::vector<int> order;
    double hungSeconds = 0;
    for (const Json& event : mirrors.Events()) {
        if (event["Event"] == "request") {
            order.push_back(event["Port"].get<int>());
        } else if (event["Event"] == "hang-up") {
            hungSeconds = event["Seconds"].get<double>();
        }
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    // The hanging mirror keeps the query its whole attempt and no longer than a few seconds more.
    EXPECT_GE(hungSeconds, 11.5);
    EXPECT_LT(hungSeconds, 30);

    const std::filesystem::path cache = CacheFolder() / "gaia_dr3_40_-21_r2.tsv";
    EXPECT_EQ(json["CachePath"], cache.string());
    const std::string kept = ReadFile(cache);
    ASSERT_TRUE(kept.starts_with("#veldrin-cone ")) << kept.substr(0, 80);
    // The answer is kept byte for byte behind the cone's line.
    EXPECT_EQ(kept.substr(kept.find('\n') + 1), RecordedAnswer());
}

TEST_F(CatalogueMirrorsTest, KeptConeServesOnlyTheConesInsideItWithItsFaintLimit) {
    const CatalogueStandIn mirrors(m_folder.Path(), {"answer=" + m_answer.string()});
    const std::vector<std::string> hosts{mirrors.BaseAddress(0)};
    ASSERT_EQ(Cone({"10", "-5.2", "0.3"}, hosts).ExitCode, 0);
    struct Case {
        const char* Name;
        std::vector<std::string> Cone;
        bool FromCache;
        const char* File;
    };
    const std::vector<Case> cases{
        {"the same cone", {"10", "-5.2", "0.3"}, true, "gaia_dr3_40_-21_r2.tsv"},
        {"RA a turn further", {"370", "-5.2", "0.3"}, true, "gaia_dr3_40_-21_r2.tsv"},
        {"a smaller cone in the same file", {"10.02", "-5.2", "0.26"}, true, "gaia_dr3_40_-21_r2.tsv"},
        {"a cone reaching outside", {"10.1", "-5.2", "0.3"}, false, "gaia_dr3_40_-21_r2.tsv"},
        {"a brighter faint limit", {"10", "-5.2", "0.5"}, false, "gaia_dr3_40_-21_r2.tsv"},
    };
    std::size_t asked = mirrors.Targets(0).size();
    for (const Case& c : cases) {
        // Each case starts from the first cone's file, whatever the case before it wrote.
        ASSERT_EQ(Cone({"10", "-5.2", "0.3"}, hosts).ExitCode, 0);
        asked = mirrors.Targets(0).size();
        const ProcessResult result = Cone(c.Cone, hosts);
        ASSERT_EQ(result.ExitCode, 0) << c.Name << ": " << result.Errors;
        const Json json = Json::parse(result.Output);
        EXPECT_EQ(json["FromCache"], c.FromCache) << c.Name;
        EXPECT_EQ(json["CachePath"], (CacheFolder() / c.File).string()) << c.Name;
        EXPECT_EQ(json["Count"], AnsweredStars) << c.Name;
        EXPECT_EQ(mirrors.Targets(0).size(), asked + (c.FromCache ? 0 : 1)) << c.Name;
    }
}

TEST_F(CatalogueMirrorsTest, RefusedAddressesAreNeverConnectedAndCountAsFailedMirrors) {
    const CatalogueStandIn mirrors(m_folder.Path(), {"silent", "silent", "redirect=3", "answer=" + m_answer.string()});
    const std::vector<std::string> hosts{
        fmt::format("ftp://127.0.0.1:{}/viz-bin/asu-tsv", mirrors.Port(0)),
        // 127.0.0.1 inside an IPv6 address: the system would reach it, but plain http is let through only to
        // 127.0.0.0/8 and ::1 themselves.
        fmt::format("http://[::ffff:127.0.0.1]:{}/viz-bin/asu-tsv", mirrors.Port(1)),
        "http://192.0.2.1/viz-bin/asu-tsv",
        mirrors.BaseAddress(2),
        mirrors.BaseAddress(3),
    };
    const ProcessResult result = Cone({"10", "-5.2", "0.3"}, hosts, {"--attempt-seconds", "3"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(Json::parse(result.Output)["Count"], AnsweredStars);
    for (const Json& event : mirrors.Events()) {
        EXPECT_NE(event["Port"], 0) << event.dump();
        EXPECT_NE(event["Port"], 1) << event.dump();
    }
    EXPECT_EQ(mirrors.Targets(2).size(), 1u);
    // The redirect to plain http is not followed: the last mirror is asked once, in its own turn.
    EXPECT_EQ(mirrors.Targets(3), std::vector<std::string>{ConeTarget});
}

TEST_F(CatalogueMirrorsTest, AnswerOverEightMebibytesIsAFailedMirror) {
    const std::filesystem::path big = m_folder.Path() / "big.tsv";
    {
        std::ofstream out(big, std::ios::binary);
        out << RecordedAnswer();
        const std::string row = "010.0000000\t-05.2000000\t 16.000000\t 1.000000\t5000.0\t0.0100\n";
        for (std::size_t written = 0; written <= 8u * 1024 * 1024; written += row.size()) {
            out << row;
        }
    }
    const CatalogueStandIn mirrors(m_folder.Path(), {"answer=" + big.string(), "answer=" + m_answer.string()});
    const ProcessResult result = Cone({"10", "-5.2", "0.3"}, {mirrors.BaseAddress(0), mirrors.BaseAddress(1)});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(Json::parse(result.Output)["Count"], AnsweredStars);
    EXPECT_EQ(mirrors.Targets(0).size(), 1u);
    EXPECT_EQ(mirrors.Targets(1).size(), 1u);
}

TEST_F(CatalogueMirrorsTest, InterruptDuringATransferStopsAtOnceAndKeepsNothing) {
    const CatalogueStandIn mirrors(m_folder.Path(), {"trickle=" + m_answer.string()});
    BackgroundProcess hvtool(HVTOOL_PATH, {"gaia-cone", "10", "-5.2", "0.3", "--gaia-hosts", mirrors.BaseAddress(0),
                                           "--attempt-seconds", "600"});
    ASSERT_TRUE(mirrors.WaitFor("sending", std::chrono::seconds(60))) << hvtool.Errors();
    const std::optional<int> status = mirrors.InterruptWhileStalled(hvtool);
    ASSERT_TRUE(status) << "hvtool still waits for the rest of the answer after the interrupt";
    EXPECT_EQ(*status, 130) << hvtool.Errors();
    std::vector<std::filesystem::path> left;
    if (std::filesystem::exists(CacheFolder())) {
        for (const auto& entry : std::filesystem::directory_iterator(CacheFolder())) {
            left.push_back(entry.path());
        }
    }
    EXPECT_TRUE(left.empty()) << left.front();
}

} // namespace
} // namespace halvorn
