#include "workflow/StackNight.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace halvorn {
namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::Pair;

// A stack of `planes` planes of 40 x 40 pixels from `used` frames, every pixel covered by `coverage` of them.
StackResult MadeStack(int planes, int used, std::uint8_t coverage, bool bilinear = false) {
    StackResult result;
    result.Width = 40;
    result.Height = 40;
    result.Planes =
        std::make_shared<const std::vector<FloatBuffer>>(static_cast<std::size_t>(planes), FloatBuffer(1600, 1.0f));
    result.Coverage = std::make_shared<const std::vector<std::uint8_t>>(1600, coverage);
    for (int i = 0; i < used; ++i) {
        result.Frames.push_back(StackFrameInfo{.Path = "f" + std::to_string(i), .Used = true});
    }
    result.ChannelGains = planes == 3 ? std::vector<double>{1.23456, 1, 0.5} : std::vector<double>{1};
    result.Layout =
        planes == 3 ? std::optional(BayerLayout{.RedRow = 0, .RedCol = 1, .BlueRow = 1, .BlueCol = 0}) : std::nullopt;
    result.BilinearColour = bilinear;
    return result;
}

FitsHeader ReferenceHeader() {
    FitsHeader header = MakeCaseInsensitiveHeader();
    header["OBJECT"] = " M 94 ";
    header["FILTER"] = "";
    header["XPIXSZ"] = "2.9";
    header["XBINNING"] = "1";
    header["BAYERPAT"] = "GRBG";
    return header;
}

TEST(StackNight, HeaderCardsOfAMonoStack) {
    const FitsWriter::Cards cards = StackNight::HeaderCards(MadeStack(1, 4, 4), ReferenceHeader(), 240);
    EXPECT_EQ(cards, (FitsWriter::Cards{{"IMAGETYP", "Master Light"},
                                        {"NCOMBINE", "4"},
                                        {"SOFTWARE", "Veldrin"},
                                        {"OBJECT", "M 94"},
                                        {"XPIXSZ", "2.9"},
                                        {"XBINNING", "1"},
                                        {"EXPTIME", "240"},
                                        {"XKCOVX0", "0"},
                                        {"XKCOVY0", "0"},
                                        {"XKCOVX1", "39"},
                                        {"XKCOVY1", "39"}}));
}

TEST(StackNight, HeaderCardsOfASuperPixelColourStackDoubleThePixelSize) {
    const FitsWriter::Cards cards = StackNight::HeaderCards(MadeStack(3, 4, 4), ReferenceHeader(), 0);
    EXPECT_THAT(cards, Contains(Pair("XPIXSZ", "5.8")));
    EXPECT_THAT(cards, Contains(Pair("XBINNING", "2")));
    EXPECT_THAT(cards, Contains(Pair("XKGAINR", "1.2346")));
    EXPECT_THAT(cards, Contains(Pair("XKGAINB", "0.5")));
    EXPECT_THAT(cards, Contains(Pair("XKBAYER", "GRBG")));
    EXPECT_THAT(cards, Not(Contains(Pair("BAYERPAT", ::testing::_))));
    EXPECT_THAT(cards, Not(Contains(Pair("EXPTIME", ::testing::_))));

    const FitsWriter::Cards bilinear = StackNight::HeaderCards(MadeStack(3, 4, 4, true), ReferenceHeader(), 0);
    EXPECT_THAT(bilinear, Contains(Pair("XPIXSZ", "2.9")));
}

TEST(StackNight, NoRegionCardsWithoutAWellCoveredRegion) {
    for (const auto& [used, coverage] : {std::pair{4, std::uint8_t{1}}, std::pair{1, std::uint8_t{1}}}) {
        const FitsWriter::Cards cards = StackNight::HeaderCards(MadeStack(1, used, coverage), ReferenceHeader(), 0);
        EXPECT_THAT(cards, Not(Contains(Pair("XKCOVX0", ::testing::_)))) << used << " frames";
    }
}

TEST(StackNight, AFolderGivesItsFrameFilesInNameOrder) {
    testing::TempDir folder;
    for (const char* name : {"b.fits", "a.fit", "c.txt", "truth.json"}) {
        std::ofstream(folder / name) << "x";
    }
    std::filesystem::create_directories(folder / "sub");
    std::ofstream(folder / "sub" / "d.fits") << "x";
    EXPECT_EQ(StackNight::FramesOf({folder.Path(), folder / "c.txt"}),
              (std::vector<std::string>{(folder / "a.fit").string(), (folder / "b.fits").string(),
                                        (folder / "c.txt").string()}));
    std::filesystem::remove_all(folder.Path());
    std::filesystem::create_directories(folder.Path());
    EXPECT_THAT([&] { StackNight::FramesOf({folder.Path()}); },
                ::testing::ThrowsMessage<std::invalid_argument>(::testing::StrEq("No frames to stack.")));
}

} // namespace
} // namespace halvorn
