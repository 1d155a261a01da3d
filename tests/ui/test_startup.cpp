// Start-up and the About window: the three windows created hidden, the About
// window alone and modal first, then the input window; Exit ends the run
// with exit code 0.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QUrl>

#include "blockingfolder.h"
#include "guitest.h"
#include "ui/common/programsettings.h"
#include "ui/common/numericfield.h"
#include "ui/input/pxinput.h"
#include "ui/output/pxoutput.h"
#include "ui/about/pxtitle.h"
#include "app/startup.h"

using pravex::guitest::AnswerNextModal;
using pravex::guitest::Designed;
using pravex::guitest::DesignFault;
using pravex::guitest::Fit;
using pravex::guitest::WaitFor;

using namespace pravex;
using namespace pravex::app;

namespace {

// What the screen held while the About window was up.
struct AboutSeen {
    bool seen = false;
    bool wasAbout = false;
    QStringList visibleWindows;
    QPoint centreOffset;
};

void AnswerAbout(AboutSeen& seen, const std::function<void()>& close)
{
    AnswerNextModal([&seen, close](QWidget* modal) {
        seen.seen = true;
        seen.wasAbout = modal == PXAbout;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) seen.visibleWindows << w->objectName();
        seen.centreOffset = modal->frameGeometry().center() - modal->screen()->availableGeometry().center();
        close();
    });
}

}  // namespace

class TestStartup : public pravex::guitest::GuiTest {
    Q_OBJECT

protected:
    void CleanupTest() override
    {
        if (PXIn) DestroyWindows();
    }

private slots:
    // First of all: once a file dialog has been made, Qt keeps its folder
    // for the whole process and no longer reads its settings for it.
    //
    // Every folder and file that Qt's settings and the program's name lies in
    // a share that does not answer. Start-up up to the input window on
    // screen, with its menus, looks at none of them; the dialogs wait until
    // the user opens one, and then start in the folder last used.
    void startUpLooksAtNoFolderOfTheSettings()
    {
        const QString share = TempPath(QStringLiteral("share"));
        QVERIFY(QDir().mkpath(share));
        const QString scenario = share + QStringLiteral("/herd.PVX");
        {
            QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
            qt.beginGroup(QStringLiteral("FileDialog"));
            qt.setValue(QStringLiteral("lastVisited"), QUrl::fromLocalFile(share));
            qt.setValue(QStringLiteral("history"), QStringList{QUrl::fromLocalFile(share).toString()});
            qt.setValue(QStringLiteral("shortcuts"), QStringList{QUrl::fromLocalFile(share).toString()});
        }
        for (const char* dialog : {pravex::kScenarioLoadDialog, pravex::kScenarioSaveDialog, pravex::kReportSaveDialog})
            pravex::RememberFolder(dialog, scenario);
        pravex::AddRecentScenario(scenario);
        pravex::ProgramSettings()->sync();

        pravex::guitest::BlockingFolder blocking(share);
        CreateWindows();
        AboutSeen seen;
        AnswerAbout(seen, [] { PXAbout->BitBtn1->click(); });
        ShowStartWindows();
        QVERIFY(QTest::qWaitForWindowExposed(PXIn));
        PXIn->RecentMenu->popup(PXIn->mapToGlobal(QPoint()));
        QVERIFY(WaitFor([] { return PXIn->RecentMenu->isVisible(); }));
        PXIn->RecentMenu->close();
        const QStringList touched = blocking.Touched();
        QVERIFY2(touched.isEmpty(), qPrintable(QStringLiteral("looked at: ") + touched.join(QStringLiteral(", "))));

        // Opened by the user: the dialog may look now, in the last folder.
        blocking.Release();
        QString folder;
        AnswerNextModal([&folder](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) folder = dialog->directory().absolutePath();
            pravex::guitest::CloseModal(modal);
        });
        PXIn->LoadInfoClick();
        QCOMPARE(folder, share);
    }

    // Created in order, all hidden; the input window's creation wrote the
    // defaults.
    void createsHiddenWindows()
    {
        CreateWindows();
        QVERIFY(PXIn && PXAbout && PXout);
        QVERIFY(!PXIn->isVisible());
        QVERIFY(!PXAbout->isVisible());
        QVERIFY(!PXout->isVisible());
        QCOMPARE(PXIn->StopSam->text(), QStringLiteral("80"));
        QCOMPARE(PXIn->Distributions->ItemIndex(), 1);
    }

    void closesAbout_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Enter presses OK") << true;
        QTest::newRow("the title bar's close") << false;
    }

    // The About window alone and centred, the input window hidden until it
    // closes, whichever way it is closed.
    void closesAbout()
    {
        QFETCH(bool, byEnter);
        CreateWindows();
        AboutSeen seen;
        bool inputHiddenMeanwhile = false;
        AnswerAbout(seen, [&] {
            inputHiddenMeanwhile = !PXIn->isVisible() && !PXout->isVisible();
            if (byEnter)
                QTest::keyClick(PXAbout->BitBtn1, Qt::Key_Return);
            else
                PXAbout->close();
        });
        ShowStartWindows();
        QVERIFY(seen.seen);
        QVERIFY(seen.wasAbout);
        QVERIFY(inputHiddenMeanwhile);
        QCOMPARE(seen.visibleWindows, QStringList{QStringLiteral("PXAbout")});
        QVERIFY2(seen.centreOffset.manhattanLength() <= 2, "About window not centred");
        QVERIFY(!PXAbout->isVisible());
        QVERIFY(PXIn->isVisible());
        QVERIFY(!PXout->isVisible());
    }

    // The About window's layout at 96 dpi.
    void aboutLayout()
    {
        CreateWindows();
        QCOMPARE(PXAbout->windowTitle(), QString());
        QCOMPARE(PXAbout->size(), QSize(424, 309));
        QCOMPARE(PXAbout->minimumSize(), PXAbout->maximumSize());
        QCOMPARE(PXAbout->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(PXAbout->Panel1->palette().color(QPalette::Window), QColor(0x80, 0, 0));
        QCOMPARE(PXAbout->Panel1->palette().color(QPalette::WindowText), QColor(0, 0xFF, 0));
        QVERIFY(PXAbout->Label1->font().bold() && PXAbout->Label1->font().italic());
        QCOMPARE(PXAbout->Label1->font().pixelSize(), 19);
        QCOMPARE(PXAbout->Label1->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0));
        QVERIFY(PXAbout->Label2->wordWrap());
        QVERIFY(PXAbout->Label4->wordWrap());
        QVERIFY(PXAbout->Label3->text().contains(QStringLiteral("Pravex developers")));
        QVERIFY(PXAbout->Label4->text().contains(QStringLiteral("GNU GPL version 3 or later")));

        // The design's figures. The wrapped labels keep their box's width and
        // grow downwards, the notice widens about its centre, where our
        // platform's wider font needs it.
        const Designed design[] = {
            {PXAbout->Panel1, {16, 16, 393, 217}},
            {PXAbout->Label1, {152, 24, 91, 24}, Fit::Exact, "Pravex"},
            {PXAbout->Label2, {65, 63, 243, 32}, Fit::Taller,
             "A program for calculating herd level (aggregate) sensitivity and specificity"},
            {PXAbout->Label3, {104, 112, 192, 16}, Fit::Wider},
            {PXAbout->Label4, {80, 144, 231, 48}, Fit::Taller},
            {PXAbout->BitBtn1, {168, 256, 89, 33}, Fit::Exact, "OK"},
        };
        for (const Designed& d : design) QVERIFY2(DesignFault(d).isEmpty(), qPrintable(DesignFault(d)));
        // What the design leaves open, the grown labels' sizes: every text
        // stays inside the panel's bevels.
        const QRect inside = PXAbout->Panel1->rect().adjusted(11, 11, -11, -11);
        for (QLabel* label : {PXAbout->Label1, PXAbout->Label2, PXAbout->Label3, PXAbout->Label4})
            QVERIFY2(inside.contains(label->geometry()), qPrintable(label->objectName()));
        QVERIFY(PXAbout->BitBtn1->isDefault());
    }

    // The whole run: the title, the About window, the input window, and Exit
    // ending the loop with exit code 0; the windows go with it.
    void runEndsWithExit()
    {
        AboutSeen seen;
        AnswerAbout(seen, [] { PXAbout->BitBtn1->click(); });
        QTimer exitWhenShown;
        exitWhenShown.setInterval(10);
        QObject::connect(&exitWhenShown, &QTimer::timeout, [&] {
            if (PXIn && PXIn->isVisible()) {
                exitWhenShown.stop();
                PXIn->Exitbutton->click();
            }
        });
        exitWhenShown.start();
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        QCOMPARE(RunPravex(*app), 0);
        QVERIFY(seen.wasAbout);
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Pravex"));
        QVERIFY(!PXIn && !PXAbout && !PXout);
    }
};

PRAVEX_GUI_TEST_MAIN(TestStartup)
#include "test_startup.moc"
