#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace halvorn::app {

// Frame margins around the picture, in picture pixels.
struct CanvasMargins {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

// The handle of the crop box a press takes, in the order the canvas reports them.
enum class CropHandle { None, Move, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, Rotate };

// The cursor shapes the canvas shows, named by what they mean rather than by a toolkit's enumeration.
enum class CanvasCursor { Hand, Move, Cross, SizeWestEast, SizeNorthWestSouthEast, SizeNorthSouth, SizeNorthEastSouthWest };

// The editing canvas's view transform: a control point c shows the picture point p with c = Offset + p × Zoom.
// It fits, zooms about a point and keeps the content within reach; with the crop tool on it leaves room around
// the picture for the handles and the turning knob. Pure arithmetic over the control's and the picture's sizes;
// the canvas item feeds it pointer positions and draws what it says.
class CanvasGeometry {
public:
    static constexpr double MaxZoom = 16.0;
    static constexpr double WheelStep = 1.25;
    // Room kept around the picture while cropping, and the least size a fit works with.
    static constexpr double CropPadding = 34.0;
    static constexpr double MinFitRoom = 32.0;
    // A press and release closer than this on both axes is a click, not a pan.
    static constexpr double ClickTravel = 4.0;
    // From this zoom up the detail render shows its pixels as squares.
    static constexpr double NearestFromZoom = 2.5;

    void SetControlSize(QSizeF size);
    // A new picture size: the view fits again.
    void SetImageSize(int width, int height);
    void SetFrameMargin(CanvasMargins margin);
    void SetCropping(bool cropping);

    QSizeF ControlSize() const { return m_control; }
    int ImageWidth() const { return m_imageWidth; }
    int ImageHeight() const { return m_imageHeight; }
    const CanvasMargins& FrameMargin() const { return m_margin; }
    bool Cropping() const { return m_cropping; }
    double Zoom() const { return m_zoom; }
    QPointF Offset() const { return m_offset; }
    bool FitMode() const { return m_fitMode; }
    void SetFitMode(bool fit) { m_fitMode = fit; }

    double ContentWidth() const { return m_imageWidth + m_margin.Left + m_margin.Right; }
    double ContentHeight() const { return m_imageHeight + m_margin.Top + m_margin.Bottom; }
    double Padding() const { return m_cropping ? CropPadding : 0.0; }
    double FitScale() const;

    // The whole content at the fit scale, centred; the fitted state is left as it is.
    void ApplyFit();
    // Zooms to z (held within the fit scale and 16) keeping the picture point under the anchor.
    void ZoomTo(double zoom, QPointF anchor);
    // A wheel turn of `notches` about the pointer; false when there is no picture to zoom.
    bool Wheel(double notches, QPointF pointer);
    // Zooms so one picture pixel covers one device pixel (zoom / renderScale) about the control's centre.
    void ZoomActual(double zoom, double renderScale);
    // Switches between the whole picture and one picture pixel per device pixel, about the pointer.
    void ToggleZoom(QPointF pointer, double renderScale);
    // Moves the picture so that its origin sits at `offset` (a pan), leaving the fitted state.
    void PanTo(QPointF offset);
    // Content smaller than the view sits centred; larger content goes no further than the padding inside the view.
    void Constrain();
    // The control was resized or the frame changed: fitted views fit again, others stay within reach.
    void Refit();

    QPointF ToImage(QPointF control) const;
    QPointF ToControl(QPointF image) const;
    // The picture point under a control point, none off the picture.
    std::optional<QPointF> ImageAt(QPointF control) const;
    // Where the picture is drawn, in control coordinates.
    QRectF PictureRect() const;
    // The picture and its frame margins, in control coordinates.
    QRectF ContentRect() const;
    // The part of the picture in view, in picture pixels; empty without a picture.
    QRectF VisibleImageRect() const;
    static bool IsClick(QPointF press, QPointF release);

    // The crop box (before turning) in control coordinates, and points turned into and out of its own frame.
    QRectF CropScreenRect(const QRectF& selection) const;
    QPointF ToCropLocal(QPointF point, const QRectF& selection, double rotation) const;
    QPointF FromCropLocal(QPointF point, const QRectF& selection, double rotation) const;
    CropHandle HitTestCropHandle(QPointF point, const QRectF& selection, double rotation) const;
    static CanvasCursor CursorForHandle(CropHandle handle, double rotation);
    // Degrees into (-180, 180].
    static double NormalizeAngle(double degrees);

private:
    bool HasPicture() const { return m_imageWidth > 0 && m_imageHeight > 0; }
    static double Centred(double controlLength, double contentLength, double padding, double edge);

    QSizeF m_control;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    CanvasMargins m_margin;
    bool m_cropping = false;
    double m_zoom = 1.0;
    QPointF m_offset;
    bool m_fitMode = true;
};

} // namespace halvorn::app
