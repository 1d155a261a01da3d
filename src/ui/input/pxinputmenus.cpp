// The input window's menu bar: File (Load Info, Save Info, the recent
// scenarios, Exit), Tools (Design a herd test, Interpret a result, Design a survey) and Help (Help, About).
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <memory>

#include "ui/design/designwindow.h"
#include "ui/interpret/interpretwindow.h"
#include "ui/common/programsettings.h"
#include "ui/input/pxinput.h"
#include "ui/about/pxtitle.h"
#include "ui/survey/surveywindow.h"
#include "ui/common/toolwindow.h"

namespace pravex {

namespace {

constexpr char kDesignShortcut[] = "Ctrl+D";
constexpr char kInterpretShortcut[] = "Ctrl+I";
constexpr char kSurveyShortcut[] = "Ctrl+Shift+D";
// Not QKeySequence::Quit: some platforms' themes bind none.
constexpr char kExitShortcut[] = "Ctrl+Q";
constexpr char kCrunchShortcut[] = "Ctrl+R";
// Help > About's box of our own; the About window of start-up is shown once.
constexpr char kAboutBoxTitle[] = "About Pravex";
constexpr char kAboutBoxVersion[] = "Pravex version %1";

QAction* AddItem(QMenu* menu, const char* text, const QKeySequence& keys)
{
    QAction* action = menu->addAction(Latin1(text));
    action->setShortcut(keys);
    return action;
}

// A recent scenario's item: its number as the mnemonic, then the path
// (an '&' in it doubled so that it shows).
QString RecentItemText(int number, const QString& path)
{
    QString shown = QDir::toNativeSeparators(path);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(number).arg(shown);
}

}  // namespace

void TPXIn::BuildMenus()
{
    BuildFileMenu();
    QMenu* tools = MenuBar->addMenu(Latin1(kToolsMenu));
    DesignAction = AddItem(tools, kDesignItem, QKeySequence(Latin1(kDesignShortcut)));
    connect(DesignAction, &QAction::triggered, this, &TPXIn::DesignRequested);
    connect(this, &TPXIn::DesignRequested, this, [this] { pravex::ShowDesignWindow(this); });
    InterpretAction = AddItem(tools, kInterpretItem, QKeySequence(Latin1(kInterpretShortcut)));
    connect(InterpretAction, &QAction::triggered, this, &TPXIn::InterpretRequested);
    connect(this, &TPXIn::InterpretRequested, this, [this] { pravex::ShowInterpretWindow(this); });
    SurveyAction = AddItem(tools, kSurveyItem, QKeySequence(Latin1(kSurveyShortcut)));
    connect(SurveyAction, &QAction::triggered, this, &TPXIn::SurveyRequested);
    connect(this, &TPXIn::SurveyRequested, this, [this] { pravex::ShowSurveyWindow(this); });
    QMenu* help = MenuBar->addMenu(Latin1(kHelpMenu));
    HelpAction = AddItem(help, kHelpItem, QKeySequence::HelpContents);
    AboutAction = help->addAction(Latin1(kAboutItem));
    connect(HelpAction, &QAction::triggered, this, &TPXIn::HelpClick);
    connect(AboutAction, &QAction::triggered, this, &TPXIn::AboutClick);
}

void TPXIn::BuildFileMenu()
{
    QMenu* file = MenuBar->addMenu(Latin1(kFileMenu));
    CrunchAction = AddItem(file, kCrunchItem, QKeySequence(Latin1(kCrunchShortcut)));
    file->addSeparator();
    LoadAction = AddItem(file, kLoadInfoItem, QKeySequence::Open);
    SaveAction = AddItem(file, kSaveInfoItem, QKeySequence::Save);
    file->addSeparator();
    RecentMenu = file->addMenu(Latin1(kRecentMenu));
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    file->addSeparator();
    ExitAction = AddItem(file, kExitItem, QKeySequence(Latin1(kExitShortcut)));
    connect(CrunchAction, &QAction::triggered, this, &TPXIn::CrunchClick);
    connect(LoadAction, &QAction::triggered, this, &TPXIn::LoadInfoClick);
    connect(SaveAction, &QAction::triggered, this, &TPXIn::SaveInfoClick);
    connect(ExitAction, &QAction::triggered, this, &TPXIn::ExitbuttonClick);
    // The list is read when the menu opens: another run may have changed it.
    connect(file, &QMenu::aboutToShow, this, &TPXIn::FillRecentMenu);
    FillRecentMenu();
}

void TPXIn::FillRecentMenu()
{
    RecentMenu->clear();
    const QStringList recent = pravex::RecentScenarios();
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent.at(i);
        QAction* item = RecentMenu->addAction(RecentItemText(i + 1, path));
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] {
            LoadScenario(path);
            // A file that is gone leaves the list once it has failed to open
            // (one that exists but cannot be read stays: it may be mended).
            if (!QFileInfo::exists(path)) pravex::RemoveRecentScenario(path);
        });
    }
    if (recent.isEmpty()) RecentMenu->addAction(Latin1(kNoRecentItem))->setEnabled(false);
}

void TPXIn::HelpClick()
{
    SelectPage(pravex::InputPage::About);
    Memo1->setFocus(Qt::ShortcutFocusReason);
}

void TPXIn::AboutClick()
{
    QMessageBox box(QMessageBox::Information, Latin1(kAboutBoxTitle), Latin1(kAboutBoxVersion).arg(Latin1(PRAVEX_VERSION)),
                    QMessageBox::Ok, this);
    box.setInformativeText(QStringList{Latin1(kAboutDescription), Latin1(kAboutNotice), Latin1(kAboutLicence)}.join(
        QLatin1Char('\n')));
    box.exec();
}

DesignWindow* FindDesignWindow(const TPXIn* input) { return FindToolWindow<DesignWindow>(input); }
InterpretWindow* FindInterpretWindow(const TPXIn* input) { return FindToolWindow<InterpretWindow>(input); }
SurveyWindow* FindSurveyWindow(const TPXIn* input) { return FindToolWindow<SurveyWindow>(input); }

// The Design window's note on Use in report holds until the next edit here.
DesignWindow* ShowDesignWindow(TPXIn* input)
{
    return ShowToolWindow<DesignWindow>(input, [input] {
        auto* window = new DesignWindow(input, input->Tools());
        QObject::connect(input, &TPXIn::ScenarioEdited, window, &DesignWindow::ScenarioEdited);
        return window;
    });
}

InterpretWindow* ShowInterpretWindow(TPXIn* input)
{
    return ShowToolWindow<InterpretWindow>(input, [input] { return new InterpretWindow(input, input->Tools()); });
}

SurveyWindow* ShowSurveyWindow(TPXIn* input)
{
    return ShowToolWindow<SurveyWindow>(input, [input] { return new SurveyWindow(input, input->Tools()); });
}

}  // namespace pravex
