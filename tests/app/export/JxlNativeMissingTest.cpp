/*
 * Covers JPEG XL saving in a run where libjxl cannot be found: no version is reported, and a save
 * throws ExportError.
 */
#include "export/JxlNative.h"

#include "ExportPictures.h"
#include "display/StretchedImage.h"
#include "export/ExportError.h"
#include "export/StackImageWriter.h"
#include "support/FitsFixture.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

using namespace halvorn::testing;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(JxlNativeMissing, HasNoVersion) {
    EXPECT_EQ(JxlNative::Version(), std::nullopt);
}

TEST(JxlNativeMissing, WriteJxlFailsAndWritesNothing) {
    TempDir folder;
    const auto path = folder / "stack.jxl";
    // An older file is put at the target first, so the checks after the throw show that the failed
    // save neither emptied nor replaced it.
    WriteBytes(path, "the picture saved before");
    EXPECT_THAT([&] { StackImageWriter::WriteJxl(SmoothPicture(8, 8, 3), path); },
                ThrowsMessage<ExportError>(
                    StrEq("JPEG XL needs libjxl, which was not found beside the app or on this system.")));
    EXPECT_EQ(ReadBytes(path), "the picture saved before");
    EXPECT_FALSE(std::filesystem::exists(folder / "stack.jxl.part"));
}

} // namespace
} // namespace halvorn::app
