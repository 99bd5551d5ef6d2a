/*
 * Drives the main window with key presses, clicks and calls to its view models, then checks both
 * the state of those models and what is shown, read from QML items found by object name or from
 * the pixels of a grabbed picture. The tests share WindowFixture, which opens and closes the
 * window, and the folder of frames in WindowFrames; many begin with ScanFrames so that there are
 * rows to work on. Scans, previews and stored settings are finished after the call that starts
 * them, so a test waits for the state it needs before it looks.
 */
#include "WindowFixture.h"
#include "window/PictureItem.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/details/DetailsPanel.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace halvorn::app::testing {
namespace {

// How far (the largest channel difference) a drawn pixel may be from a colour and still count as that colour.
constexpr int ColourSlack = 24;

// Each channel is compared by itself. For the green (63, 185, 80) a pixel (80, 170, 100) counts,
// being 17, 15 and 20 away, while (90, 185, 80) does not, as its red is 27 away.
bool Near(QRgb pixel, const QColor& colour) {
    return std::abs(qRed(pixel) - colour.red()) <= ColourSlack &&
           std::abs(qGreen(pixel) - colour.green()) <= ColourSlack &&
           std::abs(qBlue(pixel) - colour.blue()) <= ColourSlack;
}

int CountNear(const QImage& picture, const QColor& colour) {
    // RGB32 stores each pixel as one 32-bit QRgb, which is what lets the scan line below be read
    // as an array of width() pixels. Without the conversion a picture in another format would be
    // misread.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        count += static_cast<int>(std::count_if(line, line + rgb.width(), [&](QRgb p) { return Near(p, colour); }));
    }
    return count;
}

// The number of different grey levels in a picture: 1 for a flat one.
int Levels(const QImage& picture) {
    // In this format a pixel is one byte from 0 to 255, so its value can index the 256 flags
    // directly.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<bool> seen(256);
    for (int y = 0; y < grey.height(); ++y) {
        // The loop stops at width() and not at the end of the scan line, because lines may be
        // padded to a multiple of four bytes and the padding is no part of the picture.
        for (int x = 0; x < grey.width(); ++x) {
            seen[grey.constScanLine(y)[x]] = true;
        }
    }
    // A picture without pixels gives 0.
    return static_cast<int>(std::count(seen.begin(), seen.end(), true));
}

// A property the item does not have reads as an invalid variant and so gives an empty string, the
// same as an empty text.
QString Text(const QQuickItem* item) {
    return QQmlProperty::read(item, QStringLiteral("text")).toString();
}

// The items of that name inside an item.
QList<QQuickItem*> Inside(QQuickItem* item, const QString& name) {
    // Walks the visual tree depth first, so a match comes before the matches below it. The item
    // passed in is not tested itself.
    QList<QQuickItem*> found;
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name) {
            found << child;
        }
        // The search goes on below a match as well, so items of the same name nested in one
        // another are all found.
        found << Inside(child, name);
    }
    return found;
}

// The delegate holds its row in the property "item" as a plain QObject. A delegate without that
// property, or with an object of another type in it, gives null.
FrameRow* RowOf(const QQuickItem* delegate) {
    return qobject_cast<FrameRow*>(QQmlProperty::read(delegate, QStringLiteral("item")).value<QObject*>());
}

using MainWindowTest = WindowFixture;

TEST_F(MainWindowTest, StartsEmptyWithItsTitlePlaceholderAndZeroCounts) {
    EXPECT_EQ(Window().title(), QStringLiteral("Veldrin"));
    QQuickItem* box = Item(QStringLiteral("FolderBox"));
    ASSERT_NE(box, nullptr);
    // The title, the placeholder and the counts are compared with literal texts, so a change of
    // wording has to be made here too. The first status is taken from the panel's own constant and
    // follows it.
    EXPECT_EQ(QQmlProperty::read(box, QStringLiteral("placeholderText")).toString(),
              QStringLiteral("Folder of FITS or XISF frames - or several, separated by ;"));
    EXPECT_EQ(Text(box), QString());
    EXPECT_EQ(Text(Item(QStringLiteral("StatusText"))), QString::fromLatin1(StatusBarPanel::FirstStatus));
    EXPECT_EQ(Text(Item(QStringLiteral("StatusCounts"))), QStringLiteral("0 frames · 0 good · 0 rejected"));
    EXPECT_TRUE(Items(QStringLiteral("FramesGridRow")).isEmpty());
    EXPECT_FALSE(Item(QStringLiteral("ProgressStrip"))->isVisible());
    EXPECT_FALSE(Item(QStringLiteral("ClearButton"))->isEnabled()) << "nothing to clear";
}

TEST_F(MainWindowTest, EnterInTheFolderBoxScansAndEveryMarkIsDrawnInItsVerdictsColour) {
    ScanFrames();
    // A lower bound, since frames other than the trailed ones may be rejected as well.
    EXPECT_GE(ViewModel().Frames()->BadCount(), WindowFrames::Trailed);
    EXPECT_GT(ViewModel().Frames()->GoodCount(), 0);
    EXPECT_EQ(Text(Item(QStringLiteral("StatusCounts"))), QStringLiteral("%1 frames · %2 good · %3 rejected")
                                                              .arg(ViewModel().Frames()->FrameCount())
                                                              .arg(ViewModel().Frames()->GoodCount())
                                                              .arg(ViewModel().Frames()->BadCount()));
    // One picture serves all the rows: each mark is cut out of it by its present place, so nothing
    // may scroll or change between this grab and the loop.
    const QImage grab = Grab();
    // These are the row items in the window, not the view model's rows. The unreadable frame is
    // counted below only if its row has an item.
    const auto rows = Items(QStringLiteral("FramesGridRow"));
    ASSERT_FALSE(rows.isEmpty());
    int unreadable = 0;
    for (QQuickItem* row : rows) {
        const FrameRow* frame = RowOf(row);
        ASSERT_NE(frame, nullptr);
        const QList<QQuickItem*> marks = Inside(row, QStringLiteral("VerdictMark"));
        ASSERT_EQ(marks.size(), 1);
        const QString mark = frame->VerdictMark();
        // Green stands for ●, amber for ?, and every other mark is expected in red, so the ! of an
        // unreadable frame shares its colour with the rejected ones.
        const QColor expected = mark == QStringLiteral("●")   ? QColor(0x3F, 0xB9, 0x50)
                                : mark == QStringLiteral("?") ? QColor(0xE3, 0xB3, 0x41)
                                                              : QColor(0xF8, 0x51, 0x49);
        // One matching pixel is enough, because the smoothed edges of a small glyph blend with the
        // background and fall outside the slack. Only the mark's own area is searched, so the same
        // colour elsewhere in the row cannot pass for it.
        EXPECT_GT(CountNear(Part(grab, *marks.first()), expected), 0)
            << frame->Name().toStdString() << " " << mark.toStdString();
        unreadable += mark == QStringLiteral("!") ? 1 : 0;
    }
    EXPECT_EQ(unreadable, 1) << "the frame cut short is a row of its own";
}

TEST_F(MainWindowTest, AClickedRowIsShownAndProfileStarsAddTheirRings) {
    ScanFrames();
    // Beside the rail, the list and the inspector the viewer is narrow enough for the display panel at its
    // default place to cover the picture and the Stars button.
    ViewModel().Preview()->SetDisplayPanelOpen(false);
    const auto rows = Items(QStringLiteral("FramesGridRow"));
    ASSERT_GT(rows.size(), 2);
    // A ● row is picked because its frame could be read. An unreadable one has no picture, and the
    // wait below would run out.
    QQuickItem* readable = *std::find_if(
        rows.begin(), rows.end(), [](QQuickItem* row) { return RowOf(row)->VerdictMark() == QStringLiteral("●"); });
    Click(readable);
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), RowOf(readable));
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
    QQuickItem* hero = Item(QStringLiteral("HeroImage"));
    const QImage plain = Part(Grab(), *hero);
    EXPECT_GT(Levels(plain), 20) << "a stretched frame, not a flat picture";
    const QColor ring(0x5A, 0xAA, 0xD2);
    // The frame itself may hold pixels close to the ring colour, so they are counted first and the
    // rings have to add more than 20 to that number.
    const int ringPixelsBefore = CountNear(plain, ring);

    Click(Item(QStringLiteral("StarMarksButton")));
    ASSERT_TRUE(WaitFor([this] { return Items(QStringLiteral("ProfileStarsCheck")).size() == 1; }));
    // The old picture stays non-null until the new one replaces it, so waiting for a picture alone
    // would end too early. The cache key changes with the image and tells the two apart.
    const qint64 plainPicture = ViewModel().Preview()->HeroDisplay().cacheKey();
    Click(Item(QStringLiteral("ProfileStarsCheck")));
    EXPECT_TRUE(ViewModel().Preview()->ShowProfileStars());
    ASSERT_TRUE(WaitFor(
        [&] { return !ViewModel().Preview()->HeroDisplay().isNull() && ViewModel().Preview()->HeroDisplay().cacheKey() != plainPicture; }));
    // The key comes before the grab because the open flyout could cover part of the picture and
    // hide rings.
    Key(Qt::Key_Escape); // closes the menu
    const QImage marked = Part(Grab(), *hero);
    EXPECT_GT(CountNear(marked, ring), ringPixelsBefore + 20);
}

TEST_F(MainWindowTest, TheStarMarksFlyoutIsDrawnAtTheInterfaceScaleLikeTheWindow) {
    ScanFrames();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().Items().front());
    ViewModel().Layout()->SetUiScale(1.5);
    // At this size the viewer is narrow enough for the display panel at its default place to cover the button;
    // the window grown to its minimum holds the viewer's tool row with the inspector folded.
    ViewModel().Preview()->SetDisplayPanelOpen(false);
    ViewModel().Inspector()->SetIsInspectorVisible(false);
    QQuickItem* button = Item(QStringLiteral("StarMarksButton"));
    ASSERT_TRUE(WaitFor([button] { return button->isVisible(); }));
    // height() is the item's size before scaling, while the scene rectangle includes the scale of
    // the items around it: a button 30 high has to measure 45 in the scene at 1.5.
    EXPECT_DOUBLE_EQ(button->mapRectToScene(button->boundingRect()).height(), 1.5 * button->height());
    Click(button);
    ASSERT_TRUE(WaitFor([this] { return Items(QStringLiteral("ProfileStarsCheck")).size() == 1; }));
    QQuickItem* check = Item(QStringLiteral("ProfileStarsCheck"));
    // Measured in the same way as the button. A flyout placed outside the scaled content without a
    // scale of its own would come out at 1.0 times its height and fail here.
    EXPECT_DOUBLE_EQ(check->mapRectToScene(check->boundingRect()).height(), 1.5 * check->height());
    // Scene coordinates grow downwards, so the smaller y is the higher one.
    EXPECT_LT(check->mapToScene(QPointF(0, 0)).y(), button->mapToScene(QPointF(0, 0)).y()) << "it opens above";
    Key(Qt::Key_Escape);
}

TEST_F(MainWindowTest, AnUnreadableFrameShowsNoPictureAndItsErrorOnce) {
    ScanFrames();
    FrameRow* unreadable = nullptr;
    for (FrameRow* row : ViewModel().Frames()->AllRows()) {
        unreadable = row->VerdictMark() == QStringLiteral("!") ? row : unreadable;
    }
    ASSERT_NE(unreadable, nullptr);
    EXPECT_TRUE(unreadable->VerdictTip().startsWith(QStringLiteral("Could not be read: ")));
    ViewModel().Frames()->SetSelectedRow(unreadable);
    // Checked straight after the selection without a wait: the unreadable row must not leave an
    // earlier picture standing.
    EXPECT_TRUE(ViewModel().Preview()->HeroDisplay().isNull());
    // An unreadable row carries its error in Result().Error, so the optional can be dereferenced
    // here. The brief reasons have to be that text unchanged.
    EXPECT_EQ(ViewModel().Frames()->SelectedReasonsBrief(), QString::fromStdString(*unreadable->Result().Error));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Item(QStringLiteral("ReasonsLine"))->isVisible());
    EXPECT_FALSE(Item(QStringLiteral("PreviewCaption"))->isVisible()) << "the error shows once, in the reasons line";
}

TEST_F(MainWindowTest, ABrowsedFolderIsScannedAndAnythingButALocalFolderIsIgnored) {
    // A URL that is not a local file must start no scan and also leave the folder path as it was,
    // here empty.
    Controller().ScanBrowsedFolder(QUrl(QStringLiteral("https://example.com/frames")));
    EXPECT_FALSE(ViewModel().Scan()->IsRunning());
    EXPECT_EQ(ViewModel().Scan()->FolderPath(), QString());
    const QString folder = QString::fromStdString(WindowFrames::Folder().string());
    Controller().ScanBrowsedFolder(QUrl::fromLocalFile(folder));
    // The path is there as soon as the scan has been started, before it ends, and the folder box
    // takes it over from the view model without any typing.
    EXPECT_EQ(ViewModel().Scan()->FolderPath(), folder);
    EXPECT_EQ(Text(Item(QStringLiteral("FolderBox"))), folder);
    WaitForScanEnd();
    EXPECT_EQ(ViewModel().Frames()->FrameCount(), WindowFrames::Count);
}

TEST_F(MainWindowTest, TheFiltersShowTheirRowsAndTheArrowsStepTheSelection) {
    ScanFrames();
    Click(Item(QStringLiteral("FilterRejected")));
    ASSERT_TRUE(ViewModel().Frames()->FilterRejected());
    // The grid's model is compared with the view model's own counts, so the test holds whatever
    // number of frames the measurement rejects.
    EXPECT_EQ(ViewModel().Frames()->RowsModel()->Count(), ViewModel().Frames()->BadCount());
    Click(Item(QStringLiteral("FilterGood")));
    EXPECT_EQ(ViewModel().Frames()->RowsModel()->Count(), ViewModel().Frames()->GoodCount());
    Click(Item(QStringLiteral("FilterAll")));
    EXPECT_EQ(ViewModel().Frames()->RowsModel()->Count(), WindowFrames::Count);

    // The filter is back on all frames, so the shown rows are the whole list. From row 0 two steps
    // down reach row 2 and one step up returns to row 1.
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), ViewModel().Frames()->ShownRows().At(2));
    Key(Qt::Key_Up);
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), ViewModel().Frames()->ShownRows().At(1));
}

TEST_F(MainWindowTest, WhileTheConfirmCardIsOpenOnlyEscapeActsAndItCancelsTheCard) {
    ScanFrames();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    bool confirmed = false;
    // The callback would set the flag on a confirmed card. It holds a reference to the local,
    // which lives until the test ends.
    ViewModel().Prompts()->RequestConfirm(QStringLiteral("Forget"), QStringLiteral("Sure?"), [&confirmed] { confirmed = true; });
    ASSERT_TRUE(ViewModel().Prompts()->IsConfirmVisible());
    Key(Qt::Key_W);
    Key(Qt::Key_Right);
    // The two checks belong together. Had the Right key moved the selection, this line would be
    // looking at another row than the one W could have marked, and the next line would report it.
    EXPECT_FALSE(ViewModel().Frames()->SelectedRow()->IsManual()) << "no verdict behind the card";
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), ViewModel().Frames()->ShownRows().At(0));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(ViewModel().Prompts()->IsConfirmVisible());
    EXPECT_FALSE(confirmed);
}

TEST_F(MainWindowTest, TheZoomBoxZoomsThePictureWithoutUploadingItAgainAndTheViewCarriesOver) {
    ScanFrames();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
    QQuickItem* label = Item(QStringLiteral("ZoomLabel"));
    auto* picture = qobject_cast<PictureItem*>(Item(QStringLiteral("HeroImage")));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(label->property("text").toString(), "Fit");
    // The picture the view model drew last is on screen before the zoom is tried.
    ASSERT_TRUE(WaitFor([&] {
        // Both conditions are needed: a render still running would hand over another picture
        // later, and its upload would be counted against the zoom.
        return !ViewModel().Preview()->IsRenderingPreview() && picture->image() == ViewModel().Preview()->HeroDisplay();
    }));
    // Drawing the window makes sure the upload of the present picture is done before the counter
    // is read. The grab after zooming gives a wrong second upload its chance to happen before the
    // counts are compared.
    Grab();
    const int uploads = picture->Uploads();
    const double fitScale = picture->scale();
    Click(Item(QStringLiteral("ZoomInButton")));
    const double zoomedIn = picture->scale();
    Click(Item(QStringLiteral("ZoomOutButton")));
    const QString afterOut = label->property("text").toString();
    Grab();
    // One step in multiplies the scale by 1.25, so a fit at 0.4 becomes 0.5. One step out has to
    // land on the fit again, label included, and not merely near it.
    EXPECT_NEAR(zoomedIn, fitScale * 1.25, 1e-9);
    EXPECT_EQ(afterOut, "Fit");
    EXPECT_EQ(picture->Uploads(), uploads) << "zooming moves the picture, it does not upload it";
    // 1:1 asks for the picture at full resolution and shows it at its actual size once it has come.
    // The full-resolution picture is made on the pool, behind whatever else a loaded machine runs there.
    Click(Item(QStringLiteral("ZoomActualButton")));
    EXPECT_TRUE(WaitFor([&] { return label->property("text").toString() == "100%"; }, std::chrono::seconds(120)))
        << label->property("text").toString().toStdString();

    // The next frame shows the same part of the picture at the same size on screen.
    const double shownWidth = picture->scale() * picture->width();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(1));
    ASSERT_TRUE(WaitFor([&] { return picture->image() == ViewModel().Preview()->HeroDisplay(); }));
    // Width on screen is compared and not the scale, because the next picture may come in another
    // resolution: 2,000 pixels at 0.5 and 1,000 pixels at 1 both fill 1,000.
    EXPECT_NEAR(picture->scale() * picture->width(), shownWidth, 1e-6);
    Click(Item(QStringLiteral("ZoomFitButton")));
    EXPECT_EQ(label->property("text").toString(), "Fit");
}

TEST_F(MainWindowTest, CtrlCommaOpensOneSettingsWindowThatStoresTheInterfaceSizeAndClosesOnEscape) {
    // Looks through all top-level windows of the application and counts the visible ones with the
    // settings title. The window returned is the last one found and is null when the count is 0.
    const auto settingsWindows = [] {
        int count = 0;
        QQuickWindow* found = nullptr;
        for (QWindow* shown : QGuiApplication::topLevelWindows()) {
            if (shown->title() == QStringLiteral("Veldrin · Settings") && shown->isVisible()) {
                ++count;
                found = qobject_cast<QQuickWindow*>(shown);
            }
        }
        return std::pair(count, found);
    };
    Key(Qt::Key_Comma, Qt::ControlModifier);
    // The second press arrives while the window is still being built. It must not start another
    // one, which the count of exactly 1 checks once a window shows.
    EXPECT_EQ(settingsWindows().first, 0) << "built between frames, shown once built";
    Key(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return settingsWindows().first > 0; }));
    const auto [count, settings] = settingsWindows();
    ASSERT_EQ(count, 1);
    // A std::function because the lambda calls itself by name. It returns the first match depth
    // first, the item passed in included.
    const std::function<QQuickItem*(QQuickItem*, const QString&)> find = [&](QQuickItem* item, const QString& name) {
        if (item->objectName() == name) {
            return item;
        }
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = find(child, name)) {
                return found;
            }
        }
        // The cast gives this return the same type as the others; a bare nullptr would not agree
        // with the return type deduced from them.
        return static_cast<QQuickItem*>(nullptr);
    };
    QQuickItem* box = find(settings->contentItem(), QStringLiteral("UiScaleBox"));
    ASSERT_NE(box, nullptr);
    // The index is looked up in the offered sizes, so the test does not depend on their order.
    const int index = ViewModel().Layout()->UiScaleOptions().indexOf(QVariant(1.5));
    ASSERT_GE(index, 0);
    // Sends the box's signal directly, as picking that entry in the open list would, without
    // having to open the list.
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, index));
    EXPECT_DOUBLE_EQ(ViewModel().Layout()->UiScale(), 1.5);
    EXPECT_DOUBLE_EQ(find(settings->contentItem(), QStringLiteral("Scaler"))->scale(), 1.5);
    QQuickItem* mainScaler = Item(QStringLiteral("MainScaler"));
    EXPECT_DOUBLE_EQ(mainScaler->scale(), 1.5);
    // A window 1,200 wide holds content laid out 800 wide and drawn at 1.5, so it fills the window
    // without running over its edge.
    EXPECT_NEAR(mainScaler->width() * 1.5, Window().width(), 1e-6) << "the content is laid out for the scaled size";
    QCoreApplication::processEvents();
    ViewModel().Saver().Flush(); // the file is written on the pool
    std::ifstream stored(m_folders.SettingsFile());
    const std::string json((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    // The search is for literal text, so it also depends on the space the writer puts after the
    // colon.
    EXPECT_NE(json.find("\"UiScale\": 1.5"), std::string::npos) << json;
    EXPECT_NE(json.find("\"UiScalePicked\": true"), std::string::npos);

    QQuickItem* night = find(settings->contentItem(), QStringLiteral("NightVisionCheck"));
    ASSERT_NE(night, nullptr);
    const bool wasSaved = ViewModel().Prompts()->NightVisionSaved();
    // Calling toggle() changes the check mark, but Qt Quick Controls sends toggled only when a
    // user does it. The signal is therefore sent by hand, after the mark has changed.
    QMetaObject::invokeMethod(night, "toggle");
    QMetaObject::invokeMethod(night, "toggled");
    EXPECT_NE(ViewModel().Prompts()->NightVisionSaved(), wasSaved);
    EXPECT_EQ(night->property("checked").toBool(), ViewModel().Prompts()->NightVisionSaved());

    // The key goes to the settings window and not to the main one, where Escape has other uses.
    QTest::keyClick(settings, Qt::Key_Escape);
    EXPECT_EQ(settingsWindows().first, 0);
}

TEST_F(MainWindowTest, AStartWithNightVisionSavedDrawsTheWholeWindowInRedOnly) {
    // Closing stores the settings, so the window has to be gone before the file is changed;
    // otherwise its own save could overwrite the change. Loading first keeps the other settings as
    // they were.
    CloseWindow();
    AppSettings settings = AppSettings::Load();
    settings.NightVision = true;
    settings.Save();
    OpenWindow();
    const auto expectRedOnly = [](const QImage& picture, const char* window) {
        const QImage grab = picture.convertToFormat(QImage::Format_RGB32);
        int coloured = 0;
        int red = 0;
        for (int y = 0; y < grab.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(grab.constScanLine(y));
            for (int x = 0; x < grab.width(); ++x) {
                // Green and blue up to 2 are let through as rounding: (200, 2, 0) passes, (200, 3,
                // 0) counts as coloured. The count of red above 40 keeps an all-black picture from
                // passing.
                coloured += qGreen(line[x]) > 2 || qBlue(line[x]) > 2 ? 1 : 0;
                red += qRed(line[x]) > 40 ? 1 : 0;
            }
        }
        EXPECT_EQ(coloured, 0) << "pixels with green or blue in them in the " << window;
        EXPECT_GT(red, 0) << "the texts and lines of the " << window << " are drawn in red";
    };
    expectRedOnly(Grab(), "main window");

    // The settings window's choice boxes and check boxes too: the style's own draw white highlights.
    Key(Qt::Key_Comma, Qt::ControlModifier);
    QQuickWindow* settingsWindow = ShownSettings();
    ASSERT_NE(settingsWindow, nullptr);
    // A window has to be on screen before its grab is sure to show its contents.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settingsWindow));
    expectRedOnly(settingsWindow->grabWindow(), "settings window");
    settingsWindow->close();
}

TEST_F(MainWindowTest, EscapeStopsARunningScanAndKeepsItsRows) {
    Click(Item(QStringLiteral("MetricsToggle")));
    ScanByEnter(QString::fromStdString(WindowFrames::Folder().string()));
    // Escape has to arrive while the scan runs; with no scan running the key would cancel nothing.
    ASSERT_TRUE(ViewModel().Scan()->IsRunning());
    EXPECT_FALSE(Item(QStringLiteral("ScanButton"))->isVisible());
    EXPECT_FALSE(Item(QStringLiteral("ClearButton"))->isEnabled()) << "no clearing while scanning";
    Key(Qt::Key_Escape);
    WaitForScanEnd();
    // How many frames were done before the stop depends on timing, possibly none. The checks
    // therefore compare the parts with each other and give the count only an upper limit.
    EXPECT_EQ(Item(QStringLiteral("ClearButton"))->isEnabled(), ViewModel().Frames()->HasResults());
    EXPECT_LE(ViewModel().Frames()->FrameCount(), WindowFrames::Count);
    EXPECT_EQ(ViewModel().Frames()->FrameCount(), ViewModel().Frames()->RowsModel()->Count());
    EXPECT_TRUE(Item(QStringLiteral("ScanButton"))->isVisible());
}

TEST_F(MainWindowTest, AMissingFolderIsTheViewModelsMessageInTheErrorColour) {
    ScanByEnter(QStringLiteral("/no/such/folder/of/frames"));
    WaitForScanEnd();
    ASSERT_TRUE(ViewModel().StatusBar()->IsError());
    QQuickItem* status = Item(QStringLiteral("StatusText"));
    // The text is compared with the view model's status and not with a literal, so only the colour
    // is fixed here.
    EXPECT_EQ(Text(status), ViewModel().StatusBar()->Status());
    EXPECT_EQ(QQmlProperty::read(status, QStringLiteral("color")).value<QColor>(), QColor(0xF8, 0x51, 0x49));
    EXPECT_EQ(ViewModel().Frames()->FrameCount(), 0);
}

TEST_F(MainWindowTest, ClosingStoresThePlaceAndTheScansAndTheNextStartRestoresThem) {
    ScanFrames();
    Window().resize(1100, 700);
    // Lets the resize take effect before the window closes, since closing is what writes the size
    // to the settings.
    QCoreApplication::processEvents();
    CloseWindow();
    const AppSettings stored = AppSettings::Load();
    EXPECT_EQ(stored.Width, 1100);
    EXPECT_EQ(stored.Height, 700);

    OpenWindow();
    EXPECT_EQ(Window().width(), 1100);
    EXPECT_EQ(Window().height(), 700);
    // The counters start again from zero so that they tell about the second scan alone. Emptying
    // the folder path gives that scan an empty box, whatever the new start has restored.
    ViewModel().ScanRuns().ResetCounters();
    ViewModel().Scan()->SetFolderPath(QString());
    ScanByEnter(QString::fromStdString(WindowFrames::Folder().string()));
    WaitForScanEnd();
    EXPECT_EQ(ViewModel().Frames()->FrameCount(), WindowFrames::Count);
    // One less than the number of frames, because one of them is cut short and cannot be read.
    EXPECT_GE(ViewModel().ScanRuns().Counters().FromStore, WindowFrames::Count - 1)
        << "every readable frame came from the store";
}

} // namespace
} // namespace halvorn::app::testing
