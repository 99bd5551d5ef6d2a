/*
 * Paints three chart items into an image without a window and checks that each follows its night
 * mode setting whenever it is switched. One test body serves them all: a Chart supplies how to
 * make the item, with its data already set where it needs some, and how to switch it. The day
 * picture painted first is the reference against which a later return to day is compared.
 */
#include "window/DriftPlot.h"
#include "window/NoiseCurve.h"
#include "window/StarField.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace halvorn::app {
namespace {

// What one painted item is made with, and how its night mode is switched.
struct Chart {
    // Also becomes the test's name, so only letters, digits and underscores fit here, and no two
    // charts may share it.
    std::string Name;
    std::function<std::unique_ptr<QQuickPaintedItem>()> Make;
    std::function<void(QQuickPaintedItem&, bool)> SetNight;
};

// The cast is not checked at run time, so this may only be paired with charts derived from
// BuildUpChartItem; StarField has a setter of its own.
void SetChartNight(QQuickPaintedItem& item, bool on) { static_cast<BuildUpChartItem&>(item).setNightVision(on); }

// Six falling points: measured 10, 5, 3.33 and on, with the ideal a tenth lower, and only the last
// marked final. The keys are strings, so the compiler does not notice a misspelt one.
QVariantList NoisePoints() {
    QVariantList points;
    for (int step = 1; step <= 6; ++step) {
        points.append(QVariantMap{{QStringLiteral("Measured"), 10.0 / step},
                                  {QStringLiteral("Ideal"), 9.0 / step},
                                  {QStringLiteral("Final"), step == 6}});
    }
    return points;
}

QVariantList DriftPoints() {
    QVariantList points;
    for (int step = 0; step < 6; ++step) {
        points.append(QVariantMap{{QStringLiteral("X"), step * 1.5},
                                  {QStringLiteral("Y"), -step * 0.8},
                                  {QStringLiteral("Rotation"), step * 0.01}});
    }
    return points;
}

class NightCharts : public testing::TestWithParam<Chart> {};

// Painted in night vision nothing but red shows; switched back, the day colours come again as they were first.
TEST_P(NightCharts, PaintInTheModeSetLast) {
    const std::unique_ptr<QQuickPaintedItem> item = GetParam().Make();
    // No layout gives the item a size here, so it is set by hand to match the image.
    item->setSize(QSizeF(240, 120));
    const auto painted = [&] {
        QImage image(240, 120, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        item->paint(&painter);
        painter.end();
        return image;
    };
    const auto onlyRed = [](const QImage& image) {
        bool any = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 0) {
                    continue;
                }
                any = true;
                if (pixel.green() != 0 || pixel.blue() != 0) {
                    return false;
                }
            }
        }
        // False for an image with nothing painted, so a chart that draws nothing does not pass as
        // night vision.
        return any;
    };
    const QImage day = painted();
    ASSERT_FALSE(onlyRed(day)) << "the day colours are not all red";
    for (const bool night : {true, false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        GetParam().SetNight(*item, night);
        const QImage shown = painted();
        if (night) {
            EXPECT_TRUE(onlyRed(shown));
        } else {
            // The whole image must match, so an item has to paint the same picture again from the
            // same state; random placing at each paint would fail.
            EXPECT_EQ(shown, day);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, NightCharts,
    testing::Values(
        Chart{"StarField", [] { return std::make_unique<StarField>(); },
              [](QQuickPaintedItem& item, bool on) { static_cast<StarField&>(item).SetNightVisionOn(on); }},
        Chart{"NoiseCurve",
              [] {
                  auto chart = std::make_unique<NoiseCurve>();
                  chart->setPoints(NoisePoints());
                  chart->setCurrent(3);
                  return std::unique_ptr<QQuickPaintedItem>(std::move(chart));
              },
              SetChartNight},
        Chart{"DriftPlot",
              [] {
                  auto chart = std::make_unique<DriftPlot>();
                  chart->setPoints(DriftPoints());
                  chart->setCurrent(2);
                  return std::unique_ptr<QQuickPaintedItem>(std::move(chart));
              },
              SetChartNight}),
    [](const testing::TestParamInfo<Chart>& info) { return info.param.Name; });

} // namespace
} // namespace halvorn::app
