// Straight edges clicked in the window on a photo bent by a known lens: the
// lens they tell, the words the status line and the prompt give, and undo.

#include "window_fixture.h"
#include "exif_fixture.h"

#include "image/photo.h"
#include "lens_scene.h"
#include "measure/camera_profiles.h"
#include "measure/computation.h"
#include "measure/ideal_view.h"
#include "measure/lens_file.h"
#include "measure/workfiles.h"
#include "shell/application.h"
#include "view/view_mapping.h"

#include <QAction>
#include <QFile>
#include <QApplication>
#include <QImage>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

using namespace kvx;
using namespace kvx::test;

namespace {

// The photo: 800 x 600, a grid of lines straight in reality, seen through a
// barrel lens of the division model (k = -0.15, radii over the half-diagonal).
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr double kTrueK = -0.15;

LensTruth Lens()
{
    return LensTruth::Division(kTrueK, kWidth, kHeight);
}

// The lines of the scene as the ideal camera sees them: horizontal ones at
// these heights, vertical ones at these columns.
const double kRows[] = {0, 300, 600};
const double kColumns[] = {0, 400, 800};

// Each ideal line sampled densely and every sample taken to the photo, drawn
// as short pieces: the bent lines the user sees.
QString RenderBentGrid(const Fixture& f)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    const LensTruth lens = Lens();
    auto draw = [&](auto ideal) {
        std::vector<QPointF> run;
        for (int i = 0; i <= 2000; ++i) {
            const TDPoint p = lens.ToPhoto(ideal(-300.0 + 1400.0 * i / 2000));
            run.emplace_back(p.x, p.y);
        }
        painter.drawPolyline(run.data(), static_cast<int>(run.size()));
    };
    for (const double y : kRows)
        draw([y](double t) { return TDPoint{t, y}; });
    for (const double x : kColumns)
        draw([x](double t) { return TDPoint{x, t}; });
    painter.end();
    const QString path = f.home.filePath(QStringLiteral("bent.jpg"));
    kvx::Photo(image).SaveJpeg(path);
    return path;
}

// Five photo points along the top line and along the left line, away from
// the corner where they meet.
std::vector<TDPoint> TopEdge()
{
    std::vector<TDPoint> points;
    for (const double x : {50.0, 225.0, 400.0, 575.0, 750.0})
        points.push_back(Lens().ToPhoto({x, kRows[0]}));
    return points;
}

std::vector<TDPoint> LeftEdge()
{
    std::vector<TDPoint> points;
    for (const double y : {50.0, 175.0, 300.0, 425.0, 550.0})
        points.push_back(Lens().ToPhoto({kColumns[0], y}));
    return points;
}

void RightClickAt(TF001& w, TDPoint p)
{
    QTest::mouseClick(w.Display()->viewport(), Qt::RightButton, {}, Screen(w, p));
}

QString LensLabel(TF001& w)
{
    return w.findChild<QLabel*>(QStringLiteral("StatusPanelLens"))->text();
}

QString Prompt(TF001& w)
{
    return w.findChild<QLabel*>(QStringLiteral("StatusPanel2"))->text();
}

// A box straight in reality, drawn thick so the display's scaling keeps it:
// ideal rows 100 and 500, ideal columns 100 and 700, bent by the lens.
constexpr double kBoxTop = 100, kBoxBottom = 500, kBoxLeft = 100, kBoxRight = 700;

QImage BentBoxImage()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 7));
    const LensTruth lens = Lens();
    auto draw = [&](auto ideal) {
        std::vector<QPointF> run;
        for (int i = 0; i <= 2000; ++i) {
            const TDPoint p = lens.ToPhoto(ideal(50.0 + 700.0 * i / 2000));
            run.emplace_back(p.x, p.y);
        }
        painter.drawPolyline(run.data(), static_cast<int>(run.size()));
    };
    for (const double y : {kBoxTop, kBoxBottom})
        draw([y](double t) { return TDPoint{t + 50, y}; });
    for (const double x : {kBoxLeft, kBoxRight})
        draw([x](double t) { return TDPoint{x, t * 0.7}; });
    painter.end();
    return image;
}

QString RenderBentBox(const Fixture& f)
{
    const QString path = f.home.filePath(QStringLiteral("box.jpg"));
    kvx::Photo(BentBoxImage()).SaveJpeg(path);
    return path;
}

// The scene's lens as a profile of the user's, for photos of size w x h.
CameraProfile TrueProfile(int w = kWidth, int h = kHeight)
{
    CameraProfile p;
    p.camera = {"Kalvex", "Bench", 4.5, w, h};
    p.lens = LensModel::Division(kTrueK, w, h);
    p.rms = 0.25;
    p.kUncertainty = 0.004;
    return p;
}

std::filesystem::path WriteProfile(TF001& w, const CameraProfile& profile)
{
    const std::filesystem::path folder = w.Paths().folders.ProfilesFolder();
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = *FreeProfilePath(folder, profile);
    if (!WriteCameraProfile(path, profile))
        return {};
    return path;
}

// The lens menu as the user opens it: shown (its items made from the
// profile folder as it is now), then closed.
QMenu* OpenLensMenu(TF001& w)
{
    auto* menu = w.findChild<QMenu*>(QStringLiteral("mnLens"));
    menu->popup(w.mapToGlobal(QPoint(10, 10)));
    QCoreApplication::processEvents();
    menu->hide();
    return menu;
}

QAction* MenuItem(QMenu* menu, const QString& name)
{
    for (QAction* a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QString CheckedItem(QMenu* menu)
{
    QString checked;
    for (QAction* a : menu->actions())
        if (a->isChecked())
            checked += a->objectName();
    return checked;
}

// The screen point where the display shows display point d (photo pixels
// of the image it shows, straightened or not).
QPoint DisplayScreen(TF001& w, TDPoint d)
{
    const TPoint s = WtoS(w.Display()->State(), d);
    return {s.x, s.y};
}

// How far the straightened photo reaches beyond the photo's frame on each
// side: the scene's lens takes the photo's corner, at the half-diagonal, to
// 1 / (1 + k) of it from the centre, and the image grows by whole pixels.
QPoint StraightenedGrowth()
{
    const double scale = 1.0 / (1.0 + kTrueK);
    return {static_cast<int>(std::ceil(kWidth / 2.0 * (scale - 1))), static_cast<int>(std::ceil(kHeight / 2.0 * (scale - 1)))};
}

// The screen point where the straightened view shows the ideal camera's point q.
QPoint IdealScreen(TF001& w, TDPoint q)
{
    const QPoint grown = StraightenedGrowth();
    return DisplayScreen(w, {q.x + grown.x(), q.y + grown.y()});
}

void DragOnDisplay(TF001& w, QPoint from, QPoint to)
{
    QWidget* viewport = w.Display()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

void AddClickedEdges(TF001& w)
{
    for (const auto& edge : {TopEdge(), LeftEdge()}) {
        for (const TDPoint p : edge)
            ClickAt(w, p);
        QTest::mouseClick(w.Display()->viewport(), Qt::RightButton, {}, Screen(w, edge.back()));
    }
}

bool Near(TDPoint a, TDPoint b, double tolerance)
{
    return std::hypot(a.x - b.x, a.y - b.y) <= tolerance;
}

QString Text(TDPoint p)
{
    return QStringLiteral("(%1, %2)").arg(p.x).arg(p.y);
}

void UseLanguage(UiLanguage language)
{
    for (auto* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    InstallLanguage(*QCoreApplication::instance(), language);
}

} // namespace

class WindowLensTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { UseLanguage(UiLanguage::Japanese); }
    void twoClickedEdgesFindTheLensAndUndoTakesOneBack_data();
    void twoClickedEdgesFindTheLensAndUndoTakesOneBack();
    void oneEdgeIsKeptAndThePromptSaysAnotherIsNeeded_data();
    void oneEdgeIsKeptAndThePromptSaysAnotherIsNeeded();
    void aRightClickWithTooFewPointsTakesTheLastBack();
    void theLensMenuChoosesThePhotosCorrection_data();
    void theLensMenuChoosesThePhotosCorrection();
    void keptEdgesAreDraggedAndDeletedInTheWindow_data();
    void keptEdgesAreDraggedAndDeletedInTheWindow();
    void aDraggedPointsLinesFollowThePointer_data();
    void aDraggedPointsLinesFollowThePointer();
    void theDeleteKeyDeletesTheEdgeUnderThePointer();
    void theFitsRefusalIsReadInFull_data();
    void theFitsRefusalIsReadInFull();
    void theStraightenedViewShowsAndTakesPointsAsTheIdealCamera_data();
    void theStraightenedViewShowsAndTakesPointsAsTheIdealCamera();
    void aMarkOnAPhotoTurnedByItsCameraIsDrawnWhereTheLensPutsIt();
    void aReferenceClickedInEitherViewMeasuresTheSame_data();
    void aReferenceClickedInEitherViewMeasuresTheSame();
    void theReferencesGuideLinesFollowTheLensOnThePhotoAsTaken();
};

void WindowLensTest::twoClickedEdgesFindTheLensAndUndoTakesOneBack_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("twoEdges");
    QTest::addColumn<QString>("noneInForce");
    QTest::addColumn<QString>("fitSummary");
    QTest::newRow("Japanese") << false << QStringLiteral("直線 2 本") << QStringLiteral("レンズ補正: なし")
                              << QStringLiteral("直線のずれ ");
    QTest::newRow("English") << true << QStringLiteral("2 straight edges") << QStringLiteral("Lens: none")
                             << QStringLiteral("Edges off their lines ");
}

// The menu item, five clicks along each of two bent lines, each ended with a
// right click: the lens the clicks tell is the scene's, the status line
// names the two edges, and undo takes the second back to no correction.
void WindowLensTest::twoClickedEdgesFindTheLensAndUndoTakesOneBack()
{
    QFETCH(bool, english);
    QFETCH(QString, twoEdges);
    QFETCH(QString, noneInForce);
    QFETCH(QString, fitSummary);
    UseLanguage(english ? UiLanguage::English : UiLanguage::Japanese);
    Fixture f;
    TF001& w = f.Open();
    w.LoadFile(RenderBentGrid(f));
    QCOMPARE(w.Doc().Sensor.stored.width, kWidth);
    QAction* tool = w.Action(QStringLiteral("mnStraightEdge"));
    QVERIFY(tool->isEnabled());
    tool->trigger();
    QCOMPARE(w.Command(), uCommand::StraightEdge);

    for (const auto& edge : {TopEdge(), LeftEdge()}) {
        for (const TDPoint p : edge)
            ClickAt(w, p);
        QCOMPARE(w.Doc().InputCount(), 5);
        RightClickAt(w, edge.back());
        QCOMPARE(w.Doc().InputCount(), 0);
    }
    QVERIFY(w.Doc().Lens);
    QCOMPARE(w.Doc().Lens->edges.size(), std::size_t{2});
    QVERIFY2(w.Doc().Lens->model.kind == LensKind::Division, qPrintable(Prompt(w)));
    const double k = w.Doc().Lens->model.k;
    QVERIFY2(std::fabs(k - kTrueK) < 0.03, qPrintable(QString::number(k)));
    QVERIFY2(Prompt(w).contains(fitSummary), qPrintable(Prompt(w)));
    QVERIFY2(LensLabel(w).contains(twoEdges), qPrintable(LensLabel(w)));
    QCOMPARE(w.Command(), uCommand::StraightEdge);

    w.Action(QStringLiteral("mnUndo"))->trigger();
    QVERIFY(w.Doc().Lens);
    QCOMPARE(w.Doc().Lens->edges.size(), std::size_t{1});
    QVERIFY2(LensLabel(w).startsWith(noneInForce), qPrintable(LensLabel(w)));
    f.Close();
}

void WindowLensTest::oneEdgeIsKeptAndThePromptSaysAnotherIsNeeded_data()
{
    QTest::addColumn<bool>("byReturn");
    QTest::newRow("right click") << false;
    QTest::newRow("Return") << true;
}

// One edge tells no lens: it is kept all the same, and the prompt says why
// nothing is corrected yet.  Return ends it as the right button does.
void WindowLensTest::oneEdgeIsKeptAndThePromptSaysAnotherIsNeeded()
{
    QFETCH(bool, byReturn);
    Fixture f;
    TF001& w = f.Open();
    w.LoadFile(RenderBentGrid(f));
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Action(QStringLiteral("mnStraightEdge"))->trigger();
    for (const TDPoint p : TopEdge())
        ClickAt(w, p);
    if (byReturn) {
        w.Display()->setFocus();
        QTest::keyClick(w.Display(), Qt::Key_Return);
    } else {
        RightClickAt(w, TopEdge().back());
    }
    QCOMPARE(w.Doc().InputCount(), 0);
    QVERIFY(w.Doc().Lens);
    QCOMPARE(w.Doc().Lens->edges.size(), std::size_t{1});
    QCOMPARE(w.Doc().Lens->edges[0].size(), std::size_t{5});
    QVERIFY2(Prompt(w).contains(QStringLiteral("レンズを求めるには直線が２本以上必要です.")), qPrintable(Prompt(w)));
    QVERIFY2(LensLabel(w).startsWith(QStringLiteral("レンズ補正: なし")), qPrintable(LensLabel(w)));
    f.Close();
}

// Two points are no edge: each right click takes the last one back and no
// edge is made, and Return with two points adds neither a point nor an edge.
void WindowLensTest::aRightClickWithTooFewPointsTakesTheLastBack()
{
    Fixture f;
    TF001& w = f.Open();
    w.LoadFile(RenderBentGrid(f));
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Action(QStringLiteral("mnStraightEdge"))->trigger();
    const std::vector<TDPoint> edge = TopEdge();
    ClickAt(w, edge[0]);
    ClickAt(w, edge[1]);
    w.Display()->setFocus();
    QTest::keyClick(w.Display(), Qt::Key_Return);
    QCOMPARE(w.Doc().InputCount(), 2);
    QVERIFY(!w.Doc().Lens);
    QVERIFY2(Prompt(w).contains(QStringLiteral("直線には３点以上が必要です.")), qPrintable(Prompt(w)));
    RightClickAt(w, edge[1]);
    QCOMPARE(w.Doc().InputCount(), 1);
    // The first point stays where it was clicked (within a screen pixel's rounding).
    QVERIFY(std::hypot(w.Doc().InputPoints[1].x - edge[0].x, w.Doc().InputPoints[1].y - edge[0].y) < 2.0);
    RightClickAt(w, edge[0]);
    QCOMPARE(w.Doc().InputCount(), 0);
    QVERIFY(!w.Doc().Lens);
    QCOMPARE(w.Command(), uCommand::StraightEdge);
    f.Close();
}

void WindowLensTest::theLensMenuChoosesThePhotosCorrection_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("noneInForce");
    QTest::addColumn<QString>("automatic");
    QTest::newRow("Japanese") << false << QStringLiteral("レンズ補正: なし") << QStringLiteral("自動");
    QTest::newRow("English") << true << QStringLiteral("Lens: none") << QStringLiteral("Automatic");
}

// The menu offers automatic, each profile of the folder, the photo's edges
// and none; the item checked is the correction in force, each choice is one
// step undone and redone, kept in the photo's lens file, and the status line
// follows.  Without a photo there is nothing to choose.
void WindowLensTest::theLensMenuChoosesThePhotosCorrection()
{
    QFETCH(bool, english);
    QFETCH(QString, noneInForce);
    QFETCH(QString, automatic);
    UseLanguage(english ? UiLanguage::English : UiLanguage::Japanese);
    Fixture f;
    TF001& w = f.Open();
    QVERIFY(!w.Action(QStringLiteral("mnLensMenu"))->isEnabled());
    const CameraProfile profile = TrueProfile();
    QVERIFY(!WriteProfile(w, profile).empty());
    // A profile for photos of another size is offered but cannot be chosen.
    QVERIFY(!WriteProfile(w, TrueProfile(kWidth * 2, kHeight * 2)).empty());
    w.LoadFile(RenderBentGrid(f));
    QVERIFY(w.Action(QStringLiteral("mnLensMenu"))->isEnabled());

    QMenu* menu = OpenLensMenu(w);
    QCOMPARE(CheckedItem(menu), QStringLiteral("mnLensAuto"));
    QVERIFY2(MenuItem(menu, QStringLiteral("mnLensAuto"))->text().remove(QLatin1Char('&')).startsWith(automatic),
             qPrintable(MenuItem(menu, QStringLiteral("mnLensAuto"))->text()));
    const std::vector<std::pair<std::string, CameraProfile>> listed = ListProfiles(w.Paths().folders.ProfilesFolder());
    QCOMPARE(listed.size(), std::size_t{2});
    QAction* ours = nullptr;
    for (int i = 1; i <= 2; ++i) {
        QAction* item = MenuItem(menu, QStringLiteral("mnLensProfile%1").arg(i));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("&%1 ").arg(i) + QString::fromStdString(listed[static_cast<std::size_t>(i - 1)].first));
        const bool fits = listed[static_cast<std::size_t>(i - 1)].second.camera.width == kWidth;
        QCOMPARE(item->isEnabled(), fits);
        if (fits)
            ours = item;
    }
    QVERIFY(ours);
    const std::string ourName = ours->text().mid(3).toStdString();
    // Each opening makes the items anew: the item is found by its name.
    const QString ourItem = ours->objectName();

    ours->trigger();
    QVERIFY(w.Doc().Lens);
    QCOMPARE(w.Doc().Lens->kind, LensChoiceKind::Profile);
    QCOMPARE(w.Doc().Lens->profileName, ourName);
    QVERIFY(w.Doc().Lens->model == profile.lens);
    QCOMPARE(w.Doc().Lens->kUncertainty, profile.kUncertainty);
    QVERIFY2(LensLabel(w).contains(QString::fromStdString(ourName)), qPrintable(LensLabel(w)));
    QCOMPARE(CheckedItem(OpenLensMenu(w)), ourItem);
    // The choice is the photo's: its lens file holds it a moment later.
    const std::filesystem::path lensFile = WorkingFile(w.WorkingFolder(), kLensFile);
    QTRY_VERIFY(ReadLensChoice(lensFile) && ReadLensChoice(lensFile).choice == *w.Doc().Lens);

    w.Action(QStringLiteral("mnUndo"))->trigger();
    QVERIFY(!w.Doc().Lens);
    QCOMPARE(CheckedItem(OpenLensMenu(w)), QStringLiteral("mnLensAuto"));
    w.Action(QStringLiteral("mnRedo"))->trigger();
    QVERIFY(w.Doc().Lens && w.Doc().Lens->kind == LensChoiceKind::Profile);

    MenuItem(OpenLensMenu(w), QStringLiteral("mnLensNone"))->trigger();
    QVERIFY(w.Doc().Lens && w.Doc().Lens->kind == LensChoiceKind::None);
    QVERIFY2(LensLabel(w).startsWith(noneInForce), qPrintable(LensLabel(w)));
    QCOMPARE(CheckedItem(OpenLensMenu(w)), QStringLiteral("mnLensNone"));
    QTRY_VERIFY(ReadLensChoice(lensFile) && ReadLensChoice(lensFile).choice == LensChoice{});

    // The photo's edges without any clicked yet: the choice is to click them.
    MenuItem(OpenLensMenu(w), QStringLiteral("mnLensEdges"))->trigger();
    QCOMPARE(w.Command(), uCommand::StraightEdge);
    QVERIFY(w.Doc().Lens && w.Doc().Lens->kind == LensChoiceKind::None);
    AddClickedEdges(w);
    QVERIFY(w.Doc().Lens && w.Doc().Lens->kind == LensChoiceKind::Edges);
    const LensChoice edges = *w.Doc().Lens;
    QCOMPARE(CheckedItem(OpenLensMenu(w)), QStringLiteral("mnLensEdges"));
    // Another choice and back: the edges come back as they were, in one step.
    MenuItem(OpenLensMenu(w), ourItem)->trigger();
    QCOMPARE(w.Doc().Lens->kind, LensChoiceKind::Profile);
    MenuItem(OpenLensMenu(w), QStringLiteral("mnLensEdges"))->trigger();
    QVERIFY(w.Doc().Lens && *w.Doc().Lens == edges);
    QVERIFY(std::fabs(w.Doc().Lens->model.k - kTrueK) < 0.03);
    w.Action(QStringLiteral("mnUndo"))->trigger();
    QCOMPARE(w.Doc().Lens->kind, LensChoiceKind::Profile);
    f.Close();
}

void WindowLensTest::keptEdgesAreDraggedAndDeletedInTheWindow_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("howTo");
    QTest::newRow("Japanese") << false << QStringLiteral("点のドラッグで移動, 直線の上で㊨ボタンかDeleteキーで削除");
    QTest::newRow("English") << true << QStringLiteral("drag a point to move it, right-click on an edge or press Delete to delete it");
}

// With the tool on and no edge under way, a kept edge's point dragged with
// the mouse moves there as one step, a press that does not move starts a new
// edge, and a right click on a kept edge deletes it; the prompt says so.
void WindowLensTest::keptEdgesAreDraggedAndDeletedInTheWindow()
{
    QFETCH(bool, english);
    QFETCH(QString, howTo);
    UseLanguage(english ? UiLanguage::English : UiLanguage::Japanese);
    Fixture f;
    TF001& w = f.Open();
    w.LoadFile(RenderBentGrid(f));
    w.Action(QStringLiteral("mnStraightEdge"))->trigger();
    QVERIFY2(Prompt(w).contains(howTo), qPrintable(Prompt(w)));
    AddClickedEdges(w);
    QCOMPARE(w.Doc().Lens->edges.size(), std::size_t{2});
    const LensChoice before = *w.Doc().Lens;
    const double pixel = 1.0 / w.Display()->State().DispScale;

    // The top edge's middle point dragged 25 photo pixels down.
    const TDPoint from = before.edges[0][2];
    const TDPoint to{from.x, from.y + 25};
    DragOnDisplay(w, Screen(w, from), Screen(w, to));
    QCOMPARE(w.Doc().InputCount(), 0);
    QCOMPARE(w.Doc().Lens->edges.size(), std::size_t{2});
    QVERIFY2(Near(w.Doc().Lens->edges[0][2], to, pixel + 0.5), qPrintable(Text(w.Doc().Lens->edges[0][2])));
    for (std::size_t i : {0u, 1u, 3u, 4u})
        QVERIFY(w.Doc().Lens->edges[0][i] == before.edges[0][i]);
    QVERIFY(w.Doc().Lens->edges[1] == before.edges[1]);
    QVERIFY(w.Doc().Lens->model != before.model);
    w.Action(QStringLiteral("mnUndo"))->trigger();
    QVERIFY(*w.Doc().Lens == before);
    w.Action(QStringLiteral("mnRedo"))->trigger();
    QVERIFY(Near(w.Doc().Lens->edges[0][2], to, pixel + 0.5));
    w.Action(QStringLiteral("mnUndo"))->trigger();

    // A click on a kept point without moving is the first point of a new edge.
    ClickAt(w, before.edges[1][0]);
    QCOMPARE(w.Doc().InputCount(), 1);
    QVERIFY(*w.Doc().Lens == before);
    // A right click then takes that point back; the edges stay.
    QTest::mouseClick(w.Display()->viewport(), Qt::RightButton, {}, Screen(w, before.edges[1][0]));
    QCOMPARE(w.Doc().InputCount(), 0);
    QCOMPARE(w.Doc().Lens->edges.size(), std::size_t{2});

    // A right click between two points of the left edge, away from both, deletes it.
    const TDPoint between{(before.edges[1][1].x + before.edges[1][2].x) / 2, (before.edges[1][1].y + before.edges[1][2].y) / 2};
    QTest::mouseClick(w.Display()->viewport(), Qt::RightButton, {}, Screen(w, between));
    QCOMPARE(w.Doc().Lens->edges.size(), std::size_t{1});
    QVERIFY(w.Doc().Lens->edges[0] == before.edges[0]);
    QVERIFY2(LensLabel(w).contains(english ? QStringLiteral("none") : QStringLiteral("なし")), qPrintable(LensLabel(w)));
    // A right click far from every edge changes nothing.
    QTest::mouseClick(w.Display()->viewport(), Qt::RightButton, {}, Screen(w, {400, 300}));
    QCOMPARE(w.Doc().Lens->edges.size(), std::size_t{1});
    w.Action(QStringLiteral("mnUndo"))->trigger();
    QVERIFY(*w.Doc().Lens == before);
    f.Close();
}

void WindowLensTest::aDraggedPointsLinesFollowThePointer_data()
{
    QTest::addColumn<int>("point");
    QTest::addColumn<int>("lines");
    QTest::newRow("middle point: both its segments") << 2 << 2;
    QTest::newRow("first point: the one segment") << 0 << 1;
    QTest::newRow("last point: the one segment") << 4 << 1;
}

// While a kept edge's point is dragged, the segments joined to it run from
// their other ends to the pointer, as the edge will be when the button is
// let go; the band goes with the release, and a press that has not yet moved
// as far as a drag shows none.
void WindowLensTest::aDraggedPointsLinesFollowThePointer()
{
    QFETCH(int, point);
    QFETCH(int, lines);
    Fixture f;
    TF001& w = f.Open();
    w.LoadFile(RenderBentGrid(f));
    w.Action(QStringLiteral("mnStraightEdge"))->trigger();
    AddClickedEdges(w);
    const std::vector<TDPoint> edge = w.Doc().Lens->edges[0];
    const std::size_t i = static_cast<std::size_t>(point);
    const double pixel = 1.0 / w.Display()->State().DispScale;
    QWidget* viewport = w.Display()->viewport();
    const auto band = [&] { return w.Display()->Figure(FigureSlot::Trace); };

    QTest::mousePress(viewport, Qt::LeftButton, {}, Screen(w, edge[i]));
    QTest::mouseMove(viewport, Screen(w, edge[i]) + QPoint(1, 1));
    QVERIFY(!band().has_value() || band()->lines.empty());

    const TDPoint to{edge[i].x + 10, edge[i].y + 30};
    QTest::mouseMove(viewport, Screen(w, to));
    const std::optional<TraceFigure> dragging = band();
    QVERIFY(dragging.has_value());
    QCOMPARE(static_cast<int>(dragging->lines.size()), lines);
    std::vector<TDPoint> others;
    if (i > 0)
        others.push_back(edge[i - 1]);
    if (i + 1 < edge.size())
        others.push_back(edge[i + 1]);
    for (const auto& line : dragging->lines) {
        // One end at the pointer, the other at a neighbour of the dragged point.
        const bool atPointer = Near(line[0], to, pixel + 0.5) || Near(line[1], to, pixel + 0.5);
        QVERIFY2(atPointer, qPrintable(Text(line[0]) + Text(line[1])));
        const bool atNeighbour = std::any_of(others.begin(), others.end(), [&](TDPoint o) {
            return Near(line[0], o, 0.01) || Near(line[1], o, 0.01);
        });
        QVERIFY2(atNeighbour, qPrintable(Text(line[0]) + Text(line[1])));
    }
    // Only the document's own step moves the point while the button is held.
    QVERIFY(w.Doc().Lens->edges[0] == edge);

    QTest::mouseRelease(viewport, Qt::LeftButton, {}, Screen(w, to));
    QVERIFY(!band().has_value() || band()->lines.empty());
    QVERIFY2(Near(w.Doc().Lens->edges[0][i], to, pixel + 0.5), qPrintable(Text(w.Doc().Lens->edges[0][i])));
    QCOMPARE(w.Doc().InputCount(), 0);
    f.Close();
}

// The Delete key takes away the kept edge the pointer is on, as one step to
// undo; away from every edge, or with an edge under way, it deletes nothing.
void WindowLensTest::theDeleteKeyDeletesTheEdgeUnderThePointer()
{
    Fixture f;
    TF001& w = f.Open();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.LoadFile(RenderBentGrid(f));
    w.Action(QStringLiteral("mnStraightEdge"))->trigger();
    AddClickedEdges(w);
    const LensChoice before = *w.Doc().Lens;
    QWidget* view = w.Display();
    QWidget* viewport = w.Display()->viewport();
    view->setFocus();

    QTest::mouseMove(viewport, Screen(w, {400, 300}));
    QTest::keyClick(view, Qt::Key_Delete);
    QVERIFY(*w.Doc().Lens == before);

    const TDPoint between{(before.edges[1][1].x + before.edges[1][2].x) / 2, (before.edges[1][1].y + before.edges[1][2].y) / 2};
    QTest::mouseMove(viewport, Screen(w, between));
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(w.Doc().Lens->edges.size(), std::size_t{1});
    QVERIFY(w.Doc().Lens->edges[0] == before.edges[0]);
    w.Action(QStringLiteral("mnUndo"))->trigger();
    QVERIFY(*w.Doc().Lens == before);

    // A new edge's first point, then Delete on a kept edge: the edge stays.
    ClickAt(w, {400, 300});
    QCOMPARE(w.Doc().InputCount(), 1);
    QTest::mouseMove(viewport, Screen(w, between));
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(w.Doc().Lens->edges.size(), std::size_t{2});
    f.Close();
}

void WindowLensTest::theFitsRefusalIsReadInFull_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("reason");
    QTest::newRow("Japanese") << false << QStringLiteral("レンズを求めるには直線が２本以上必要です.");
    QTest::newRow("English") << true << QStringLiteral("At least two straight edges are needed to find the lens.");
}

// Why the edges tell no lens stands first in the status line, whole within
// the part of it a 1400 pixel wide window shows.
void WindowLensTest::theFitsRefusalIsReadInFull()
{
    QFETCH(bool, english);
    QFETCH(QString, reason);
    UseLanguage(english ? UiLanguage::English : UiLanguage::Japanese);
    Fixture f;
    TF001& w = f.Open();
    w.resize(1400, 800);
    w.LoadFile(RenderBentGrid(f));
    w.Action(QStringLiteral("mnStraightEdge"))->trigger();
    for (const TDPoint p : TopEdge())
        ClickAt(w, p);
    RightClickAt(w, TopEdge().back());
    QCoreApplication::processEvents();
    auto* label = w.findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    QVERIFY2(label->text().startsWith(reason), qPrintable(label->text()));
    QVERIFY(label->isVisible());
    // The label's part inside the window holds the reason, to its last character.
    const QRect shown = label->visibleRegion().boundingRect();
    const int needed = label->contentsMargins().left() + label->indent() + label->margin() +
                       QFontMetrics(label->font()).horizontalAdvance(reason);
    QVERIFY2(shown.left() <= 0 && shown.right() >= needed,
             qPrintable(QStringLiteral("%1 px shown, %2 needed").arg(shown.width()).arg(needed)));
    QVERIFY(label->mapTo(&w, QPoint(needed, 0)).x() < w.width());
    // The whole line, however long, is there for the pointer resting on it.
    QCOMPARE(label->toolTip(), label->text());
    f.Close();
}

void WindowLensTest::theStraightenedViewShowsAndTakesPointsAsTheIdealCamera_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Japanese") << false << QStringLiteral("レンズの歪みを補正して表示");
    QTest::newRow("English") << true << QStringLiteral("Show Straightened");
}

// With the scene's lens in force the view shows the box straight: its lines
// lie where the ideal camera has them, where the photo as taken has none.
// A click there is kept at the photo pixel the lens put that point at, the
// rubber band starts where the click was, and without a correction the view
// cannot be chosen.
void WindowLensTest::theStraightenedViewShowsAndTakesPointsAsTheIdealCamera()
{
    QFETCH(bool, english);
    QFETCH(QString, caption);
    UseLanguage(english ? UiLanguage::English : UiLanguage::Japanese);
    Fixture f;
    TF001& w = f.Open();
    QVERIFY(!WriteProfile(w, TrueProfile()).empty());
    w.LoadFile(RenderBentBox(f));
    QAction* straight = w.Action(QStringLiteral("mnStraightened"));
    QVERIFY2(straight->text().remove(QLatin1Char('&')).startsWith(caption), qPrintable(straight->text()));
    QVERIFY(straight->isCheckable());
    QVERIFY(!straight->isEnabled());
    MenuItem(OpenLensMenu(w), QStringLiteral("mnLensProfile1"))->trigger();
    QVERIFY(CorrectsLens(w.Doc()));
    QVERIFY(straight->isEnabled());

    // Points of the box's top and bottom lines as the ideal camera has them.
    std::vector<TDPoint> onLines;
    for (const double x : {200.0, 300.0, 500.0, 600.0})
        for (const double y : {kBoxTop, kBoxBottom})
            onLines.push_back({x, y});
    auto dark = [&](const QImage& screen, QPoint s) { return qGray(screen.pixel(s)) < 100; };
    auto grab = [&] { return w.Display()->viewport()->grab().toImage(); };
    const QImage asTaken = grab();
    for (const TDPoint d : onLines)
        QVERIFY2(!dark(asTaken, DisplayScreen(w, d)), qPrintable(Text(d)));

    straight->trigger();
    QVERIFY(straight->isChecked());
    // The whole photo is there: the barrel lens's correction pushes its
    // corners out, and the straightened image grows to hold them.
    const QPoint grown = StraightenedGrowth();
    QCOMPARE(w.Display()->PhotoSize(), QSize(kWidth + 2 * grown.x(), kHeight + 2 * grown.y()));
    const QImage straightened = grab();
    for (const TDPoint d : onLines)
        QVERIFY2(dark(straightened, IdealScreen(w, d)), qPrintable(Text(d)));

    // A click at a known spot of the straightened view: the point kept is the
    // photo pixel the lens put it at.
    w.Action(QStringLiteral("mnStraightEdge"))->trigger();
    const TDPoint ideal{150, 120};
    QTest::mouseClick(w.Display()->viewport(), Qt::LeftButton, {}, IdealScreen(w, ideal));
    QCOMPARE(w.Doc().InputCount(), 1);
    const double pixel = 1.0 / w.Display()->State().DispScale;
    const TDPoint expected = Lens().ToPhoto(ideal);
    QVERIFY2(Near(w.Doc().InputPoints[1], expected, pixel + 0.5),
             qPrintable(Text(w.Doc().InputPoints[1]) + QStringLiteral(" for ") + Text(expected)));
    // The rubber band starts at the click as the view shows it.
    QTest::mouseMove(w.Display()->viewport(), IdealScreen(w, {300, 200}));
    const std::optional<TraceFigure>& band = w.Display()->Figure(FigureSlot::Trace);
    QVERIFY(band && !band->lines.empty());
    const TDPoint bandStart{ideal.x + grown.x(), ideal.y + grown.y()};
    QVERIFY2(Near(band->lines[0][0], bandStart, pixel + 0.5), qPrintable(Text(band->lines[0][0])));
    w.SetCommand(uCommand::None);

    // As taken again: the same screen spot keeps photo pixels as they are.
    straight->trigger();
    QVERIFY(!straight->isChecked());
    QVERIFY(grab() == asTaken);
    // No correction: the view is the photo as taken, and cannot be chosen.
    straight->trigger();
    QVERIFY(straight->isChecked());
    MenuItem(OpenLensMenu(w), QStringLiteral("mnLensNone"))->trigger();
    QVERIFY(!straight->isEnabled());
    QVERIFY(!straight->isChecked());
    QVERIFY(grab() == asTaken);
    f.Close();
}

// A camera held upright writes its photo on its side with an orientation of
// 6: the lens's centre and axes are the sensor's, and the photo is shown
// turned a quarter clockwise (sensor point (x, y) shown at (600 - y, x)).  A
// distance along the box's top line, straight in reality, is drawn on the
// photo as taken over the line as the lens bent it, not over the chord of
// its ends; straightened, it is drawn straight where the ideal camera has
// that line.
void WindowLensTest::aMarkOnAPhotoTurnedByItsCameraIsDrawnWhereTheLensPutsIt()
{
    Fixture f;
    TF001& w = f.Open();
    w.resize(1000, 800);
    QVERIFY(!WriteProfile(w, TrueProfile()).empty());
    CameraFixture camera{"Kalvex", "Bench", {}, {}, {}, 45, 10};
    camera.orientation = 6;
    const QString path = f.home.filePath(QStringLiteral("upright.jpg"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(JpegWithExif(BentBoxImage(), ExifBlock(camera)));
    }
    w.LoadFile(path);
    QCOMPARE(w.Display()->PhotoSize(), QSize(kHeight, kWidth));
    // The camera's own profile is found for the photo, turned or not.
    QVERIFY(CorrectsLens(w.Doc()));

    const auto shown = [](TDPoint sensor) { return TDPoint{kHeight - sensor.y, sensor.x}; };
    const TDPoint a = shown(Lens().ToPhoto({150, kBoxTop}));
    const TDPoint b = shown(Lens().ToPhoto({650, kBoxTop}));
    w.MutableSettings().ColorDistance = 0x00FF00;
    Set(w, [&](Document& d) {
        SetReferenceRect(d, {TDPoint{150, 200}, {450, 200}, {450, 600}, {150, 600}}, true);
        d.Plane.Distances.Append(TDistance{0, a, b});
    });
    w.SetCommand(uCommand::None);

    // Where the green of the distance crosses the screen row of display point
    // row: the mean of its columns, in display points.
    const auto greenAt = [&](double row) -> std::optional<double> {
        Repaint(w);
        const QImage screen = w.Display()->viewport()->grab().toImage();
        const ViewState view = w.Display()->State();
        const int y = WtoS(view, {0, row}).y;
        double sum = 0;
        int n = 0;
        for (int x = 0; x < screen.width(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (c.green() > 200 && c.red() < 80 && c.blue() < 80) {
                sum += x;
                ++n;
            }
        }
        if (n == 0)
            return std::nullopt;
        return StoW(view, {static_cast<int>(std::lround(sum / n)), y}).x;
    };

    // As taken, one photo pixel a screen pixel around the line's middle.
    const TDPoint middle = shown(Lens().ToPhoto({400, kBoxTop}));
    const TDPoint chord{(a.x + b.x) / 2, (a.y + b.y) / 2};
    QVERIFY2(std::abs(middle.x - chord.x) > 4, "the scene's line must bend more than a mark's width");
    w.Display()->SetView(View{static_cast<std::int32_t>(middle.x) - 300, static_cast<std::int32_t>(middle.y) - 300, 1.0});
    const std::optional<double> asTaken = greenAt(middle.y);
    QVERIFY(asTaken);
    QVERIFY2(std::abs(*asTaken - middle.x) <= 2.0,
             qPrintable(QStringLiteral("green at x %1, the bent line at %2, the chord at %3").arg(*asTaken).arg(middle.x).arg(chord.x)));

    // Straightened: the turned frame grows by the sensor's growth, turned.
    w.Action(QStringLiteral("mnStraightened"))->trigger();
    QVERIFY(w.Action(QStringLiteral("mnStraightened"))->isChecked());
    const QPoint grown = StraightenedGrowth();
    // (The turned photo's frame may round its two sides a pixel apart.)
    const QSize turned = w.Display()->PhotoSize();
    QVERIFY2(std::abs(turned.width() - (kHeight + 2 * grown.y())) <= 1 && std::abs(turned.height() - (kWidth + 2 * grown.x())) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(turned.width()).arg(turned.height())));
    const TDPoint ideal{kHeight - kBoxTop + grown.y(), 400.0 + grown.x()};
    w.Display()->SetView(View{static_cast<std::int32_t>(ideal.x) - 300, static_cast<std::int32_t>(ideal.y) - 300, 1.0});
    for (const double along : {-150.0, 0.0, 150.0}) {
        const std::optional<double> straight = greenAt(ideal.y + along);
        QVERIFY(straight);
        QVERIFY2(std::abs(*straight - ideal.x) <= 2.0,
                 qPrintable(QStringLiteral("green at x %1, the ideal line at %2").arg(*straight).arg(ideal.x)));
    }
    f.Close();
}

void WindowLensTest::aReferenceClickedInEitherViewMeasuresTheSame_data()
{
    QTest::addColumn<bool>("straightened");
    QTest::newRow("photo as taken") << false;
    QTest::newRow("straightened") << true;
}

// The box is a wall seen straight on: one ideal pixel a millimetre.  Its
// corners clicked as the reference (600 x 400 mm) and a distance clicked
// between two of its lines measure the box's 600 mm, whichever view the
// clicks were made in.
void WindowLensTest::aReferenceClickedInEitherViewMeasuresTheSame()
{
    QFETCH(bool, straightened);
    Fixture f;
    TF001& w = f.Open();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("TFTitle"))
            top->close();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(!WriteProfile(w, TrueProfile()).empty());
    w.LoadFile(RenderBentBox(f));
    MenuItem(OpenLensMenu(w), QStringLiteral("mnLensProfile1"))->trigger();
    QVERIFY(CorrectsLens(w.Doc()));
    if (straightened)
        w.Action(QStringLiteral("mnStraightened"))->trigger();
    QCOMPARE(w.Action(QStringLiteral("mnStraightened"))->isChecked(), straightened);
    const auto click = [&](TDPoint ideal) {
        const QPoint at = straightened ? IdealScreen(w, ideal) : Screen(w, Lens().ToPhoto(ideal));
        QTest::mouseClick(w.Display()->viewport(), Qt::LeftButton, {}, at);
    };
    w.mnBaseClick();
    for (const TDPoint p : {TDPoint{kBoxLeft, kBoxTop}, {kBoxRight, kBoxTop}, {kBoxRight, kBoxBottom}, {kBoxLeft, kBoxBottom}})
        click(p);
    QCOMPARE(w.Doc().Plane.base.BaseSet, std::uint8_t{1});
    for (auto [field, text] : {std::pair{QStringLiteral("chCalcEdit_KijunW"), QStringLiteral("600")},
                               std::pair{QStringLiteral("chCalcEdit_KijunH"), QStringLiteral("400")}}) {
        auto* edit = static_cast<QLineEdit*>(w.Control(field));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QCoreApplication::processEvents();
    w.SetCommand(uCommand::Distance);
    click({kBoxLeft, 300});
    click({kBoxRight, 300});
    QCOMPARE(w.Doc().Plane.DistanceCount(), 1);
    TDistanceResult r;
    CalcuDistance(*Measured(w.Doc()), 1, r, ChainSums::Skip);
    // A click is within a display pixel of its point: a little over a millimetre here.
    QVERIFY2(std::abs(r.distance - 600.0) < 4.0, qPrintable(QString::number(r.distance)));
    f.Close();
}

// On the photo as taken the reference's guide lines go on from its corners
// along the lines of the wall as the lens bent them, not along the chord of
// the corners: beyond the box's top line, where the photo is white, the
// dashed line is found where the lens puts the line's continuation.
void WindowLensTest::theReferencesGuideLinesFollowTheLensOnThePhotoAsTaken()
{
    Fixture f;
    TF001& w = f.Open();
    QVERIFY(!WriteProfile(w, TrueProfile()).empty());
    w.LoadFile(RenderBentBox(f));
    MenuItem(OpenLensMenu(w), QStringLiteral("mnLensProfile1"))->trigger();
    QVERIFY(CorrectsLens(w.Doc()));
    Set(w, [&](Document& d) {
        SetReferenceRect(d, {Lens().ToPhoto({kBoxLeft, kBoxTop}), Lens().ToPhoto({kBoxRight, kBoxTop}),
                             Lens().ToPhoto({kBoxRight, kBoxBottom}), Lens().ToPhoto({kBoxLeft, kBoxBottom})},
                         true);
    });
    w.SetCommand(uCommand::None);
    Repaint(w);
    const QImage screen = w.Display()->viewport()->grab().toImage();
    int found = 0;
    QString missed;
    for (const double x : {8.0, 16.0, 24.0, 32.0, 40.0, 48.0, 56.0}) {
        const QPoint at = Screen(w, Lens().ToPhoto({x, kBoxTop}));
        bool dark = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (screen.valid(at + QPoint(dx, dy)) && qGray(screen.pixel(at + QPoint(dx, dy))) < 100)
                    dark = true;
        found += dark;
        if (!dark)
            missed += QStringLiteral(" %1").arg(x);
    }
    // A dashed line: most of the points fall on its dashes.
    QVERIFY2(found >= 4, qPrintable(QStringLiteral("%1 of 7 on the line; missed at ideal x%2").arg(found).arg(missed)));
    f.Close();
}

QTEST_MAIN(WindowLensTest)
#include "test_window_lens.moc"
