#pragma once

#include "services/NightVision.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace halvorn::app {

// The star field behind the about and start pages (StarFieldPicture), in the night's colours while `nightVision`
// is on. It takes no pointer input.
class StarField : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool nightVision READ NightVisionOn WRITE SetNightVisionOn NOTIFY NightVisionChanged)

public:
    explicit StarField(QQuickItem* parent = nullptr);

    bool NightVisionOn() const { return m_night; }
    void SetNightVisionOn(bool on);
    void paint(QPainter* painter) override;

signals:
    void NightVisionChanged();

private:
    bool m_night = false;
    // Made when the mode changes, not at each paint: night vision's table takes milliseconds to make.
    NightVision m_vision{false};
};

} // namespace halvorn::app
