/*
 * Runs a colour camera's workflow from a stack file to its end and checks that the colour
 * calibration asks the star database handed to the setup. The stack is written from a generated
 * star field, and the database is a fake that finds no solution and counts the requests. The
 * step's note then tells a database that was asked in vain from one that was not there.
 */
#include "viewmodels/workflow/StackFilesSetup.h"

#include "CountingWorkflow.h"
#include "pictures/FitsWriter.h"
#include "process/PictureSolver.h"
#include "support/ColourField.h"
#include "support/TempDir.h"
#include "viewmodels/workflow/WorkflowViewModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A star database that is loaded and solves nothing, counting what it is asked.
class CountingSolver final : public PictureSolver {
public:
    bool IsAvailable() const override { return true; }
    std::optional<PlateSolution> SolvePicture(const std::vector<std::span<const float>>&, int, int) const override {
        ++Solves;
        return std::nullopt;
    }
    std::vector<Star> ExtractIsolatedStars(const std::vector<std::span<const float>>&, int, int, int) const override {
        return {};
    }

    // Mutable because SolvePicture is const, and atomic so that a run on another thread can count
    // while the test reads.
    mutable std::atomic<int> Solves = 0;
};

// The colour calibration of a colour camera's workflow solves its picture with the star database the setup is
// given (the window's), not with none.
TEST(StackFilesSetup, TheColourCalibrationSolvesWithTheGivenStarDatabase) {
    testing::TempDir dir;
    const testing::ColourField field;
    std::vector<std::vector<float>> planes;
    for (const double colour : {0.8, 1.0, 1.1}) {
        planes.push_back(field.Plane(200, 1, 3, colour, 41 + static_cast<unsigned>(planes.size())));
    }
    const fs::path stack = dir.Path() / "camera.fits";
    // The spans only point into planes, which has to stay alive and unchanged until the file is
    // written.
    FitsWriter::WritePlanes(stack, std::vector<std::span<const float>>(planes.begin(), planes.end()), field.Width,
                            field.Height);
    auto solver = std::make_shared<CountingSolver>();
    testing::CountingWorkflow parts;
    WorkflowSetup setup = StackFilesSetup("M 31", {.Camera = stack}, dir.Path() / "scratch",
                                          {.Hosts = {"http://127.0.0.1:9"}, .DataFolder = std::nullopt}, solver, {});
    WorkflowViewModel model(std::move(setup), parts.Services());
    // Stops the test here if the setup made no such step, since the pointer is dereferenced
    // further down.
    ASSERT_NE(model.ViewOf("color_cal"), nullptr);
    model.RunAll();
    // The run may stop at pauses, and nobody is there to answer them, so the condition continues
    // each one it meets and holds once the model is no longer busy.
    ASSERT_TRUE(testing::CountingWorkflow::Until([&] {
        if (model.Paused()) {
            model.Continue();
        }
        return !model.Busy();
    }));
    const StepView& calibration = *model.ViewOf("color_cal");
    // A picture that could not be solved is no failure of the step; it ends without an error and
    // says so in its note.
    EXPECT_EQ(calibration.Error, std::nullopt);
    EXPECT_GE(solver->Solves.load(), 1);
    EXPECT_THAT(calibration.Note, HasSubstr("frame could not be plate-solved"));
    EXPECT_THAT(calibration.Note, Not(HasSubstr("star database not loaded")));
    model.Dispose();
}

} // namespace
} // namespace halvorn::app
