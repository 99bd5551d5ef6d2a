/*
 * Formats a region tile as debug text and builds the caption with star size and elongation, with
 * numbers in the user's locale.
 */
#include "viewmodels/RegionTile.h"

#include "measure/Elongation.h"
#include "measure/RegionProfile.h"

#include <QLocale>

#include <cmath>

namespace halvorn::app {
namespace {

QString Fixed(double value, int decimals) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

} // namespace

QString RegionTile::ToString() const {
    const QString image = Image.isNull() ? QString("none") : QString("%1x%2").arg(Image.width()).arg(Image.height());
    return "RegionTile { Image = " + image + ", Label = " + Label + " }";
}

QString RegionTile::LabelOf(const RegionProfile& region, double arcsecPerPixel) {
    if (region.Count <= 0 || std::isnan(region.MedianFwhm)) {
        return "no stars";
    }
    // A median of 2.4 pixels at 1.5 arcseconds per pixel gives "3.6″", and without a usable scale
    // "2.4 px".
    const QString size =
        arcsecPerPixel > 0 ? Fixed(region.MedianFwhm * arcsecPerPixel, 1) + "″" : Fixed(region.MedianFwhm, 1) + " px";
    return size + " · " + Fixed(Elongation::Percent(region.MedianEllip), 0) + "%";
}

} // namespace halvorn::app
