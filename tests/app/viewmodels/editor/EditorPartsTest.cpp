#include "EditorFixture.h"

#include <QMetaProperty>
#include <QSignalSpy>

#include <algorithm>

#include <string>

namespace halvorn::app {
namespace {

class EditorParts : public EditorFixture {
protected:
    struct Part {
        const char* Name;
        QObject* Object;
    };
    static std::vector<Part> PartsOf(EditorViewModel& editor) {
        return {{"Look", editor.Look()},           {"Inspector", editor.Inspector()},
                {"Steps", editor.Steps()},         {"View", editor.View()},
                {"CanvasTools", editor.CanvasTools()}, {"Saving", editor.Saving()}};
    }
};

// Every part holds its values and announces them itself: the editor has no property and no signal of the same
// name, so that a value has one home and one announcement.
TEST_F(EditorParts, APartsOwnValuesAreNotTheEditorsToo) {
    const auto editor = WithStars();
    const QMetaObject* own = editor->metaObject();
    for (const Part& part : PartsOf(*editor)) {
        const QMetaObject* meta = part.Object->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            SCOPED_TRACE(std::string(part.Name) + "." + property.name());
            EXPECT_EQ(own->indexOfProperty(property.name()), -1);
            if (property.isConstant()) {
                continue;
            }
            ASSERT_TRUE(property.hasNotifySignal());
            EXPECT_EQ(property.notifySignal().enclosingMetaObject(), meta);
            const QByteArray signal = property.notifySignal().methodSignature();
            EXPECT_EQ(own->indexOfSignal(signal.constData()), -1) << signal.constData();
        }
    }
}

// What a part changes reaches the editor, and what the editor does reaches the parts: a slider moved on the Look
// card is a step of the picture's look, the Frame tab hides the layer bar, the stars layer chosen shows its own
// look and labels, an undo moves the history column and puts the slider back.
TEST_F(EditorParts, APartsChangeIsTheEditorsAndTheEditorsReachesThePart) {
    const auto editor = WithStars();
    const double opening = editor->Looks()[0].Brightness;
    ASSERT_TRUE(editor->Look()->setProperty("Brightness", 0.4));
    EXPECT_DOUBLE_EQ(editor->Looks()[0].Brightness, 0.4);
    EXPECT_EQ(editor->Steps()->Rows().size(), 2U);
    EXPECT_EQ(editor->Steps()->StepIndex(), 1);
    EXPECT_TRUE(editor->Steps()->CanUndo());

    QSignalSpy layerBar(editor.get(), &EditorViewModel::ShowLayerBarChanged);
    ASSERT_TRUE(editor->Inspector()->setProperty("InspectorTab", 2));
    EXPECT_EQ(layerBar.count(), 1);
    EXPECT_FALSE(editor->ShowLayerBar());
    ASSERT_TRUE(editor->Inspector()->setProperty("InspectorTab", 0));
    EXPECT_TRUE(editor->ShowLayerBar());

    editor->SelectLayer(1);
    EXPECT_EQ(editor->Look()->BrightnessLabel(), "Star brightness");
    EXPECT_DOUBLE_EQ(editor->Look()->Brightness(), editor->Looks()[1].Brightness);
    EXPECT_DOUBLE_EQ(editor->Look()->BrightnessMax(), 0.9);
    editor->SelectLayer(0);
    EXPECT_EQ(editor->Look()->BrightnessLabel(), "Background");
    EXPECT_DOUBLE_EQ(editor->Look()->BrightnessMax(), 0.6);

    ASSERT_TRUE(editor->Undo());
    EXPECT_EQ(editor->Steps()->StepIndex(), 0);
    EXPECT_FALSE(editor->Steps()->CanUndo());
    EXPECT_EQ(editor->Steps()->RedoTip(), QStringLiteral("Redo: ") + editor->Steps()->Rows().front().Text);
    EXPECT_DOUBLE_EQ(editor->Looks()[0].Brightness, opening);
    EXPECT_DOUBLE_EQ(editor->Look()->Brightness(), std::clamp(opening, 0.02, 0.6));
    EXPECT_EQ(editor->Steps()->Rows().size(), 2U) << "the step undone stays to be redone";
}

// A part reads and writes the editor's own values: a slider moved on the Look card is the editor's look, a tab
// chosen on the inspector the editor's tab, the crop tool turned on from its bar the editor's tool.
TEST_F(EditorParts, APartWritesAndReadsTheEditorsValues) {
    const auto editor = Colour();
    ASSERT_TRUE(editor->Look()->setProperty("Brightness", 0.4));
    EXPECT_DOUBLE_EQ(editor->Look()->Brightness(), 0.4);
    EXPECT_DOUBLE_EQ(editor->Look()->property("Brightness").toDouble(), editor->Look()->Brightness());
    ASSERT_TRUE(editor->Inspector()->setProperty("InspectorTab", 2));
    EXPECT_TRUE(editor->Inspector()->IsFrameTab());
    EXPECT_TRUE(editor->Inspector()->property("IsFrameTab").toBool());
    ASSERT_TRUE(editor->CanvasTools()->setProperty("IsCropping", true));
    EXPECT_TRUE(editor->CanvasTools()->IsCropping());
    EXPECT_EQ(editor->CanvasTools()->property("CropSummary").toString(), editor->CanvasTools()->CropSummary());
    EXPECT_EQ(editor->Steps()->property("StepIndex").toInt(), editor->Steps()->StepIndex());
    EXPECT_EQ(editor->Saving()->property("SuggestedProjectName").toString(), editor->Saving()->SuggestedProjectName());
    ASSERT_TRUE(editor->View()->setProperty("Presenting", true));
    EXPECT_TRUE(editor->View()->Presenting());
    EXPECT_EQ(editor->Look()->DefaultOf(QStringLiteral("Brightness")), editor->DefaultOf(QStringLiteral("Brightness")));
    EXPECT_EQ(editor->CanvasTools()->DefaultOf(QStringLiteral("CropRotation")), 0.0);
}

// The editor keeps what the window itself binds (its title, layers, status and runner); each part stays small.
TEST_F(EditorParts, TheEditorAndEachPartStayUnderTheirSizes) {
    const auto editor = Colour();
    const QMetaObject* own = editor->metaObject();
    EXPECT_LT(own->propertyCount() - own->propertyOffset(), 50);
    for (const Part& part : PartsOf(*editor)) {
        const QMetaObject* meta = part.Object->metaObject();
        EXPECT_LT(meta->propertyCount() - meta->propertyOffset(), 60) << part.Name;
        EXPECT_EQ(part.Object->parent(), editor.get()) << part.Name;
    }
}

} // namespace
} // namespace halvorn::app
