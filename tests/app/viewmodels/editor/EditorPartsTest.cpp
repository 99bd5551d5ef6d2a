#include "EditorFixture.h"

#include <QMetaProperty>

#include <string>

namespace halvorn::app {
namespace {

class EditorParts : public EditorFixture {
protected:
    struct Part {
        const char* Name;
        QObject* Object;
        // The part holds its values itself rather than relaying the editor's.
        bool Owns = false;
    };
    static std::vector<Part> PartsOf(EditorViewModel& editor) {
        return {{"Look", editor.Look()},
                {"Inspector", editor.Inspector()},
                {"Steps", editor.Steps()},
                {"View", editor.View(), true},
                {"CanvasTools", editor.CanvasTools(), true},
                {"Saving", editor.Saving(), true}};
    }
};

// Each part's property is announced when the editor announces it: the editor's signal of the same name reaches the
// part's, so no control bound to a part misses a change the editor made.
TEST_F(EditorParts, EveryPropertyOfAPartIsAnnouncedWithTheEditorsSignal) {
    const auto editor = WithStars();
    for (const Part& part : PartsOf(*editor)) {
        if (part.Owns) {
            continue;
        }
        const QMetaObject* meta = part.Object->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.isConstant()) {
                continue;
            }
            SCOPED_TRACE(std::string(part.Name) + "." + property.name());
            ASSERT_TRUE(property.hasNotifySignal());
            const QByteArray signal = property.notifySignal().name();
            Announcements announced(*part.Object);
            ASSERT_TRUE(QMetaObject::invokeMethod(editor.get(), signal.constData()))
                << "the editor has no signal " << signal.constData();
            EXPECT_EQ(announced.Count(signal.toStdString()), 1);
        }
    }
}

// A part that holds its values announces them itself: the editor has no property and no signal of the same name, so
// that a value has one home and one announcement.
TEST_F(EditorParts, APartsOwnValuesAreNotTheEditorsToo) {
    const auto editor = WithStars();
    const QMetaObject* own = editor->metaObject();
    for (const Part& part : PartsOf(*editor)) {
        if (!part.Owns) {
            continue;
        }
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

// A part reads and writes the editor's own values: a slider moved on the Look card is the editor's look, a tab
// chosen on the inspector the editor's tab, the crop tool turned on from its bar the editor's tool.
TEST_F(EditorParts, APartWritesAndReadsTheEditorsValues) {
    const auto editor = Colour();
    ASSERT_TRUE(editor->Look()->setProperty("Brightness", 0.4));
    EXPECT_DOUBLE_EQ(editor->Brightness(), 0.4);
    EXPECT_DOUBLE_EQ(editor->Look()->property("Brightness").toDouble(), editor->Brightness());
    ASSERT_TRUE(editor->Inspector()->setProperty("InspectorTab", 2));
    EXPECT_TRUE(editor->IsFrameTab());
    EXPECT_TRUE(editor->Inspector()->property("IsFrameTab").toBool());
    ASSERT_TRUE(editor->CanvasTools()->setProperty("IsCropping", true));
    EXPECT_TRUE(editor->CanvasTools()->IsCropping());
    EXPECT_EQ(editor->CanvasTools()->property("CropSummary").toString(), editor->CanvasTools()->CropSummary());
    EXPECT_EQ(editor->Steps()->property("StepIndex").toInt(), editor->StepIndex());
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
