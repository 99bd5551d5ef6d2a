/*
 * Shows up to three bitmaps as scene graph nodes and turns pointer input into pans, zooms, crop
 * edits and stamp strokes. Setters store a value, schedule a redraw and emit their signal;
 * updatePaintNode later brings the nodes in line with the members, uploading a bitmap only when it
 * is new or its node has to be made again. The view's position and scale live in m_view, and
 * changes to them mostly end in ViewMoved. A press picks one of stroke, crop drag or pan, and the
 * moves and the release that follow act on that choice.
 */
#include "window/EditCanvasItem.h"

#include "window/CanvasOverlay.h"

#include <QCursor>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QWheelEvent>

namespace halvorn::app {

namespace {

// Qt counts wheel turns in eighths of a degree, and a common notch is 15 degrees, so 120. A delta
// of 240 makes 2 steps, a touchpad's 30 makes 0.25.
constexpr double WheelNotch = 120.0;

// The image node of one bitmap, made or replaced when the bitmap changed; none without a bitmap.
QSGImageNode* Placed(QQuickWindow& window, QSGNode& root, QSGImageNode* node, const QImage& image, bool& dirty,
                     int& uploads, QQuickWindow::CreateTextureOptions options = {}) {
    if (image.isNull()) {
        if (node != nullptr) {
            root.removeChildNode(node);
            delete node;
        }
        // Nothing is left to upload: the next bitmap finds no node and is uploaded on that path
        // whatever the flag says.
        dirty = false;
        return nullptr;
    }
    if (node == nullptr) {
        // The renderer sees a node as soon as it joins the tree, so it joins with its texture in place.
        node = window.createImageNode();
        // The node now deletes its texture when it is deleted or given another one, so the code
        // below replaces textures without freeing the old.
        node->setOwnsTexture(true);
        node->setTexture(window.createTextureFromImage(image, options));
        ++uploads;
        dirty = false;
        root.appendChildNode(node);
    }
    // Swapping the texture keeps the node's place among its siblings, and so the drawing order.
    if (dirty) {
        node->setTexture(window.createTextureFromImage(image, options));
        dirty = false;
        ++uploads;
    }
    return node;
}

// The root keeps its two image nodes by role, so each is found again whatever was made or dropped.
class CanvasNode : public QSGNode {
public:
    // Null while the bitmap is not shown. The nodes are children of the root and go with it;
    // Placed returns the pointer to store after each change.
    QSGImageNode* Picture = nullptr;
    QSGImageNode* Detail = nullptr;
    QSGImageNode* Frame = nullptr;
};

} // namespace

EditCanvasItem::EditCanvasItem(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick never calls updatePaintNode.
    setFlag(ItemHasContents, true);
    // A zoomed picture's rectangle can be larger than the item, so drawing is cut at the item's
    // edges.
    setClip(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::MiddleButton | Qt::RightButton);
    setAcceptHoverEvents(true);
    setCursor(Qt::OpenHandCursor);
    auto* overlay = new CanvasOverlay(*this);
    overlay->setZ(1);
    m_overlay = overlay;
}

// The overlay is an item of its own and isn't redrawn by the canvas's update(). Setters that only
// concern the bitmaps call update() alone.
void EditCanvasItem::Repaint() {
    update();
    if (m_overlay != nullptr) {
        m_overlay->update();
    }
}

void EditCanvasItem::setFrame(const QImage& frame) {
    // The key tells image data apart without comparing pixels: copies sharing the same data are
    // equal, while a separately made image with the same pixels counts as new. setPreview and
    // setCrop use the same test.
    if (frame.cacheKey() == m_frame.cacheKey()) {
        return;
    }
    m_frame = frame;
    m_frameDirty = true;
    update();
    emit frameChanged();
}

void EditCanvasItem::setHighlightPolygon(const QVariantList& points) {
    if (points == m_highlightPolygon) {
        return;
    }
    m_highlightPolygon = points;
    Repaint();
    emit highlightChanged();
}

void EditCanvasItem::setHighlightLabel(const QString& label) {
    if (label == m_highlightLabel) {
        return;
    }
    m_highlightLabel = label;
    Repaint();
    emit highlightChanged();
}

QMarginsF EditCanvasItem::frameMargin() const {
    const CanvasMargins& m = m_view.FrameMargin();
    return {m.Left, m.Top, m.Right, m.Bottom};
}

void EditCanvasItem::setFrameMargin(const QMarginsF& margin) {
    if (margin == frameMargin()) {
        return;
    }
    m_view.SetFrameMargin({margin.left(), margin.top(), margin.right(), margin.bottom()});
    emit frameChanged();
    ViewMoved();
}

// ViewMoved also announces the crop corners, which are an empty list while cropping is off.
void EditCanvasItem::setCropping(bool cropping) {
    if (cropping == m_view.Cropping()) {
        return;
    }
    m_view.SetCropping(cropping);
    emit isCroppingChanged();
    ViewMoved();
}

// The corners derive from both the box and the angle, so this setter and setCropRotation each
// announce them as well. Returning early on an equal value lets a host write back what a drag
// reported without starting another round of signals.
void EditCanvasItem::setCropSelection(const QRectF& selection) {
    if (selection == m_cropSelection) {
        return;
    }
    m_cropSelection = selection;
    Repaint();
    emit cropSelectionChanged();
    emit cropCornersChanged();
}

void EditCanvasItem::setCropRotation(double rotation) {
    if (rotation == m_cropRotation) {
        return;
    }
    m_cropRotation = rotation;
    Repaint();
    emit cropRotationChanged();
    emit cropCornersChanged();
}

void EditCanvasItem::setStampMode(bool on) {
    if (on == m_stampMode) {
        return;
    }
    m_stampMode = on;
    // Has to follow the assignment, since IdleCursor reads m_stampMode.
    ShowIdleCursor();
    Repaint();
    emit stampChanged();
}

void EditCanvasItem::setStampRadius(double radius) {
    if (radius == m_stampRadius) {
        return;
    }
    m_stampRadius = radius;
    Repaint();
    emit stampChanged();
}

void EditCanvasItem::setStampHardness(double hardness) {
    if (hardness == m_stampHardness) {
        return;
    }
    m_stampHardness = hardness;
    Repaint();
    emit stampChanged();
}

void EditCanvasItem::setStampSource(const QVariant& source) {
    if (source == m_stampSource) {
        return;
    }
    m_stampSource = source;
    Repaint();
    emit stampChanged();
}

void EditCanvasItem::setStampOffset(const QVariant& offset) {
    if (offset == m_stampOffset) {
        return;
    }
    m_stampOffset = offset;
    Repaint();
    emit stampChanged();
}

void EditCanvasItem::setPanHeld(bool held) {
    if (held == m_panHeld) {
        return;
    }
    m_panHeld = held;
    // A pan under way keeps its own cursor; its release calls ShowIdleCursor, which reads the
    // state held by then.
    if (!m_panning && !m_stamping) {
        ShowIdleCursor();
    }
    Repaint();
    emit panHeldChanged();
}

// The signal goes out on each call, even when the shape stays the same.
void EditCanvasItem::ShowCursor(CanvasCursor cursor) {
    SetCursorOf(cursor);
    emit cursorShapeChanged();
}

void EditCanvasItem::SetCursorOf(CanvasCursor cursor) {
    switch (cursor) {
    case CanvasCursor::Hand:
        setCursor(Qt::OpenHandCursor);
        return;
    case CanvasCursor::Move:
        setCursor(Qt::SizeAllCursor);
        return;
    case CanvasCursor::Cross:
        setCursor(Qt::CrossCursor);
        return;
    case CanvasCursor::SizeWestEast:
        setCursor(Qt::SizeHorCursor);
        return;
    case CanvasCursor::SizeNorthWestSouthEast:
        setCursor(Qt::SizeFDiagCursor);
        return;
    case CanvasCursor::SizeNorthSouth:
        setCursor(Qt::SizeVerCursor);
        return;
    case CanvasCursor::SizeNorthEastSouthWest:
        setCursor(Qt::SizeBDiagCursor);
        return;
    }
}

// Holding pan wins over both modes: stamp on gives the cross, stamp on with pan held gives the
// hand.
CanvasCursor EditCanvasItem::IdleCursor() const {
    return !m_panHeld && (m_stampMode || m_pickingBackground) ? CanvasCursor::Cross : CanvasCursor::Hand;
}

void EditCanvasItem::ShowIdleCursor() {
    ShowCursor(IdleCursor());
}

void EditCanvasItem::setPickingBackground(bool picking) {
    if (picking == m_pickingBackground) {
        return;
    }
    m_pickingBackground = picking;
    // A crop drag also keeps its cursor; its release picks one from the handle under the pointer.
    if (!m_panning && !m_stamping && !m_cropDrag) {
        ShowIdleCursor();
    }
    emit pickingBackgroundChanged();
}

QVariantList EditCanvasItem::cropCorners() const {
    if (!m_view.Cropping() || m_cropSelection.width() <= 0 || m_cropSelection.height() <= 0) {
        return {};
    }
    // The box is first placed unturned on the screen, then each corner is turned on its own,
    // because a QRectF cannot hold a rotated box.
    const QRectF r = m_view.CropScreenRect(m_cropSelection);
    QVariantList corners;
    for (const QPointF corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}) {
        corners.push_back(m_view.FromCropLocal(corner, m_cropSelection, m_cropRotation));
    }
    return corners;
}

void EditCanvasItem::setPreview(const QImage& preview) {
    if (preview.cacheKey() == m_preview.cacheKey()) {
        return;
    }
    m_preview = preview;
    m_previewDirty = true;
    update();
    emit previewChanged();
}

void EditCanvasItem::setCrop(const QImage& crop) {
    if (crop.cacheKey() == m_crop.cacheKey()) {
        return;
    }
    m_crop = crop;
    m_cropDirty = true;
    update();
    emit cropChanged();
}

void EditCanvasItem::setCropRect(const QRectF& rect) {
    if (rect == m_cropRect) {
        return;
    }
    // Only the place changes, so no dirty flag is set and the texture stays. update() merely
    // schedules, so a new crop and its rectangle set together are taken up in the same frame.
    m_cropRect = rect;
    update();
    emit cropRectChanged();
}

// Width and height come as separate properties, so the view passes through a mixed size: going
// from 600x400 to 900x300, width first, it is 900x400 in between, with signals for both steps.
void EditCanvasItem::setImageWidth(int width) {
    SetImageSize(width, m_view.ImageHeight());
}

void EditCanvasItem::setImageHeight(int height) {
    SetImageSize(m_view.ImageWidth(), height);
}

void EditCanvasItem::SetImageSize(int width, int height) {
    if (width == m_view.ImageWidth() && height == m_view.ImageHeight()) {
        return;
    }
    m_view.SetImageSize(width, height);
    emit imageSizeChanged();
    ViewMoved();
}

void EditCanvasItem::setFitMode(bool fit) {
    if (fit == m_view.FitMode()) {
        return;
    }
    m_view.SetFitMode(fit);
    emit viewChanged();
}

void EditCanvasItem::applyFit() {
    m_view.ApplyFit();
    ViewMoved();
}

void EditCanvasItem::zoomActual(double zoom) {
    m_view.ZoomActual(zoom, RenderScale());
    ViewMoved();
}

// Item coordinates are device-independent. At a ratio of 2 an item unit spans two device pixels,
// so one picture pixel per device pixel means 0.5 units per picture pixel. An item in no window
// counts as ratio 1.
double EditCanvasItem::RenderScale() const {
    return window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
}

// The common end of view changes: redraws both items and announces the properties computed from
// m_view. The crop corners are in item coordinates, so they shift with the view even when the box
// itself does not.
void EditCanvasItem::ViewMoved() {
    Repaint();
    emit viewChanged();
    emit cropCornersChanged();
}

void EditCanvasItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Moving the item within its parent leaves its own coordinates alone, so only a new size
    // matters. The overlay is sized by hand here to keep covering the canvas.
    if (newGeometry.size() != oldGeometry.size()) {
        m_view.SetControlSize(newGeometry.size());
        if (m_overlay != nullptr) {
            m_overlay->setSize(newGeometry.size());
        }
        ViewMoved();
    }
}

// With a threaded renderer this runs on the render thread while the GUI thread waits, which is why
// it may read the members and clear the dirty flags without a lock. It is the place for creating
// and deleting nodes; other methods only set flags and call update().
QSGNode* EditCanvasItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* root = static_cast<CanvasNode*>(old);
    // Without an old root there are no image nodes either, so all the bitmaps count as not yet
    // uploaded.
    if (root == nullptr) {
        root = new CanvasNode;
        m_previewDirty = true;
        m_cropDirty = true;
        m_frameDirty = true;
    }
    // With no picture size the three calls below get null images, which removes their nodes.
    const bool drawn = m_view.ImageWidth() >= 1;
    root->Picture = Placed(*window(), *root, root->Picture, drawn ? m_preview : QImage(), m_previewDirty, m_uploads,
                           QQuickWindow::TextureHasMipmaps);
    const bool detail = drawn && m_cropRect.width() > 0;
    root->Detail = Placed(*window(), *root, root->Detail, detail ? m_crop : QImage(), m_cropDirty, m_uploads);
    // Cropping drops the frame's node with its texture, so leaving the crop tool uploads the frame
    // again.
    const bool framed = drawn && !m_view.Cropping();
    root->Frame = Placed(*window(), *root, root->Frame, framed ? m_frame : QImage(), m_frameDirty, m_uploads);
    if (root->Picture != nullptr) {
        // The texture keeps no copy of its bitmap, so its mipmaps are made once at the upload and used whenever
        // the picture is drawn smaller than the preview; switching them on later would need the bitmap again.
        root->Picture->setFiltering(QSGTexture::Linear);
        root->Picture->setMipmapFiltering(QSGTexture::Linear);
        root->Picture->setRect(m_view.PictureRect());
    }
    if (root->Detail != nullptr) {
        const bool nearest = m_view.Zoom() >= CanvasGeometry::NearestFromZoom;
        root->Detail->setFiltering(nearest ? QSGTexture::Nearest : QSGTexture::Linear);
        // The rectangle comes from the picture area covered, not from the bitmap's own size: a
        // cropRect of 200x100 at zoom 1.5 fills 300x150 item units.
        root->Detail->setRect(QRectF(m_view.ToControl(m_cropRect.topLeft()), m_cropRect.size() * m_view.Zoom()));
    }
    if (root->Frame != nullptr) {
        // The frame lies over the detail render, whichever came first.
        if (root->lastChild() != root->Frame) {
            // Later siblings are drawn on top. Removing only unlinks the node, so its texture
            // survives the move to the end.
            root->removeChildNode(root->Frame);
            root->appendChildNode(root->Frame);
        }
        root->Frame->setFiltering(QSGTexture::Linear);
        root->Frame->setRect(m_view.ContentRect());
    }
    return root;
}

void EditCanvasItem::mousePressEvent(QMouseEvent* event) {
    const bool left = event->button() == Qt::LeftButton;
    const bool other = event->button() == Qt::MiddleButton || event->button() == Qt::RightButton;
    // Middle and right presses count only with the stamp on, where the left button paints and they
    // can still pan. An ignored press goes on to the items beneath, and this item gets no moves or
    // release for it.
    if (!(left || (m_stampMode && other)) || m_view.ImageWidth() < 1) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF at = event->position();
    if (m_stampMode && left && !m_panHeld) {
        const bool alt = event->modifiers().testFlag(Qt::AltModifier);
        // With Alt no stroke begins, so the moves that follow send no stampMoved and the release
        // no stampEnded.
        m_stamping = !alt;
        emit stampStarted(m_view.ToImage(at), alt);
        return;
    }
    if (m_view.Cropping() && m_cropSelection.width() > 0 && m_cropSelection.height() > 0) {
        const CropHandle handle = m_view.HitTestCropHandle(at, m_cropSelection, m_cropRotation);
        if (handle != CropHandle::None) {
            // The drag keeps the box and angle as they were at the press, while the members change
            // with each move.
            m_cropDrag.emplace(handle, at, CropDrag::Box{m_cropSelection, m_cropRotation});
            ShowCursor(CanvasGeometry::CursorForHandle(handle, m_cropRotation));
            Repaint();
            return;
        }
    }
    m_panning = true;
    m_panStart = at;
    m_panStartOffset = m_view.Offset();
    setCursor(Qt::SizeAllCursor);
}

void EditCanvasItem::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    ReportPointer(at);
    if (m_stampMode) {
        m_stampCursor = at;
        Repaint();
    }
    // The order of these tests matches the release: stroke, then crop drag, then pan, with a
    // return after each.
    if (m_stamping) {
        emit stampMoved(m_view.ToImage(at));
        return;
    }
    if (m_cropDrag) {
        if (m_cropDrag->Handle() == CropHandle::Rotate) {
            const double turned = m_cropDrag->Turn(m_view, at, event->modifiers().testFlag(Qt::ShiftModifier));
            // The setter runs before the signal, so a host reading cropRotation in its handler
            // finds the new angle. Moves that leave the angle as it was report nothing.
            if (turned != m_cropRotation) {
                setCropRotation(turned);
                emit cropRotationEdited(turned);
            }
        } else {
            // Built anew for each move, so a ratio or centring changed during a drag takes effect
            // at the next one.
            const CropDrag::Options options{.ImageWidth = m_view.ImageWidth(),
                                            .ImageHeight = m_view.ImageHeight(),
                                            .AspectRatio = m_cropAspectRatio,
                                            .Centred = m_cropCentred};
            const QRectF reshaped =
                m_cropDrag->Reshape(m_view, at, options, event->modifiers().testFlag(Qt::AltModifier));
            if (reshaped != m_cropSelection) {
                setCropSelection(reshaped);
                emit cropSelectionEdited(reshaped);
            }
        }
        return;
    }
    if (!m_panning) {
        return;
    }
    // Counted from the press, not from the last move, so steps don't add up rounding. With a start
    // offset of (10, 20), a press at (100, 100) and the pointer at (130, 90), the view is asked
    // for (40, 10).
    m_view.PanTo(m_panStartOffset + (at - m_panStart));
    ViewMoved();
}

void EditCanvasItem::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (m_stamping) {
        m_stamping = false;
        emit stampEnded();
        return;
    }
    if (m_cropDrag) {
        // Cleared before the repaint, so DraggedHandle() already reports none when the overlay
        // next draws.
        m_cropDrag.reset();
        ShowCursor(CanvasGeometry::CursorForHandle(m_view.HitTestCropHandle(at, m_cropSelection, m_cropRotation),
                                                   m_cropRotation));
        Repaint();
        return;
    }
    if (!m_panning) {
        return;
    }
    m_panning = false;
    ShowIdleCursor();
    // Each pan begins as a possible click; only the distance between press and release tells them
    // apart.
    if (!CanvasGeometry::IsClick(m_panStart, at)) {
        return;
    }
    // Empty off the picture, so a click beside it sends no signal.
    if (const auto point = m_view.ImageAt(at)) {
        emit imageClicked(*point);
    }
}

void EditCanvasItem::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second press that a stroke or a crop handle takes is a press like the first.
    if (event->button() != Qt::LeftButton || m_view.ImageWidth() < 1 || (m_stampMode && !m_panHeld) ||
        (m_view.Cropping() && m_cropSelection.width() > 0 && m_cropSelection.height() > 0 &&
         m_view.HitTestCropHandle(event->position(), m_cropSelection, m_cropRotation) != CropHandle::None)) {
        // Qt delivers a quick second press only as a double-click, so without this call a second
        // stroke or handle drag would not start. Other buttons go the same way and are taken or
        // ignored by the press rules.
        mousePressEvent(event);
        return;
    }
    // No drag flag is set here, so the release that ends the double-click returns at the m_panning
    // test and sends no second imageClicked.
    m_view.ToggleZoom(event->position(), RenderScale());
    ViewMoved();
    event->accept();
}

void EditCanvasItem::hoverMoveEvent(QHoverEvent* event) {
    const QPointF at = event->position();
    ReportPointer(at);
    if (m_stampMode) {
        m_stampCursor = at;
        Repaint();
    }
    if (m_view.Cropping() && m_cropSelection.width() > 0) {
        ShowCursor(CanvasGeometry::CursorForHandle(m_view.HitTestCropHandle(at, m_cropSelection, m_cropRotation),
                                                   m_cropRotation));
    }
}

void EditCanvasItem::hoverLeaveEvent(QHoverEvent*) {
    emit pointerOverImage(QVariant());
    if (m_stampCursor) {
        // Without a position StampCursor() is empty, so the brush is not left standing where the
        // pointer went out.
        m_stampCursor.reset();
        Repaint();
    }
}

void EditCanvasItem::ReportPointer(QPointF point) {
    const auto image = m_view.ImageAt(point);
    // The optional becomes a variant for QML: a point over the picture, an invalid variant off it.
    emit pointerOverImage(image ? QVariant(*image) : QVariant());
}

void EditCanvasItem::wheelEvent(QWheelEvent* event) {
    // When the view takes no step the event is ignored, so an item behind, such as a scrolling
    // list, can use it.
    if (!m_view.Wheel(event->angleDelta().y() / WheelNotch, event->position())) {
        event->ignore();
        return;
    }
    ViewMoved();
    event->accept();
}

} // namespace halvorn::app
