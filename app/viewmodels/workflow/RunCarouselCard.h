/*
 * Declares the value type that carries a carousel card into Qt's property system. Of converts from
 * the layout's card, and the result is meant to be replaced whole instead of edited through its
 * properties.
 */
#pragma once

#include "viewmodels/workflow/RunCarouselLayout.h"

#include <QMetaType>
#include <QString>

namespace halvorn::app {

// One card of the run carousel as the window binds it: the layout's card in Qt's terms.
struct RunCarouselCard {
    // Q_GADGET gives properties without QObject, so there are no change signals and the type stays
    // copyable. The macro leaves the access level private, hence the `public:` after the
    // properties.
    Q_GADGET
    Q_PROPERTY(QString Id MEMBER Id CONSTANT)
    Q_PROPERTY(QString Header MEMBER Header CONSTANT)
    Q_PROPERTY(QString Title MEMBER Title CONSTANT)
    Q_PROPERTY(QString StateText MEMBER StateText CONSTANT)
    Q_PROPERTY(QString StateColour MEMBER StateColour CONSTANT)
    Q_PROPERTY(QString Detail MEMBER Detail CONSTANT)
    Q_PROPERTY(QString PictureOf MEMBER PictureOf CONSTANT)
    Q_PROPERTY(QString PictureStamp MEMBER PictureStamp CONSTANT)
    Q_PROPERTY(bool Running MEMBER Running CONSTANT)
    Q_PROPERTY(int Offset MEMBER Offset CONSTANT)
    Q_PROPERTY(double Shift MEMBER Shift CONSTANT)
    Q_PROPERTY(double Scale MEMBER Scale CONSTANT)
    Q_PROPERTY(double Opacity MEMBER Opacity CONSTANT)
    Q_PROPERTY(int Z MEMBER Z CONSTANT)

public:
    static RunCarouselCard Of(const RunCarouselLayout::Card& card);
    bool operator==(const RunCarouselCard&) const = default;

    QString Id;
    QString Header;
    QString Title;
    QString StateText;
    QString StateColour;
    QString Detail;
    QString PictureOf;
    QString PictureStamp;
    bool Running = false;
    int Offset = 0;
    double Shift = 0;
    double Scale = 1;
    double Opacity = 1;
    int Z = 100;
};

} // namespace halvorn::app

// Lets a QVariant hold the card; the macro has to stand outside the namespace.
Q_DECLARE_METATYPE(halvorn::app::RunCarouselCard)
