#include "process/GradientOptions.h"
#include "process/tools/GraXpert.h"
#include "process/tools/GraXpertLocator.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/ProgramQuery.h"
#include "process/tools/RcAstro.h"
#include "process/tools/RcAstroRun.h"
#include "process/tools/StarNetAstro.h"
#include "support/ColourField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// The outside programs themselves, where this computer has them, asked what the program asks them and given one
// tiny job through the program's own bridges: what the tests' stand-ins (support/ToolFakes.h and the fakes of
// the settings tests) assume of them is checked against the real thing. Each test skips, naming the program,
// where it is not installed.
class OutsideProgramContract : public ::testing::Test {
protected:
    OutsideProgramContract() : m_tools(ProgramSearchRoots::FromEnvironment()) {}

    // A small field of stars on a sky, the size the bridges pad pictures to at the least.
    std::vector<float> Field() const {
        halvorn::testing::ColourField field;
        field.Width = Side;
        field.Height = Side;
        return field.Plane(0.1, 1e-3, 2e-3, 1, 5);
    }

    ProgressReceiver Progress() {
        return [this](double fraction) {
            const std::lock_guard lock(m_mutex);
            m_progress.push_back(fraction);
        };
    }
    static StatusReceiver NoStatus() {
        return [](std::string_view) {};
    }

    // The picture came back whole, of the size sent, every sample finite, and changed: a program that hands its
    // input back untouched has not worked.
    static void ExpectWorked(const std::vector<SharedPlane>& planes, std::span<const float> sent) {
        ASSERT_EQ(planes.size(), 1U);
        ASSERT_NE(planes[0], nullptr);
        ASSERT_EQ(planes[0]->size(), sent.size());
        EXPECT_TRUE(std::all_of(planes[0]->begin(), planes[0]->end(), [](float v) { return std::isfinite(v); }));
        EXPECT_FALSE(std::equal(sent.begin(), sent.end(), planes[0]->begin()));
    }

    // The progress the program reported, as its protocol's events: at least one, each a fraction of 0..1.
    void ExpectProgressReported() {
        const std::lock_guard lock(m_mutex);
        EXPECT_FALSE(m_progress.empty()) << "no progress event was read from the program's output";
        EXPECT_TRUE(std::all_of(m_progress.begin(), m_progress.end(), [](double f) { return f >= 0 && f <= 1; }));
    }

    static constexpr int Side = 512;
    OutsideTools m_tools;
    std::mutex m_mutex;
    std::vector<double> m_progress;
};

TEST_F(OutsideProgramContract, GraXpertTellsItsVersionAndModelsTheBackground) {
    const auto program = GraXpert::Find(m_tools);
    if (!program) {
        GTEST_SKIP() << "GraXpert is not installed on this computer";
    }
    // The stand-ins answer "-v" with "GraXpert version: 3.0.2" (on either stream).
    const ProgramAnswer answer = ProgramQuery::Ask(*program, {"-v"}, {});
    ASSERT_EQ(answer.Outcome, ProgramAnswer::Kind::Answered);
    EXPECT_TRUE(ProgramQuery::GraXpertVersion(answer.Output + answer.Errors)) << answer.Output << answer.Errors;
    EXPECT_TRUE(GraXpert::Version(m_tools, {}));

    const std::vector<float> plane = Field();
    const std::vector<std::span<const float>> planes{plane};
    const GradientResult result = GraXpert::RemoveGradient(
        planes, Side, Side, GradientOptions{.Method = GradientMethod::SampleFree}, m_tools, NoStatus(), {});
    ExpectWorked(result.Planes, plane);
    ASSERT_EQ(result.Model.size(), 1U);
    EXPECT_EQ(result.Model[0]->size(), plane.size()) << "the background model of the picture's size";
}

// StarNet2 and DeepSNR speak one protocol: "--machine-info" answers JSON with its "version", a run reports JSON
// progress events on standard error.
class StandInContract : public OutsideProgramContract, public ::testing::WithParamInterface<StarNetAstro::Program> {
protected:
    const StarNetAstro& Program() const {
        return GetParam() == StarNetAstro::Program::StarNet ? StarNetAstro::StarNet() : StarNetAstro::DeepSnr();
    }
};

TEST_P(StandInContract, TellsItsVersionAndReportsItsProgressOnATinyJob) {
    const StarNetAstro& which = Program();
    const auto program = which.Find(m_tools);
    if (!program) {
        GTEST_SKIP() << which.Name() << " is not installed on this computer";
    }
    const ProgramAnswer answer = ProgramQuery::Ask(*program, {"--machine-info"}, {});
    ASSERT_EQ(answer.Outcome, ProgramAnswer::Kind::Answered);
    EXPECT_TRUE(ProgramQuery::MachineInfoVersion(answer.Output)) << answer.Output;
    EXPECT_TRUE(which.Version(m_tools, {}));

    const std::vector<float> plane = Field();
    const std::vector<std::span<const float>> planes{plane};
    const RcResult result = which.Run(planes, Side, Side, false, 1.0, Progress(), NoStatus(), m_tools, {}, 0);
    ExpectWorked(result.Planes, plane);
    ExpectProgressReported();
}

INSTANTIATE_TEST_SUITE_P(Programs, StandInContract,
                         ::testing::Values(StarNetAstro::Program::StarNet, StarNetAstro::Program::DeepSnr),
                         [](const auto& info) {
                             return info.param == StarNetAstro::Program::StarNet ? "StarNet2" : "DeepSNR";
                         });

// RC-Astro's program lists its tools for "--json --no-banner" and reports JSON progress events on standard output.
TEST_F(OutsideProgramContract, RcAstroListsItsToolsAndReportsItsProgressOnATinyJob) {
    if (!RcAstro::Find(m_tools)) {
        GTEST_SKIP() << "RC-Astro's command-line program is not installed on this computer";
    }
    const std::vector<RcTool> tools = RcAstro::Tools(m_tools, {});
    ASSERT_FALSE(tools.empty()) << "the tool listing the settings window shows";
    const auto offered = std::find_if(tools.begin(), tools.end(), [](const RcTool& tool) {
        return tool.Key == "bxt" || tool.Key == "nxt" || tool.Key == "sxt";
    });
    if (offered == tools.end()) {
        GTEST_SKIP() << "RC-Astro offers none of BlurXTerminator, NoiseXTerminator and StarXTerminator here";
    }
    const std::vector<float> plane = Field();
    const std::vector<std::span<const float>> planes{plane};
    const RcResult result =
        RcAstro::Run(offered->Key, planes, Side, Side, {}, false, Progress(), NoStatus(), m_tools, {}, 0);
    ExpectWorked(result.Planes, plane);
    ExpectProgressReported();
}

} // namespace
} // namespace halvorn
