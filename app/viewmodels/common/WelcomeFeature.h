#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <vector>

namespace halvorn::app {

class NightVision;

// One feature card of the welcome panel: what the feature does, four paragraphs about it, where to find it, its
// icon (vector path data) and its tint (already passed through night vision).
struct WelcomeFeature {
    Q_GADGET
    Q_PROPERTY(QString Title MEMBER Title CONSTANT)
    Q_PROPERTY(QString Brief MEMBER Brief CONSTANT)
    Q_PROPERTY(QString Icon MEMBER Icon CONSTANT)
    Q_PROPERTY(QColor Tint MEMBER Tint CONSTANT)
    Q_PROPERTY(QStringList Details MEMBER Details CONSTANT)
    Q_PROPERTY(QString Where MEMBER Where CONSTANT)

public:
    QString Title;
    QString Brief;
    QString Icon;
    QColor Tint;
    QStringList Details;
    QString Where;

    bool operator==(const WelcomeFeature&) const = default;
    QString ToString() const;

    // The eight cards, in the order the panel shows them.
    static std::vector<WelcomeFeature> All(const NightVision& night);
};

} // namespace halvorn::app

Q_DECLARE_METATYPE(halvorn::app::WelcomeFeature)
