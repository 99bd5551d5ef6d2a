/*
 * Runs BaseMosaicTargetName over a table of target names and checks that a trailing panel marker
 * is removed while names without one come back merely trimmed.
 */
#include "catalog/MosaicBaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn {
namespace {

struct BaseNameCase {
    std::string Name;
    std::string Input;
    std::string Expected;
};

class MosaicBaseName : public testing::TestWithParam<BaseNameCase> {};

TEST_P(MosaicBaseName, DropsThePanelSuffix) {
    EXPECT_EQ(BaseMosaicTargetName(GetParam().Input), GetParam().Expected);
}

// One suffix is removed per call: "Veil Pane 1_2" loses "_2" and keeps "Pane 1". A dash with one
// number is part of the name, so "Sh2-129" stays whole, while "NGC 2264-1-2" loses its pair. "_1"
// is kept because nothing would remain before the suffix. The lambda turns Name into the gtest
// case name, so it must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Names, MosaicBaseName,
                         testing::Values(BaseNameCase{"UnderscoreIndex", "M31_2", "M31"},
                                         BaseNameCase{"PanelWord", "M31 Panel 3", "M31"},
                                         BaseNameCase{"PanelWordAnyCase", "  m31 PANEL 12 ", "m31"},
                                         BaseNameCase{"ShortPanelWord", "NGC 7000 pan-2", "NGC 7000"},
                                         BaseNameCase{"RowColumnPair", "NGC 2264-1-2", "NGC 2264"},
                                         BaseNameCase{"PanelWithRowColumn", "Veil Pane 1-2", "Veil"},
                                         BaseNameCase{"UnderscoreWinsOverPanelWord", "Veil Pane 1_2", "Veil Pane 1"},
                                         BaseNameCase{"CatalogueNumberWithDash", "Sh2-129", "Sh2-129"},
                                         BaseNameCase{"UnderscoreAndDigitAlone", "_1", "_1"},
                                         BaseNameCase{"PlainNameTrimmed", "  M 42  ", "M 42"},
                                         BaseNameCase{"Empty", "", ""}),
                         [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn
