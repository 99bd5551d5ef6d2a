/*
 * Checks which inputs a set of workflow files offers, and what each gives when it is called. A
 * test fills a Files value, builds the providers from it and asks Inputs() for a set of callables,
 * which are empty where no file backs them. Some tests only look at which callables are set, so
 * their files need not exist. Others write small FITS pictures into the fixture's temporary folder
 * and call through to the reading.
 */
#include "workflow/FileWorkflowInputs.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "pictures/FitsWriter.h"
#include "support/ColourField.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace halvorn {
namespace {

using ::testing::HasSubstr;
using testing::ColourField;

class FileWorkflowInputsTest : public ::testing::Test {
protected:
    // Writes a 120 by 90 picture with the given number of planes and returns its full path. One
    // plane serves as a mono stack, three as a color one.
    std::filesystem::path Write(const std::string& name, int planes) const {
        const ColourField field{.Width = 120, .Height = 90, .StarCount = 30};
        std::vector<std::vector<float>> data;
        for (int i = 0; i < planes; ++i) {
            // The last two arguments change with the plane, so the planes are not all made alike:
            // the third one (i = 2) gets 0.8 and 7.
            data.push_back(field.Plane(100, 1, 2, 1.0 - 0.1 * i, 5 + i));
        }
        // The spans only view the vectors in data, so data has to live until WritePlanes has
        // returned.
        const std::vector<std::span<const float>> spans(data.begin(), data.end());
        const std::filesystem::path path = folder.Path() / name;
        FitsWriter::WritePlanes(path, spans, field.Width, field.Height);
        return path;
    }

    testing::TempDir folder;
};

TEST_F(FileWorkflowInputsTest, FiltersArePutInRoleOrderAndProvidersFollowTheFiles) {
    // None of these files is written, so everything below has to follow from the names alone.
    const FileWorkflowInputs::Files files{.Stacks = {{'H', "h.fits"}, {'R', "r.fits"}},
                                          .Camera = std::nullopt,
                                          .DualBand = "ho.fits",
                                          .DualBandSii = std::nullopt,
                                          .Panels = {{'L', {"a.fits", "b.fits", "c.fits"}}, {'S', {"s.fits"}}}};
    // H is given before R, and L comes only from the panels, yet the letters come out in role
    // order. The dual-band file adds no letter of its own.
    EXPECT_EQ(files.Filters(), "LRHS");
    const FileWorkflowInputs providers(files, NumberCulture::Invariant(), nullptr, nullptr, nullptr);
    const WorkflowInputs inputs = providers.Inputs();
    EXPECT_TRUE(inputs.Stack);
    EXPECT_TRUE(inputs.ColourPicture);
    EXPECT_FALSE(inputs.CameraStack);
    EXPECT_TRUE(inputs.DualBand);
    EXPECT_FALSE(inputs.DualBandSii);
    EXPECT_TRUE(inputs.MosaicFilter);
    // L has three panels and S has one: the count is the larger number, not the sum of 4.
    EXPECT_EQ(inputs.PanelCount, 3);
    // Having panels is not having a mosaic: nothing has called MosaicFilter here.
    EXPECT_FALSE(providers.MosaicOf('L').has_value());
}

TEST_F(FileWorkflowInputsTest, OnePanelPerRoleIsNoMosaic) {
    const FileWorkflowInputs providers({.Panels = {{'R', {"r.fits"}}}}, NumberCulture::Invariant(), nullptr, nullptr,
                                       nullptr);
    // A single panel leaves nothing to join, so the callable is empty although the panel still
    // counts as 1.
    EXPECT_FALSE(providers.Inputs().MosaicFilter);
    EXPECT_EQ(providers.Inputs().PanelCount, 1);
}

TEST_F(FileWorkflowInputsTest, StacksAreReadWithTheirRoleNames) {
    const FileWorkflowInputs providers({.Stacks = {{'H', Write("ha.fits", 1)}}, .Camera = Write("osc.fits", 3)},
                                       NumberCulture::Invariant(), nullptr, nullptr, nullptr);
    const WorkflowInputs inputs = providers.Inputs();
    const auto ha = inputs.Stack('H', {}, {});
    // The label comes from the role letter H, not from the file name ha.fits.
    EXPECT_EQ(ha->Label(), "Ha stack");
    EXPECT_EQ(ha->Width(), 120);
    EXPECT_EQ(ha->PlaneCount(), 1);
    const auto camera = inputs.CameraStack({}, {});
    EXPECT_EQ(camera->Label(), "Color camera stack");
    EXPECT_EQ(camera->PlaneCount(), 3);
    // The callable is set because there is an H stack, so a role without a file is only refused at
    // the call.
    EXPECT_THAT([&] { inputs.Stack('O', {}, {}); },
                ::testing::ThrowsMessage<InvalidOperation>(::testing::StrEq("The target has no OIII stack.")));
    // HOO needs both Ha and OIII. Only H is given, so the message names the missing one.
    EXPECT_THAT([&] { inputs.ColourPicture(ColourInputOptions{.Palette = ColourPalette::Hoo}, {}, {}); },
                ::testing::ThrowsMessage<InvalidOperation>(HasSubstr("has no OIII stack for its HOO (Ha + OIII) picture")));
}

TEST_F(FileWorkflowInputsTest, DualBandStacksAreSplitIntoTheirLines) {
    const FileWorkflowInputs providers({.DualBand = Write("ho.fits", 3), .DualBandSii = Write("mono.fits", 1)},
                                       NumberCulture::Invariant(), nullptr, nullptr, nullptr);
    const WorkflowInputs inputs = providers.Inputs();
    // One three-plane file gives two pictures of one plane each, the Ha line first and OIII
    // second.
    const auto [line, oiii] = inputs.DualBand({}, {});
    EXPECT_EQ(line->Label(), "Ha");
    EXPECT_EQ(oiii->Label(), "OIII");
    EXPECT_EQ(line->PlaneCount(), 1);
    EXPECT_EQ(oiii->Width(), 120);
    // The single plane is noticed when the stack is asked for: building the providers and calling
    // Inputs() have already succeeded.
    EXPECT_THAT([&] { inputs.DualBandSii({}, {}); },
                ::testing::ThrowsMessage<InvalidOperation>(
                    ::testing::StrEq("The dual-band stack mono.fits is not a color picture.")));
}

} // namespace
} // namespace halvorn
