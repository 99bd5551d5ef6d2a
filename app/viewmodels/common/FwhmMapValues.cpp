/*
 * Copies a star-size map into a variant map keyed by name.
 */
#include "viewmodels/common/FwhmMapValues.h"

#include <QString>
#include <QVariantList>

namespace halvorn::app {

QVariantMap FwhmMapValues(const FwhmMap& map) {
    QVariantList values;
    for (const double value : map.Values) {
        values.push_back(value);
    }
    // Without a pixel scale the PixelScale key is still present but holds an invalid QVariant, so
    // test the value, not the key.
    return {{"Cols", map.Cols},
            {"Rows", map.Rows},
            {"Values", values},
            {"MedianFwhm", map.MedianFwhm},
            {"PixelScale", map.PixelScale ? QVariant(*map.PixelScale) : QVariant()},
            {"Text", QString::fromStdString(map.Text)},
            {"Plain", map.Plain}};
}

} // namespace halvorn::app
