#include "app/startup.h"

#include <QApplication>
#include <QIcon>

#include "ui/input/pxinput.h"
#include "ui/output/pxoutput.h"
#include "ui/about/pxtitle.h"

// Q_INIT_RESOURCE declares the resource's initialiser in the scope it is
// used in; the initialiser itself is global, so the call is made out here.
static void InitPravexResources()
{
    Q_INIT_RESOURCE(pravex);
}

namespace pravex::app {

namespace {
constexpr char kWindowIcon[] = ":/pravex/pravex.png";
}

void SetApplicationTitle(QApplication& app)
{
    // The icon's resource lives in this static library: it is linked only
    // when referenced.
    InitPravexResources();
    // The name, not the display name: Qt would append a display name to
    // every window caption ("Pravex Input - Pravex").
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    app.setWindowIcon(QIcon(QString::fromLatin1(kWindowIcon)));
}

void CreateWindows()
{
    // The input window first: it is the main window, and its creation fills
    // every field with its default.
    PXIn = new TPXIn;
    PXAbout = new TPXAbout;
    PXout = new TPXout;
}

void ShowStartWindows()
{
    // The About window is, for a moment, the only window ever shown: its
    // closing must not count as the last window closing.
    const bool quitOnLastClosed = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    PXAbout->exec();
    PXIn->show();
    PXIn->raise();
    PXIn->activateWindow();
    QApplication::setQuitOnLastWindowClosed(quitOnLastClosed);
}

void DestroyWindows()
{
    delete PXout;
    PXout = nullptr;
    delete PXAbout;
    PXAbout = nullptr;
    delete PXIn;
    PXIn = nullptr;
}

int RunPravex(QApplication& app)
{
    SetApplicationTitle(app);
    CreateWindows();
    ShowStartWindows();
    QApplication::exec();
    DestroyWindows();
    return 0;
}

}  // namespace pravex::app
