// The windows on small screens, as the offscreen platform's configuration
// file sets them: "small", 1280 x 900 pixels, and "tiny", 800 x 600 pixels
// beside it, both at scale 2 (QT_SCALE_FACTOR): 640 x 450 and 400 x 300 in
// the windows' own units.
#include "guitest.h"

#include <QDialog>
#include <QChart>
#include <QFile>
#include <QFontMetricsF>
#include <QValueAxis>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>

#include <functional>

#include "charts/chartview.h"
#include "ui/chart/chartwindow.h"
#include "ui/design/designwindow.h"
#include "ui/interpret/interpretwindow.h"
#include "ui/common/programsettings.h"
#include "ui/input/pxinput.h"
#include "ui/output/pxoutput.h"
#include "ui/output/reportpreview.h"
#include "ui/output/reportview.h"
#include "ui/output/reportwindow.h"
#include "ui/about/pxtitle.h"
#include "ui/survey/surveywindow.h"

using namespace pravex;
using namespace pravex::guitest;
using pravex::ChartWindow;
using pravex::DesignWindow;

namespace {

// Built a second time with PRAVEX_UNFRAMED: the windows get no frame from the
// platform, as a window system that tells the frame only once a window is up
// has given none when the window is placed.
#ifdef PRAVEX_UNFRAMED
constexpr char kFrames[] = R"("windowFrameMargins": false, )";
#else
constexpr char kFrames[] = "";
#endif
constexpr char kScreenList[] = R"("screens": [
    {"name": "small", "x": 0, "y": 0, "width": 1280, "height": 900},
    {"name": "tiny", "x": 1280, "y": 0, "width": 800, "height": 600}]})";
constexpr double kScale = 2;

QScreen* ScreenNamed(const char* name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String(name)) return screen;
    return nullptr;
}

// The window's frame: the platform's, or, where it tells none, the one a
// window system adds afterwards, taken as the style's title bar and border.
QRect FrameOf(const QWidget* w)
{
#ifdef PRAVEX_UNFRAMED
    const int border = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    const int title = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    return w->geometry().marginsAdded(QMargins(border, title + border, border, border));
#else
    return w->frameGeometry();
#endif
}

QString Describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

// What of the buttons the user cannot see or reach: a part outside the
// window or outside the screen's available area.
QString HiddenButtons(QWidget* window, const QRect& area)
{
    QStringList hidden;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(window)) continue;
        const QRect inWindow(button->mapTo(window, QPoint(0, 0)), button->size());
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!window->rect().contains(inWindow) || !area.contains(onScreen) ||
            button->visibleRegion().boundingRect() != button->rect())
            hidden << QStringLiteral("%1 at %2").arg(button->text(), Describe(onScreen));
    }
    return hidden.join(QStringLiteral("; "));
}

// The buttons a small screen cuts off whose command the window's menu bar
// does not offer (an item of the button's text, without its mnemonic and
// "..."), and the menus whose title is not whole on the screen.
QString UnreachableButtons(QWidget* window, const QRect& area)
{
    auto plain = [](QString text) {
        text.remove(QLatin1Char('&'));
        if (text.endsWith(QStringLiteral("..."))) text.chop(3);
        return text;
    };
    auto* bar = window->findChild<QMenuBar*>();
    if (!bar) return QStringLiteral("no menu bar");
    QStringList unreachable;
    QStringList items;
    for (QAction* menu : bar->actions()) {
        const QRect title = bar->actionGeometry(menu);
        if (!area.contains(QRect(bar->mapToGlobal(title.topLeft()), title.size()))) unreachable << menu->text();
        if (menu->menu())
            for (QAction* item : menu->menu()->actions()) items << plain(item->text());
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(window)) continue;
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!area.contains(onScreen) && !items.contains(plain(button->text()))) unreachable << button->text();
    }
    return unreachable.join(QStringLiteral("; "));
}

}  // namespace

class TestScreenFit : public GuiTest {
    Q_OBJECT

protected:
    void InitTest() override
    {
        PXout = new TPXout;
        PXIn = new TPXIn;
    }
    void CleanupTest() override
    {
        delete PXIn;
        PXIn = nullptr;
        delete PXout;
        PXout = nullptr;
    }

    // The window asked for: the Chart window (over an owner of its own), a
    // Tools window, the Report window or the output window's print preview,
    // shown.
    QWidget* Open(const QString& which)
    {
        if (which == QLatin1String("Design")) return pravex::ShowDesignWindow(PXIn);
        if (which == QLatin1String("Interpret")) return pravex::ShowInterpretWindow(PXIn);
        if (which == QLatin1String("Survey")) return pravex::ShowSurveyWindow(PXIn);
        if (which == QLatin1String("Report")) {
            PXout->ReportClick();
            return pravex::FindReportWindow(PXout);
        }
        if (which == QLatin1String("Preview")) {
            auto* preview = new pravex::ReportPreview(PXout, PXout->Printer(), TPXout::ReportFont(), PXout->Lines(),
                                                      PXout->Frame(), {});
            preview->show();
            return preview;
        }
        if (!owner_) owner_ = std::make_unique<QDialog>();
        return pravex::ShowChartWindow(owner_.get(), pravex::Scenario{});
    }

private:
    std::unique_ptr<QDialog> owner_;

private slots:
    void screensAreAsSet();
    void addedWindowsOpenWithinTheScreen_data();
    void addedWindowsOpenWithinTheScreen();
    void addedWindowsShrinkWithTheirButtonsInSight_data();
    void addedWindowsShrinkWithTheirButtonsInSight();
    void keptSizeIsTheUsersOnly_data();
    void keptSizeIsTheUsersOnly();
    void answersWrapToTheWindow_data();
    void answersWrapToTheWindow();
    void reportWindowScrollsAcrossOnlyWhenNeeded();
    void chartScrollsRatherThanSqueezes();
    void previewOpensOverTheOutputWindow();
    void originalWindowsKeepTheirSizeOnTheScreen_data();
    void originalWindowsKeepTheirSizeOnTheScreen();
};

// The configuration took effect: else every other test here would prove
// nothing.
void TestScreenFit::screensAreAsSet()
{
    QScreen* small = ScreenNamed("small");
    QScreen* tiny = ScreenNamed("tiny");
    QVERIFY(small && tiny);
    QCOMPARE(small->availableGeometry().size(), QSize(1280 / kScale, 900 / kScale));
    QCOMPARE(tiny->availableGeometry().size(), QSize(800 / kScale, 600 / kScale));
    QCOMPARE(QGuiApplication::primaryScreen(), small);
}

void TestScreenFit::addedWindowsOpenWithinTheScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("stored");  // the size kept from the last run; invalid: none
    QTest::newRow("Chart, its default size") << "Chart" << QSize();
    QTest::newRow("Design, its default size") << "Design" << QSize();
    QTest::newRow("Chart, kept from a larger screen") << "Chart" << QSize(1500, 1100);
    QTest::newRow("Design, kept from a larger screen") << "Design" << QSize(1500, 1100);
    QTest::newRow("Design, kept narrow") << "Design" << QSize(600, 400);
    QTest::newRow("Interpret, its default size") << "Interpret" << QSize();
    QTest::newRow("Interpret, kept from a larger screen") << "Interpret" << QSize(1500, 1100);
    QTest::newRow("Survey, its default size") << "Survey" << QSize();
    QTest::newRow("Survey, kept from a larger screen") << "Survey" << QSize(1500, 1100);
    QTest::newRow("Report, its default size") << "Report" << QSize();
    QTest::newRow("Report, kept from a larger screen") << "Report" << QSize(1500, 1100);
    QTest::newRow("Print Preview, its default size") << "Preview" << QSize();
    QTest::newRow("Print Preview, kept from a larger screen") << "Preview" << QSize(1500, 1100);
}

// A window opens within the screen's available area, frame and all, with
// its buttons in sight; a kept size that fits is kept.
void TestScreenFit::addedWindowsOpenWithinTheScreen()
{
    QFETCH(QString, window);
    QFETCH(QSize, stored);
    if (stored.isValid())
        pravex::ProgramSettings()->setValue(window + QStringLiteral("Window/Size"), stored);
    QWidget* w = Open(window);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect area = ScreenNamed("small")->availableGeometry();
    QVERIFY2(area.contains(FrameOf(w)),
             qPrintable(Describe(FrameOf(w)) + QStringLiteral(" on ") + Describe(area)));
    QVERIFY2(HiddenButtons(w, area).isEmpty(), qPrintable(HiddenButtons(w, area)));
    if (stored.isValid() && stored.width() < area.width() && stored.height() < area.height())
        QCOMPARE(w->size(), stored);
    w->close();
}

void TestScreenFit::addedWindowsShrinkWithTheirButtonsInSight_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("Chart") << "Chart";
    QTest::newRow("Design") << "Design";
    QTest::newRow("Interpret") << "Interpret";
    QTest::newRow("Survey") << "Survey";
    QTest::newRow("Report") << "Report";
    QTest::newRow("Print Preview") << "Preview";
}

// Made as small as it goes, a window keeps every button whole and in
// sight, and its least size fits the screen with room to spare.
void TestScreenFit::addedWindowsShrinkWithTheirButtonsInSight()
{
    QFETCH(QString, window);
    QWidget* w = Open(window);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect area = ScreenNamed("small")->availableGeometry();
    w->resize(1, 1);
    QTRY_COMPARE(w->size(), w->minimumSize());
    QVERIFY2(w->height() <= area.height() * 4 / 5 && w->width() <= area.width(),
             qPrintable(QStringLiteral("least size %1x%2").arg(w->width()).arg(w->height())));
    QVERIFY2(HiddenButtons(w, area).isEmpty(), qPrintable(HiddenButtons(w, area)));
    w->close();
}

void TestScreenFit::keptSizeIsTheUsersOnly_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("stored");  // invalid: none kept
    for (const char* window : {"Chart", "Design", "Interpret", "Survey", "Report", "Preview"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, none kept").arg(QLatin1String(window)))) << window << QSize();
        QTest::newRow(qPrintable(QStringLiteral("%1, one kept").arg(QLatin1String(window)))) << window << QSize(600, 420);
    }
}

// Shown on the tiny screen, a window is made smaller to fit it; closed
// without a resize, it keeps what was kept (or nothing), and back on the
// larger screen it opens at the kept size. A size the user gives it is kept.
void TestScreenFit::keptSizeIsTheUsersOnly()
{
    QFETCH(QString, window);
    QFETCH(QSize, stored);
    const QString key = window + QStringLiteral("Window/Size");
    if (stored.isValid()) pravex::ProgramSettings()->setValue(key, stored);
    QScreen* tiny = ScreenNamed("tiny");
    QWidget* w = Open(window);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QSize opened = w->size();
    w->hide();
    w->move(tiny->geometry().topLeft() + QPoint(8, 8));
    w->setScreen(tiny);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->screen(), tiny);
    QVERIFY2(tiny->availableGeometry().contains(FrameOf(w)), qPrintable(Describe(FrameOf(w))));
    QVERIFY(w->width() < opened.width() || w->height() < opened.height());
    w->close();
    DeliverPendingEvents();
    QCOMPARE(pravex::ProgramSettings()->value(key).toSize(), stored);

    // On the larger screen again: the size kept, or the default.
    QWidget* again = Open(window);
    QVERIFY(QTest::qWaitForWindowExposed(again));
    QCOMPARE(again->size(), opened);
    if (stored.isValid()) QCOMPARE(again->size(), stored);
    // The user's size is kept.
    const QSize chosen = again->minimumSize() + QSize(10, 10);
    again->resize(chosen);
    QTRY_COMPARE(again->size(), chosen);
    again->close();
    DeliverPendingEvents();
    QCOMPARE(pravex::ProgramSettings()->value(key).toSize(), chosen);
}

void TestScreenFit::answersWrapToTheWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("screen");
    for (const char* screen : {"small", "tiny"})
        for (const char* window : {"Design", "Interpret", "Survey"})
            QTest::newRow(qPrintable(QStringLiteral("%1 on %2").arg(QLatin1String(window), QLatin1String(screen))))
                << window << screen;
}

// The answer's paragraph wraps within the part of the window in sight: no
// line of it runs past the right edge, whatever the fields beside need.
void TestScreenFit::answersWrapToTheWindow()
{
    QFETCH(QString, window);
    QFETCH(QString, screen);
    QWidget* w = Open(window);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QScreen* s = ScreenNamed(qPrintable(screen));
    w->hide();
    w->move(s->geometry().topLeft() + QPoint(8, 8));
    w->setScreen(s);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QLabel* answer = nullptr;
    if (auto* design = qobject_cast<DesignWindow*>(w)) answer = design->Answer;
    if (auto* interpret = qobject_cast<pravex::InterpretWindow*>(w)) answer = interpret->Answer;
    if (auto* survey = qobject_cast<pravex::SurveyWindow*>(w)) answer = survey->Answer;
    QVERIFY(answer);
    QVERIFY(WaitFor([answer] { return answer->text().size() > 80; }));
    auto* area = qobject_cast<QScrollArea*>(answer->parentWidget()->parentWidget()->parentWidget());
    QVERIFY(area);
    DeliverPendingEvents();
    const QRect inView(answer->mapTo(area->viewport(), QPoint(0, 0)), answer->size());
    const QString where = QStringLiteral("answer %1 in a view %2 wide, content %3 wide")
                              .arg(Describe(inView))
                              .arg(area->viewport()->width())
                              .arg(area->widget()->width());
    QVERIFY2(inView.left() >= 0 && inView.right() < area->viewport()->width(), qPrintable(where));
    QVERIFY2(answer->height() > answer->fontMetrics().height() * 3 / 2, qPrintable(where));  // wrapped
    // Scrolled across to the fields on the right, the text moves along.
    QScrollBar* across = area->horizontalScrollBar();
    across->setValue(across->maximum());
    DeliverPendingEvents();
    const int textLeft = answer->mapTo(area->viewport(), answer->contentsRect().topLeft()).x();
    const int textRight = answer->mapTo(area->viewport(), QPoint(answer->width(), 0)).x();
    QVERIFY2(textLeft >= 0 && textRight <= area->viewport()->width(),
             qPrintable(QStringLiteral("text from %1 to %2, scrolled by %3").arg(textLeft).arg(textRight).arg(across->value())));
    w->close();
}

// On the tiny screen the Chart window scrolls its chart, which keeps the
// room its title and axis titles need, rather than cutting them to "...".
void TestScreenFit::chartScrollsRatherThanSqueezes()
{
    QScreen* tiny = ScreenNamed("tiny");
    auto* w = qobject_cast<ChartWindow*>(Open(QStringLiteral("Chart")));
    QVERIFY(w);
    QVERIFY(WaitFor([w] { return w->IsReady(); }));
    w->hide();
    w->move(tiny->geometry().topLeft() + QPoint(8, 8));
    w->setScreen(tiny);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    DeliverPendingEvents();
    QVERIFY2(tiny->availableGeometry().contains(FrameOf(w)), qPrintable(Describe(FrameOf(w))));
    pravex::ChartView* view = w->CurrentChart();
    auto* area = w->findChild<QScrollArea*>();
    QVERIFY(area);
    QVERIFY(area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible());
    QChart* chart = view->chart();
    const QString where = QStringLiteral("chart %1x%2, plot %3x%4")
                              .arg(chart->size().width())
                              .arg(chart->size().height())
                              .arg(chart->plotArea().width())
                              .arg(chart->plotArea().height());
    QVERIFY2(QFontMetricsF(chart->titleFont()).horizontalAdvance(chart->title()) < chart->size().width(), qPrintable(where));
    QAbstractAxis* y = view->AxisY();
    QVERIFY2(QFontMetricsF(y->titleFont()).horizontalAdvance(y->titleText()) < chart->plotArea().height(), qPrintable(where));
    w->close();
}

// The Report window's view shows its scroll bar across only when a line is
// wider than the view; given back, the output window's view has both bars.
void TestScreenFit::reportWindowScrollsAcrossOnlyWhenNeeded()
{
    PXout->Lines().Clear();
    PXout->Lines().Append("a short line");
    QWidget* w = Open(QStringLiteral("Report"));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    pravex::ReportView* view = PXout->Memo1;
    DeliverPendingEvents();
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    PXout->Lines().Append(std::string(400, 'x'));
    PXout->Memo1->Refresh();
    DeliverPendingEvents();
    QTRY_VERIFY(view->horizontalScrollBar()->isVisible());
    w->close();
    DeliverPendingEvents();
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// The print preview opens centred across the output window, as a dialog
// does, within the screen.
void TestScreenFit::previewOpensOverTheOutputWindow()
{
    pravex::ProgramSettings()->setValue(QStringLiteral("PreviewWindow/Size"), QSize(400, 300));
    PXout->Lines().Append("Pravex version 3");
    PXout->show();
    QVERIFY(QTest::qWaitForWindowExposed(PXout));
    QRect preview, output, area;
    AnswerNextModal([&](QWidget* modal) {
        preview = FrameOf(modal);
        output = FrameOf(PXout);
        area = modal->screen()->availableGeometry();
        CloseModal(modal);
    });
    PXout->PreviewClick();
    PXout->hide();
    const QString where = Describe(preview) + QStringLiteral(" over ") + Describe(output);
    QVERIFY2(area.contains(preview), qPrintable(where));
    QVERIFY2(std::abs(preview.center().x() - output.center().x()) <= 1, qPrintable(where));
}

void TestScreenFit::originalWindowsKeepTheirSizeOnTheScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("screen");
    for (const char* screen : {"small", "tiny"}) {
        for (const char* window : {"input", "output", "About"})
            QTest::newRow(qPrintable(QStringLiteral("%1 on %2").arg(QLatin1String(window), QLatin1String(screen))))
                << window << screen;
    }
}

// The input, output and About windows keep their fixed size and frame; their
// frame lies within the area where it fits, else its top-left corner (the
// title bar) does, and so do their menus, which hold every button's command.
void TestScreenFit::originalWindowsKeepTheirSizeOnTheScreen()
{
    QFETCH(QString, window);
    QFETCH(QString, screen);
    std::unique_ptr<TPXAbout> about;
    QWidget* w = PXIn;
    if (window == QLatin1String("output")) w = PXout;
    if (window == QLatin1String("About")) w = (about = std::make_unique<TPXAbout>()).get();
    QScreen* s = ScreenNamed(qPrintable(screen));
    // Placed on the screen first: the window's place tells its screen.
    w->move(s->geometry().topLeft() + QPoint(8, 8));
    w->setScreen(s);
    QRect frame, area;
    QSize fixed, minimum, maximum;
    QScreen* on = nullptr;
    QString unreachable;
    auto look = [&] {
        on = w->screen();
        if (window != QLatin1String("About")) unreachable = UnreachableButtons(w, on->availableGeometry());
        frame = FrameOf(w);
        area = on->availableGeometry();
        fixed = w->size();
        minimum = w->minimumSize();
        maximum = w->maximumSize();
    };
    if (window == QLatin1String("About")) {
        // A modal box: looked at while it is up.
        AnswerNextModal([&](QWidget* modal) {
            look();
            CloseModal(modal);
        });
        about->exec();
    } else {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        look();
        w->hide();
    }
    QCOMPARE(on, s);
    QCOMPARE(minimum, maximum);  // fixed
    QCOMPARE(fixed, minimum);
    const QString where = Describe(frame) + QStringLiteral(" on ") + Describe(area);
    QVERIFY2(area.contains(frame.topLeft()), qPrintable(where));
    // Within the area where it fits; else from the area's left or top edge.
    const bool fitsAcross = frame.width() <= area.width(), fitsDown = frame.height() <= area.height();
    QVERIFY2(fitsAcross ? frame.right() <= area.right() : frame.left() == area.left(), qPrintable(where));
    QVERIFY2(fitsDown ? frame.bottom() <= area.bottom() : frame.top() == area.top(), qPrintable(where));
    // The input window's frame, title bar and border included, is centred
    // where it fits.
    if (window == QLatin1String("input")) {
        if (fitsAcross) QVERIFY2(std::abs(frame.center().x() - area.center().x()) <= 1, qPrintable(where));
        if (fitsDown) QVERIFY2(std::abs(frame.center().y() - area.center().y()) <= 1, qPrintable(where));
    }
    // A button the screen cuts off is reached through the menu bar, which
    // stays in sight with the title bar. (The About window's one button is
    // Enter or Escape.)
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable));
}

int main(int argc, char** argv)
{
    // The screens, before the application object reads the platform.
    static QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    const QByteArray screens = QByteArray("{") + kFrames + kScreenList;
    if (!file.open(QIODevice::WriteOnly) || file.write(screens) < 0) qFatal("cannot write the screens' configuration");
    file.close();
    qputenv("PRAVEX_GUI_TEST_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kScale));
    ::pravex::guitest::PrepareGuiTestEnvironment();
    QApplication app(argc, argv);
    ::pravex::guitest::RequireAskedLocale();
    ::pravex::guitest::ModalWatchdog::Instance().Start();
    TestScreenFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_screenfit.moc"
