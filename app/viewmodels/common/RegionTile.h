#pragma once

#include <QImage>
#include <QMetaType>
#include <QString>

#include <span>
#include <vector>

namespace halvorn {
struct RegionProfile;
}

namespace halvorn::app {

class NightVision;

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

    // The inspector's nine tiles of a frame's regions (a region without stars has no picture), or none when fewer
    // than seven regions hold stars: a field that sparse says nothing about its corners.
    static std::vector<RegionTile> Of(std::span<const RegionProfile> regions, double arcsecPerPixel,
                                      const NightVision& night);
};

} // namespace halvorn::app

Q_DECLARE_METATYPE(halvorn::app::RegionTile)
