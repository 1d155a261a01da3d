// What the Tools windows' shell gives each of the Design, Interpret and
// Survey windows alike: Escape cancels a running job and closes the window
// when none runs, the newest entries win over a run still under way, the
// progress and Cancel show once a run has taken half a second, and the size
// is kept. Each case runs over the three windows; the runs are held by a
// latch, never timed.
#include "guitest.h"
#include "toolwindowstest.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QThreadPool>

#include "jobgate.h"
#include "ui/common/jobpool.h"
#include "ui/common/numericfield.h"
#include "ui/common/programsettings.h"
#include "ui/common/tooljob.h"
#include "ui/common/toolwindow.h"
#include "ui/design/designwindow.h"
#include "ui/input/pxinput.h"
#include "ui/interpret/interpretwindow.h"
#include "ui/output/pxoutput.h"
#include "ui/survey/surveywindow.h"

using namespace pravex;
using namespace pravex::guitest;

namespace {

// A window of the table, the entry each case edits with two values that
// give different answers, and the Tools menu's item that opens it.
struct ToolCase {
    const char* name;
    const char* sizeKey;
    const char* first;
    const char* second;
    const char* menuText;
    const char* shortcut;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
const ToolCase kCases[] = {
    {"Design", "DesignWindow/Size", "0.9", "0.8", "&Design a herd test...", "Ctrl+D", Qt::Key_D, Qt::ControlModifier},
    {"Interpret", "InterpretWindow/Size", "0.9", "0.8", "&Interpret a result...", "Ctrl+I", Qt::Key_I,
     Qt::ControlModifier},
    {"Survey", "SurveyWindow/Size", "0.02", "0.05", "Design a &survey...", "Ctrl+Shift+D", Qt::Key_D,
     Qt::ControlModifier | Qt::ShiftModifier},
};

const ToolCase& CaseNamed(const QString& name)
{
    for (const ToolCase& c : kCases)
        if (name == QLatin1String(c.name)) return c;
    return kCases[0];
}

ToolWindow* Open(const QString& name)
{
    if (name == QLatin1String("Design")) return ShowDesignWindow(PXIn);
    if (name == QLatin1String("Interpret")) return ShowInterpretWindow(PXIn);
    return ShowSurveyWindow(PXIn);
}

ToolWindow* Find(const QString& name)
{
    if (name == QLatin1String("Design")) return FindDesignWindow(PXIn);
    if (name == QLatin1String("Interpret")) return FindInterpretWindow(PXIn);
    return FindSurveyWindow(PXIn);
}

QAction* MenuItem(const QString& name)
{
    if (name == QLatin1String("Design")) return PXIn->DesignAction;
    if (name == QLatin1String("Interpret")) return PXIn->InterpretAction;
    return PXIn->SurveyAction;
}

// The test's sensitivity and the herd's size, as the window starts them from
// the input window's.
std::pair<NumericField*, NumericField*> TestAndHerd(ToolWindow* w)
{
    if (auto* d = qobject_cast<DesignWindow*>(w)) return {d->Sens, d->Herd};
    if (auto* i = qobject_cast<InterpretWindow*>(w)) return {i->Sens, i->Herd};
    auto* s = static_cast<SurveyWindow*>(w);
    return {s->Sens, s->HerdSize};
}

// The entry the cases edit: the test's sensitivity, the herd prevalence in
// the survey.
NumericField* Edited(ToolWindow* w)
{
    if (auto* d = qobject_cast<DesignWindow*>(w)) return d->Sens;
    if (auto* i = qobject_cast<InterpretWindow*>(w)) return i->Sens;
    return static_cast<SurveyWindow*>(w)->HerdPrevalence;
}

bool Idle(ToolWindow* w)
{
    return WaitFor([w] { return !w->Job()->Running(); });
}

// Holds the window's next run at its start, reporting 400 thousandths.
void HoldNextRun(ToolWindow* w, const std::shared_ptr<Latch>& latch)
{
    w->Job()->SetHold([latch](const std::atomic<bool>&, const std::function<void(int)>& progress) {
        progress(400);
        latch->Hold();
    });
    latch->Arm();
}

// Lets the held run go and waits until every run has ended, superseded ones
// included.
void ReleaseAndDrain(Latch& latch)
{
    latch.Release();
    JobPool().waitForDone();
    DeliverPendingEvents();
}

}  // namespace

class TestToolWindows : public MainWindowsTest {
    Q_OBJECT

private slots:
    void opensFromToolsMenuAndShortcut_data() { Windows(); }
    void opensFromToolsMenuAndShortcut();
    void escapeCancelsARunningJob_data() { Windows(); }
    void escapeCancelsARunningJob();
    void escapeClosesAnIdleWindow_data() { Windows(); }
    void escapeClosesAnIdleWindow();
    void newestEntriesWin_data() { Windows(); }
    void newestEntriesWin();
    void progressAndCancelAfterHalfASecond_data() { Windows(); }
    void progressAndCancelAfterHalfASecond();
    void sizeIsKept_data() { Windows(); }
    void sizeIsKept();
    void escapeInACellEndsItsEditOnly();

private:
    static void Windows()
    {
        QTest::addColumn<QString>("window");
        for (const ToolCase& c : kCases) QTest::newRow(c.name) << QString::fromLatin1(c.name);
    }
};

// The Tools menu's item and its shortcut open the one window, a child of
// the input window, its fields starting from the input window's test and
// herd; opened again, it is the same window.
void TestToolWindows::opensFromToolsMenuAndShortcut()
{
    QFETCH(QString, window);
    const ToolCase& c = CaseNamed(window);
    PXIn->Sens->setText(QStringLiteral("0.900"));
    PXIn->PopSize->setText(QStringLiteral("500"));
    PXIn->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(PXIn));
    QTest::keyClick(PXIn, c.key, c.modifiers);
    ToolWindow* w = Find(window);
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->parentWidget(), PXIn);
    QVERIFY2(MnemonicClash(w).isEmpty(), qPrintable(MnemonicClash(w)));
    const auto [sens, herd] = TestAndHerd(w);
    QCOMPARE(sens->text(), QStringLiteral("0.900"));
    QCOMPARE(herd->text(), QStringLiteral("500"));
    QCOMPARE(MenuItem(window)->text(), QString::fromLatin1(c.menuText));
    QCOMPARE(MenuItem(window)->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut)));
    MenuItem(window)->trigger();
    QCOMPARE(Find(window), w);
    QCOMPARE(PXIn->findChildren<ToolWindow*>().size(), 1);
    w->close();
    QVERIFY(WaitFor([&window] { return !Find(window); }));
    MenuItem(window)->trigger();
    MenuItem(window)->trigger();
    QVERIFY(Find(window));
    QCOMPARE(PXIn->findChildren<ToolWindow*>().size(), 1);
}

// Escape on a held run cancels it and leaves the window open; the answer
// it would have given is never shown.
void TestToolWindows::escapeCancelsARunningJob()
{
    QFETCH(QString, window);
    ToolWindow* w = Open(window);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(Idle(w));
    const auto latch = std::make_shared<Latch>();
    HoldNextRun(w, latch);
    Edited(w)->setText(QString::fromLatin1(CaseNamed(window).second));
    latch->Held();
    QVERIFY(w->Job()->Running());
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!w->Job()->Running());
    QCOMPARE(w->Status->text(), QStringLiteral("Cancelled"));
    QVERIFY(w->Answer->text().isEmpty());
    ReleaseAndDrain(*latch);
    QCOMPARE(Find(window), w);
    QVERIFY(w->isVisible());
    QVERIFY(w->Answer->text().isEmpty());
    QCOMPARE(w->Status->text(), QStringLiteral("Cancelled"));
}

// With no run under way, Escape closes the window, as it closes the Chart
// and Report windows.
void TestToolWindows::escapeClosesAnIdleWindow()
{
    QFETCH(QString, window);
    ToolWindow* w = Open(window);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(Idle(w));
    QVERIFY(!w->Answer->text().isEmpty());
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(WaitFor([&window] { return !Find(window); }));
}

// A run held on its worker is overtaken by a newer edit: the newer entries'
// answer shows, and the older run, let go afterwards, changes nothing. The
// answers are told apart by computing each again, unheld.
void TestToolWindows::newestEntriesWin()
{
    QFETCH(QString, window);
    const ToolCase& c = CaseNamed(window);
    ToolWindow* w = Open(window);
    QVERIFY(Idle(w));
    const auto answerTo = [w](const char* entry) {
        Edited(w)->setText(QString::fromLatin1(entry));
        return Idle(w) ? w->Answer->text() : QString();
    };
    const QString first = answerTo(c.first), second = answerTo(c.second);
    QVERIFY(!first.isEmpty());
    QVERIFY(!second.isEmpty());
    QVERIFY(first != second);
    answerTo(c.second);
    const auto latch = std::make_shared<Latch>();
    HoldNextRun(w, latch);
    Edited(w)->setText(QString::fromLatin1(c.first));
    latch->Held();
    Edited(w)->setText(QString::fromLatin1(c.second));  // passes the latch, which holds one run
    QVERIFY(Idle(w));
    QCOMPARE(w->Answer->text(), second);
    ReleaseAndDrain(*latch);
    QCOMPARE(w->Answer->text(), second);
    QVERIFY(!w->Job()->Running());
}

// The progress and Cancel stay hidden when a run starts and show once it
// has taken half a second, with the progress it reports; Cancel ends it.
// The run is held on its own thread, not the window's.
void TestToolWindows::progressAndCancelAfterHalfASecond()
{
    QFETCH(QString, window);
    ToolWindow* w = Open(window);
    QVERIFY(Idle(w));
    QVERIFY(w->CancelSearch->isHidden());
    const auto latch = std::make_shared<Latch>();
    HoldNextRun(w, latch);
    Edited(w)->setText(QString::fromLatin1(CaseNamed(window).second));
    QVERIFY(w->Job()->Running());
    QCOMPARE(w->Status->text(), QStringLiteral("Computing..."));
    QVERIFY(w->Progress->isHidden());  // the window has not run its events since
    QVERIFY(w->CancelSearch->isHidden());
    latch->Held();
    QVERIFY(latch->OffTheWindowsThread());
    QTRY_VERIFY_WITH_TIMEOUT(w->CancelSearch->isVisible(), kHangMs);
    QVERIFY(w->Progress->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(w->Progress->value(), 400, kHangMs);
    QTest::mouseClick(w->CancelSearch, Qt::LeftButton);
    QVERIFY(!w->Job()->Running());
    QCOMPARE(w->Status->text(), QStringLiteral("Cancelled"));
    QVERIFY(w->Progress->isHidden());
    QVERIFY(w->CancelSearch->isHidden());
    ReleaseAndDrain(*latch);
    // The next edit runs again, to its answer.
    Edited(w)->setText(QString::fromLatin1(CaseNamed(window).first));
    QVERIFY(Idle(w));
    QVERIFY(!w->Answer->text().isEmpty());
    QVERIFY(w->CancelSearch->isHidden());
}

// A size the user gives is kept under the window's key (in the test's own
// settings folder) and taken when the window opens again.
void TestToolWindows::sizeIsKept()
{
    QFETCH(QString, window);
    const QSize chosen(640, 420);  // within every window's minimum and the test screen
    ToolWindow* w = Open(window);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(Idle(w));
    QVERIFY(w->size() != chosen);
    w->resize(chosen);
    w->close();
    QVERIFY(WaitFor([&window] { return !Find(window); }));
    ProgramSettings()->sync();
    const QString file = ProgramSettings()->fileName();
    QVERIFY2(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")), qPrintable(file));
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(QLatin1String(CaseNamed(window).sizeKey)).toSize(), chosen);
    w = Open(window);
    QCOMPARE(w->size(), chosen);
    QVERIFY(Idle(w));
}

// Escape while a rounds cell is edited ends that edit, as in any table; the
// window stays open, and the next Escape closes it.
void TestToolWindows::escapeInACellEndsItsEditOnly()
{
    auto* w = ShowInterpretWindow(PXIn);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(Idle(w));
    w->Pages->setCurrentIndex(1);
    w->AddRoundClick();
    QTableWidgetItem* cell = w->RoundsTable->item(0, 0);
    QVERIFY(cell);
    const QString typed = cell->text();
    w->RoundsTable->setCurrentItem(cell);
    w->RoundsTable->editItem(cell);
    const QPointer<QWidget> editor = QApplication::focusWidget();
    QVERIFY(editor && w->RoundsTable->isAncestorOf(editor));
    QTest::keyClicks(editor, QStringLiteral("0.5"));
    QTest::keyClick(editor, Qt::Key_Escape);
    DeliverPendingEvents();
    QCOMPARE(FindInterpretWindow(PXIn), w);
    QTRY_VERIFY_WITH_TIMEOUT(!editor || !editor->isVisible(), kHangMs);  // the editor closed
    QCOMPARE(cell->text(), typed);  // the edit dropped
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(WaitFor([] { return !FindInterpretWindow(PXIn); }));
}

PRAVEX_GUI_TEST_MAIN(TestToolWindows)
#include "test_toolwindows.moc"
