#include "viewmodels/editor/EditorView.h"

#include "viewmodels/editor/EditorViewModel.h"

namespace halvorn::app {

EditorView::EditorView(EditorViewModel& editor) : QObject(&editor), m_editor(editor) {
    connect(&editor, &EditorViewModel::PreviewChanged, this, &EditorView::PreviewChanged);
    connect(&editor, &EditorViewModel::ShownPreviewChanged, this, &EditorView::ShownPreviewChanged);
    connect(&editor, &EditorViewModel::CropChanged, this, &EditorView::CropChanged);
    connect(&editor, &EditorViewModel::CropRectChanged, this, &EditorView::CropRectChanged);
    connect(&editor, &EditorViewModel::ShownCropChanged, this, &EditorView::ShownCropChanged);
    connect(&editor, &EditorViewModel::HistogramChanged, this, &EditorView::HistogramChanged);
    connect(&editor, &EditorViewModel::ComparingOriginalChanged, this, &EditorView::ComparingOriginalChanged);
    connect(&editor, &EditorViewModel::CanCompareChanged, this, &EditorView::CanCompareChanged);
    connect(&editor, &EditorViewModel::PixelInfoChanged, this, &EditorView::PixelInfoChanged);
    connect(&editor, &EditorViewModel::ShowPixelInfoChanged, this, &EditorView::ShowPixelInfoChanged);
    connect(&editor, &EditorViewModel::PresentingChanged, this, &EditorView::PresentingChanged);
}

QImage EditorView::Preview() const {
    return m_editor.Preview();
}

QImage EditorView::ShownPreview() const {
    return m_editor.ShownPreview();
}

QImage EditorView::Crop() const {
    return m_editor.Crop();
}

QRectF EditorView::CropRect() const {
    return m_editor.CropRect();
}

QImage EditorView::ShownCrop() const {
    return m_editor.ShownCrop();
}

QList<int> EditorView::Histogram() const {
    return m_editor.Histogram();
}

bool EditorView::ComparingOriginal() const {
    return m_editor.ComparingOriginal();
}

void EditorView::SetComparingOriginal(bool value) {
    m_editor.SetComparingOriginal(value);
}

bool EditorView::CanCompare() const {
    return m_editor.CanCompare();
}

QString EditorView::BeforeTip() const {
    return m_editor.BeforeTip();
}

QString EditorView::PixelInfo() const {
    return m_editor.PixelInfo();
}

bool EditorView::ShowPixelInfo() const {
    return m_editor.ShowPixelInfo();
}

bool EditorView::Presenting() const {
    return m_editor.Presenting();
}

void EditorView::SetPresenting(bool value) {
    m_editor.SetPresenting(value);
}

} // namespace halvorn::app
