/*
 * Looks up slider defaults by name through SliderDefaults, once as an optional number and once as
 * a QVariant, and compares both with one table of expected values. Some names are answered by
 * SliderDefaults itself, others by two fake panels.
 */
#include "viewmodels/common/SliderDefaults.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace halvorn::app {
namespace {

// A panel that names the defaults of its own sliders.
class FakePanel final : public IDefaultValues {
public:
    explicit FakePanel(std::map<QString, double> values) : m_values(std::move(values)) {}

    std::optional<double> DefaultOf(const QString& name) const override {
        const auto found = m_values.find(name);
        return found != m_values.end() ? std::optional(found->second) : std::nullopt;
    }

private:
    std::map<QString, double> m_values;
};

struct DefaultCase {
    const char* Name;
    std::optional<double> Expected;
};

// GoogleTest finds this overload by the argument's type and prints the case by its name in
// messages.
void PrintTo(const DefaultCase& row, std::ostream* out) {
    *out << row.Name;
}

class SliderDefaultsTest : public ::testing::TestWithParam<DefaultCase> {
protected:
    // "Shared" is in both panels with different values, so the expected 1 shows that the first
    // panel in the list is asked first.
    FakePanel m_viewer{{{"StretchBlack", -2.8}, {"Shared", 1}}};
    FakePanel m_screening{{{"MaxFwhm", 4.5}, {"Shared", 2}}};
    SliderDefaults m_defaults{{&m_viewer, &m_screening}};
};

TEST_P(SliderDefaultsTest, NamesTheFixedDefaultsAndAsksThePanelsInOrder) {
    const DefaultCase& row = GetParam();
    EXPECT_EQ(m_defaults.DefaultOf(row.Name), row.Expected);
    const QVariant value = m_defaults.DefaultValueOf(row.Name);
    // No default must be an invalid QVariant. BuildUpStretchValue has the default 0, which must
    // still be valid.
    EXPECT_EQ(value.isValid(), row.Expected.has_value());
    if (row.Expected) {
        EXPECT_EQ(value.toDouble(), *row.Expected);
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(SliderDefaults, SliderDefaultsTest,
                         ::testing::Values(DefaultCase{"SkyTextScale", 1}, DefaultCase{"SkyDensity", 1},
                                           DefaultCase{"SkyHorizon", 0.6}, DefaultCase{"SkyLabelBackground", 0.6},
                                           DefaultCase{"BuildUpStretchValue", 0}, DefaultCase{"StretchBlack", -2.8},
                                           DefaultCase{"MaxFwhm", 4.5}, DefaultCase{"Shared", 1},
                                           DefaultCase{"NoSuchSlider", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app
