/*
 * Makes the labelled pictures of a frame's regions, or none when too few regions have stars. Of
 * decides that and pairs each picture with the text from LabelOf. Numbers follow the user's
 * locale.
 */
#include "viewmodels/common/RegionTile.h"

#include "measure/Elongation.h"
#include "measure/RegionProfile.h"
#include "viewmodels/common/ScreenPictures.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

constexpr std::ptrdiff_t MinRegionsWithStars = 7;

QString Fixed(double value, int decimals) {
    QLocale locale;
    // Set on a local copy, so other texts keep their group separators.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

} // namespace

QString RegionTile::ToString() const {
    const QString image = Image.isNull() ? QString("none") : QString("%1x%2").arg(Image.width()).arg(Image.height());
    return "RegionTile { Image = " + image + ", Label = " + Label + " }";
}

QString RegionTile::LabelOf(const RegionProfile& region, double arcsecPerPixel) {
    // A NaN width gets this label too, so no "nan" reaches the screen.
    if (region.Count <= 0 || std::isnan(region.MedianFwhm)) {
        return "no stars";
    }
    // A width of 3.2 pixels at 1.5 arcseconds per pixel reads "4.8″"; without a positive scale it
    // stays "3.2 px".
    const QString size =
        arcsecPerPixel > 0 ? Fixed(region.MedianFwhm * arcsecPerPixel, 1) + "″" : Fixed(region.MedianFwhm, 1) + " px";
    return size + " · " + Fixed(Elongation::Percent(region.MedianEllip), 0) + "%";
}

std::vector<RegionTile> RegionTile::Of(std::span<const RegionProfile> regions, double arcsecPerPixel,
                                       const NightVision& night) {
    const auto withStars =
        std::count_if(regions.begin(), regions.end(), [](const RegionProfile& region) { return region.Count > 0; });
    if (withStars < MinRegionsWithStars) {
        return {};
    }
    std::vector<RegionTile> tiles;
    tiles.reserve(regions.size());
    for (const RegionProfile& region : regions) {
        // Regions without stars still get a tile, with a null picture, so tiles match the regions
        // by position.
        tiles.push_back(
            {region.Count > 0 ? ScreenBitmap(region.Picture, night) : QImage(), LabelOf(region, arcsecPerPixel)});
    }
    return tiles;
}

} // namespace halvorn::app
