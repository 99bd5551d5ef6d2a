#pragma once

#include <QQuickPaintedItem>

namespace halvorn::app {

class EditCanvasItem;

// What the editor's canvas draws over the picture: the crop box with the picture dimmed outside it, its thirds,
// handles, turning knob and angle readout, and the stamp's brush rings and clone-source marker. Painted only when
// the canvas asks; it takes no pointer input. Hosts that show a place on the picture get an outline with a label.
class CanvasOverlay : public QQuickPaintedItem {
    Q_OBJECT

public:
    explicit CanvasOverlay(EditCanvasItem& canvas);

    void paint(QPainter* painter) override;

private:
    void PaintCrop(QPainter& painter) const;
    void PaintStamp(QPainter& painter) const;
    void PaintHighlight(QPainter& painter) const;

    EditCanvasItem& m_canvas;
};

} // namespace halvorn::app
