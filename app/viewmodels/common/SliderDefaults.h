#pragma once

#include "viewmodels/common/IDefaultValues.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace halvorn::app {

// The values the main window's sliders go back to on a double click, asked of one object: the fixed ones of the
// sky overlay and the build-up's stretch here, every other name of the panels that own the slider (the viewer's
// stretch, the screening's thresholds), the first panel that names a value winning.
class SliderDefaults final : public QObject, public IDefaultValues {
    Q_OBJECT

public:
    // The panels are asked in this order and must outlive this object.
    explicit SliderDefaults(std::vector<const IDefaultValues*> panels, QObject* parent = nullptr);

    // The default of that slider, or none for a name without one.
    std::optional<double> DefaultOf(const QString& name) const override;
    // The same for QML: an invalid value for a name without a default.
    Q_INVOKABLE QVariant DefaultValueOf(const QString& name) const;

private:
    std::vector<const IDefaultValues*> m_panels;
};

} // namespace halvorn::app
