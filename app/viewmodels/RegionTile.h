#pragma once

#include <QImage>
#include <QMetaType>
#include <QString>

namespace halvorn {
struct RegionProfile;
}

namespace halvorn::app {

// One tile of the inspector's region view: the stacked star of one ninth of the field and its caption. Equal
// when they show the same picture object and the same caption.
struct RegionTile {
    Q_GADGET
    Q_PROPERTY(QImage Image MEMBER Image CONSTANT)
    Q_PROPERTY(QString Label MEMBER Label CONSTANT)

public:
    QImage Image;
    QString Label;

    bool operator==(const RegionTile& other) const {
        return Image.cacheKey() == other.Image.cacheKey() && Label == other.Label;
    }
    QString ToString() const;

    // The caption of a region: "no stars", or its star size in arcseconds (with a pixel scale above 0) or pixels,
    // then its elongation in percent.
    static QString LabelOf(const RegionProfile& region, double arcsecPerPixel);
};

} // namespace halvorn::app

Q_DECLARE_METATYPE(halvorn::app::RegionTile)
