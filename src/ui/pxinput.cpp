/*
 * Builds the input window, a fixed-size form whose tabs gather the figures for a report, and
 * carries out its four buttons. Construction creates the widgets, enters each number field in a
 * table indexed by FieldId and then fills the form from a default scenario. From there the input
 * travels as a pravex::Scenario: CurrentScenario reads the form into one, and WriteFields puts the
 * texts of one back into the number fields. Crunch checks such a copy, lets a ReportJob write to
 * the global output window PXout, which must exist by then, and shows that window if the job
 * completed.
 */
#include "pxinput.h"


#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <string>

#include "apperror.h"
#include "helptext.h"
#include "pxoutput.h"
#include "reportjob.h"
#include "scenariofile.h"
#include "widgets.h"

TPXIn* PXIn = nullptr;

using pravex::FieldId;

namespace {

constexpr int kFormFontPixels = 13;  // "System", height -13
constexpr int kSmallFontPixels = 11; // "MS Sans Serif", height -11

// The figures of a Box are left, top, width and height, the order in which BuildPrevalencePage
// fills one. The notebook thus ends at 16 + 441 = 457 across and 8 + 289 = 297 down, clear of the
// button row at 312; the last button, Crunch, ends at 457 as well.
constexpr Box kNotebook{16, 8, 441, 289};

// The notebook's page captions, in the order of pravex::InputPage.
constexpr std::array<const char*, pravex::kInputPageCount> kPageCaptions{"Tests", "Sampling", "Prevalence",
                                                                         "Cut-points", "About"};
// The caption is both the tab's title and the key by which ValidateInputs finds the page again
// through SelectPage, so no two pages may share one.
const char* PageCaption(pravex::InputPage page) { return kPageCaptions[static_cast<std::size_t>(page)]; }

// Page "Tests".
constexpr Box kLabel1{104, 24, 240, 16};
constexpr Box kPanel2{104, 64, 241, 145};
constexpr Spot kSensitivity{20, 32};
constexpr Spot kSpecificity{22, 104};
constexpr Box kSens{144, 24, 49, 24};
constexpr Box kSpec{144, 96, 49, 24};

// Page "Sampling".
constexpr Box kLabel4{128, 16, 178, 16};
constexpr Box kPanel1{16, 40, 401, 113};
constexpr Spot kStartSamL{23, 24};
constexpr Spot kStopSamL{144, 25};
constexpr Spot kStepSamL{272, 24};
constexpr Spot kLabel2{72, 64};
constexpr Spot kLabel5{56, 88};
constexpr Box kStartSam{64, 16, 57, 24};
constexpr Box kStopSam{184, 16, 57, 24};
constexpr Box kStepSam{312, 16, 57, 24};
constexpr Box kPopSize{184, 56, 57, 24};
constexpr Box kLabel3{128, 160, 168, 16};
constexpr Box kDistributions{16, 176, 401, 65};

// Page "Prevalence".
constexpr Box kLabel7{128, 24, 206, 16};
constexpr Box kPanel3{64, 48, 321, 193};
constexpr int kPrevalenceLabelLeft = 80;
constexpr std::array<int, 5> kPrevalenceLabelTops{25, 58, 89, 121, 152};
constexpr int kPrevLeft = 208;
// Indexed together with the label tops by the position of the field, with no bounds check; another
// prevalence field needs an entry in both arrays.
constexpr std::array<int, 5> kPrevTops{24, 56, 88, 120, 152};
constexpr int kRealFieldWidth = 49;
constexpr int kFieldHeight = 24;

// Page "Cut-points".
constexpr Box kLabel13{96, 24, 270, 16};
constexpr Box kPanel4{96, 72, 249, 129};
constexpr Spot kStartCutL{24, 32};
constexpr Spot kStopCutL{24, 80};
constexpr Box kStartCut{144, 32, 57, 24};
constexpr Box kStopCut{144, 80, 57, 24};

// Page "About".
constexpr Box kMemo1{24, 24, 385, 201};

// The button row.
constexpr Box kExitbutton{16, 312, 89, 33};
constexpr Box kSaveInfo{128, 312, 105, 33};
constexpr Box kLoadInfo{248, 312, 105, 33};
constexpr Box kCrunch{368, 312, 89, 33};

// Headings begin and end with a blank.
constexpr char kHeadingTests[] = " Enter test sensitivity and specificity ";
constexpr char kHeadingSampling[] = " Enter sample sizes to test ";
constexpr char kHeadingProtocol[] = " Select sampling protocol ";
constexpr char kHeadingPrevalence[] = " Enter prevalences to be tested ";
constexpr char kHeadingCutPoints[] = " Enter the range of cut-points to be tested ";

constexpr char kWithReplacementItem[] = "Sampling with replacement (binomial pd)";
constexpr char kWithoutReplacementItem[] = "Sampling without replacement (hypergeometric pd)";

QFrame* MakePanel(const char* objectName, QWidget* parent, const Box& box)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(Latin1(objectName));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    Place(panel, box);
    return panel;
}

// A scenario file dialog of Qt's own, the same for every user and one that
// a test can answer.
void SetUpFileDialog(QFileDialog* dialog, const char* objectName, QFileDialog::AcceptMode mode,
                     QFileDialog::FileMode files, const char* filter)
{
    dialog->setObjectName(Latin1(objectName));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(files);
    dialog->setNameFilter(Latin1(filter));
    dialog->setDefaultSuffix(Latin1(kScenarioSuffix));
}

// The hourglass for as long as the object lives, whatever way the scope ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. A copy would
    // restore a second time and could take away a cursor set elsewhere.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

// Gives each button its position in the list as its id, which lets ItemIndex and SetItemIndex pass
// numbers straight to the QButtonGroup. Group, layout and buttons belong to this widget as their
// Qt parent.
RadioGroup::RadioGroup(const QStringList& items, QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        group_->addButton(button, i);
        layout->addWidget(button);
    }
}

// Yields -1 while no button is checked, and CurrentScenario takes that over as it is.
int RadioGroup::ItemIndex() const { return group_->checkedId(); }

// An index without a button is ignored and the earlier choice stays: with two items, 2 changes
// nothing, and -1 does not clear the group.
void RadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}

// Null when no button has this index.
QRadioButton* RadioGroup::Item(int index) const { return qobject_cast<QRadioButton*>(group_->button(index)); }

// Turns a read-only file away while the dialog is still open: returning without the base class's
// accept leaves it up for another choice. A path that is not an existing regular file skips this
// test and goes on to QFileDialog, which deals with missing files and folders by its file mode.
void ScenarioOpenDialog::accept()
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo info(files.front());
        if (info.isFile() && !info.isWritable()) {
            QMessageBox::warning(this, windowTitle(), Latin1(kReadOnlyRefused).arg(QDir::toNativeSeparators(files.front())));
            return;
        }
    }
    QFileDialog::accept();
}

// Both file handlers get their path by calling ChooseFile, which starts out as RunFileDialog.
TPXIn::TPXIn(QWidget* parent) : QWidget(parent), ChooseFile(&TPXIn::RunFileDialog)
{
    setObjectName(QStringLiteral("PXIn"));
    setWindowTitle(Latin1(kInputCaption));
    // A fixed dialog frame: no resizing, no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(UiFont(kFormFontPixels));
    // The focus chain follows the order in which the controls are created,
    // which is the tab order: the notebook's pages, then Crunch, Exit, Save
    // Info, Load Info.
    BuildLayout();
    // The window is not visible yet, so Qt keeps this request until it is shown. Without it the
    // focus would start on the notebook, the first in the tab order.
    Crunch->setFocus();
    // Has to follow BuildLayout, because it writes through the pointers in fields_ and to
    // Distributions.
    FormCreate();
}

void TPXIn::BuildLayout()
{
    TabbedNotebook1 = new QTabWidget(this);
    TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
    Place(TabbedNotebook1, kNotebook);
    TabbedNotebook1->tabBar()->setFont(UiFont(kSmallFontPixels));
    // Every page first, then their controls: the focus chain follows the
    // order of creation.
    QWidget* tests = AddPage(PageCaption(pravex::InputPage::Tests));
    QWidget* sampling = AddPage(PageCaption(pravex::InputPage::Sampling));
    QWidget* prevalence = AddPage(PageCaption(pravex::InputPage::Prevalence));
    QWidget* cutPoints = AddPage(PageCaption(pravex::InputPage::CutPoints));
    QWidget* about = AddPage(PageCaption(pravex::InputPage::About));
    BuildTestsPage(tests);
    BuildSamplingPage(sampling);
    BuildPrevalencePage(prevalence);
    BuildCutPointsPage(cutPoints);
    BuildAboutPage(about);
    BuildButtons();
    BuildDialogs();
}

QWidget* TPXIn::AddPage(const char* caption)
{
    // Made without a parent because addTab hands the page to the notebook, which owns it from then
    // on.
    auto* page = new QWidget;
    page->setObjectName(Latin1(caption));
    TabbedNotebook1->addTab(page, Latin1(caption));
    return page;
}

// Besides returning the field, enters it in fields_ under its id, which is how the loops over all
// fields reach it without the named members. Those loops use each pointer unchecked, so every id
// in pravex::Fields() must have come through here before the first of them runs.
NumericField* TPXIn::AddField(FieldId id, QWidget* parent, const Box& box)
{
    auto* field = new NumericField(id, parent);
    Place(field, box);
    fields_[static_cast<std::size_t>(id)] = field;
    return field;
}

void TPXIn::BuildTestsPage(QWidget* page)
{
    Label1 = MakeHeading("Label1", kHeadingTests, page, kLabel1);
    Panel2 = MakePanel("Panel2", page, kPanel2);
    Sensitivity = MakeLabelAt("Sensitivity", QStringLiteral("Sensitivity"), Panel2, kSensitivity);
    Specificity = MakeLabelAt("Specificity", QStringLiteral("Specificity"), Panel2, kSpecificity);
    Sens = AddField(FieldId::Sens, Panel2, kSens);
    Spec = AddField(FieldId::Spec, Panel2, kSpec);
}

void TPXIn::BuildSamplingPage(QWidget* page)
{
    Label4 = MakeHeading("Label4", kHeadingSampling, page, kLabel4);
    Panel1 = MakePanel("Panel1", page, kPanel1);
    StartSamL = MakeLabelAt("StartSamL", QStringLiteral("Start"), Panel1, kStartSamL);
    StopSamL = MakeLabelAt("StopSamL", QStringLiteral("Stop"), Panel1, kStopSamL);
    StepSamL = MakeLabelAt("StepSamL", QStringLiteral("Step"), Panel1, kStepSamL);
    Label2 = MakeLabelAt("Label2", QStringLiteral("Population size"), Panel1, kLabel2);
    Label5 = MakeLabelAt("Label5", QStringLiteral("(required for sampling without replacement)"), Panel1, kLabel5);
    StartSam = AddField(FieldId::StartSam, Panel1, kStartSam);
    StopSam = AddField(FieldId::StopSam, Panel1, kStopSam);
    StepSam = AddField(FieldId::StepSam, Panel1, kStepSam);
    PopSize = AddField(FieldId::PopSize, Panel1, kPopSize);
    Label3 = MakeHeading("Label3", kHeadingProtocol, page, kLabel3);
    // An item's place in this list becomes its button id, and that number is what
    // Scenario::Distributions holds. The order must therefore agree with the values of
    // SamplingProtocol.
    Distributions = new RadioGroup({Latin1(kWithReplacementItem), Latin1(kWithoutReplacementItem)}, page);
    Distributions->setObjectName(QStringLiteral("Distributions"));
    Place(Distributions, kDistributions);
    // FormCreate sets the choice again from the default scenario, so this one lasts only if that
    // index has no button.
    Distributions->SetItemIndex(static_cast<int>(pravex::SamplingProtocol::WithReplacement));  // as designed
}

void TPXIn::BuildPrevalencePage(QWidget* page)
{
    Label7 = MakeHeading("Label7", kHeadingPrevalence, page, kLabel7);
    Panel3 = MakePanel("Panel3", page, kPanel3);
    // Holds the addresses of the members so that one loop can set five separately named pointers.
    // For i = 2 it makes the object "Prevalence3" with the text "Prevalence 3" at top 89 and
    // stores it in Prevalence3.
    QLabel** labels[] = {&Prevalence1, &Prevalence2, &Prevalence3, &Prevalence4, &Prevalence5};
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        const std::string name = "Prevalence" + std::to_string(i + 1);
        *labels[i] = MakeLabelAt(name.c_str(), QStringLiteral("Prevalence %1").arg(i + 1), Panel3,
                                 {kPrevalenceLabelLeft, kPrevalenceLabelTops[i]});
    }
    // The arrays count from 0 but PrevalenceField is called with numbers from 1: i = 4 stores the
    // field for PrevalenceField(5) in Prev5, at top 152.
    NumericField** fields[] = {&Prev1, &Prev2, &Prev3, &Prev4, &Prev5};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = AddField(pravex::PrevalenceField(static_cast<int>(i) + 1), Panel3,
                              {kPrevLeft, kPrevTops[i], kRealFieldWidth, kFieldHeight});
}

void TPXIn::BuildCutPointsPage(QWidget* page)
{
    Label13 = MakeHeading("Label13", kHeadingCutPoints, page, kLabel13);
    Panel4 = MakePanel("Panel4", page, kPanel4);
    StartCutL = MakeLabelAt("StartCutL", QStringLiteral("Start cut-point"), Panel4, kStartCutL);
    StopCutL = MakeLabelAt("StopCutL", QStringLiteral("Stop cut-point"), Panel4, kStopCutL);
    StartCut = AddField(FieldId::StartCut, Panel4, kStartCut);
    StopCut = AddField(FieldId::StopCut, Panel4, kStopCut);
}

void TPXIn::BuildAboutPage(QWidget* page)
{
    Memo1 = new QPlainTextEdit(page);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Place(Memo1, kMemo1);
    Memo1->setReadOnly(true);
    Memo1->setTabChangesFocus(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFont(UiFont(kSmallFontPixels));
    SetColours(Memo1, {{QPalette::Text, Qt::black}});
    Memo1->setPlainText(Latin1(kHelpText));
    Memo1->moveCursor(QTextCursor::Start);
}

void TPXIn::BuildButtons()
{
    // Created in the form's tab order: Crunch first.
    Crunch = MakeButton("Crunch", "Crunch", "Calculate and show results", this, kCrunch);
    Exitbutton = MakeButton("Exitbutton", "Exit", "Quit Pravex", this, kExitbutton);
    SaveInfo = MakeButton("SaveInfo", "Save Info", "Save input information", this, kSaveInfo);
    LoadInfo = MakeButton("LoadInfo", "Load Info", "Load input information", this, kLoadInfo);
    // The old "System" font had a single size, so its height -5 showed at the
    // form's size: bold at the form's size here.
    for (QPushButton* button : {SaveInfo, LoadInfo}) {
        button->setFont(UiFont(kFormFontPixels, true));
        SetColours(button, {{QPalette::ButtonText, Qt::black}});
    }
    connect(Crunch, &QPushButton::clicked, this, &TPXIn::CrunchClick);
    connect(Exitbutton, &QPushButton::clicked, this, &TPXIn::ExitbuttonClick);
    connect(SaveInfo, &QPushButton::clicked, this, &TPXIn::SaveInfoClick);
    connect(LoadInfo, &QPushButton::clicked, this, &TPXIn::LoadInfoClick);
}

// Both dialogs live as long as the window and are shown again and again, so a name or title set
// after one showing is there at the next.
void TPXIn::BuildDialogs()
{
    SaveDialog1 = new QFileDialog(this, Latin1(kSaveDialogTitle));
    SetUpFileDialog(SaveDialog1, "SaveDialog1", QFileDialog::AcceptSave, QFileDialog::AnyFile, kSaveDialogFilter);
    OpenDialog1 = new ScenarioOpenDialog(this, Latin1(kOpenDialogTitle));
    SetUpFileDialog(OpenDialog1, "OpenDialog1", QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
                    kOpenDialogFilter);
}

// Takes the starting values from a default-constructed Scenario, so they are not repeated in the
// form. The fields are written in the sequence of DefaultWriteOrder, not that of Fields().
void TPXIn::FormCreate()
{
    const pravex::Scenario defaults;
    for (FieldId id : pravex::DefaultWriteOrder()) FieldFor(id)->SetEntryText(defaults.Text(id));
    Distributions->SetItemIndex(defaults.Distributions);
}

// Centres the window at its first showing only; when it is hidden and shown again it stays where
// the user has put it.
void TPXIn::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (centred_) return;
    centred_ = true;
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // Steps back from the centre of the free area by half the window's size: a window 400 wide
        // would start 200 left of the centre. width() and height() do not count the frame and
        // title bar.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

NumericField* TPXIn::FieldFor(FieldId id) const { return fields_[static_cast<std::size_t>(id)]; }

// Copies the form as it stands and judges nothing itself, which is what lets ValidateInputs pass
// faulty entries on to CheckScenario.
pravex::Scenario TPXIn::CurrentScenario() const
{
    pravex::Scenario scenario;
    for (const pravex::FieldSpec& spec : pravex::Fields()) scenario.SetText(spec.id, FieldFor(spec.id)->EntryText());
    scenario.Distributions = Distributions->ItemIndex();
    return scenario;
}

void TPXIn::WriteFields(const pravex::Scenario& scenario)
{
    for (const pravex::FieldSpec& spec : pravex::Fields()) FieldFor(spec.id)->SetEntryText(scenario.Text(spec.id));
}

// Compares the whole tab text, case included. With an unknown caption the current page stays and
// the result is false.
bool TPXIn::SelectPage(const QString& caption)
{
    for (int i = 0; i < TabbedNotebook1->count(); ++i) {
        if (TabbedNotebook1->tabText(i) == caption) {
            TabbedNotebook1->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// Shows one modal box per failure, in the sequence CheckScenario gives them, and after each moves
// to the page and field concerned. After several failures the user is therefore left at the field
// of the last. The form is read once, before the first box; a single failure makes the result
// false.
bool TPXIn::ValidateInputs()
{
    bool result = true;
    for (const pravex::CheckFailure& failure : pravex::CheckScenario(CurrentScenario())) {
        QMessageBox box(QMessageBox::Critical, Latin1(kCheckErrorTitle), QString::fromStdString(failure.message),
                        QMessageBox::NoButton, this);
        // The only button serves as default and as escape button, so Enter and Escape both end the
        // box and the result of exec need not be looked at.
        QPushButton* retry = box.addButton(Latin1(kRetryButton), QMessageBox::AcceptRole);
        box.setDefaultButton(retry);
        box.setEscapeButton(retry);
        box.exec();
        // The page first: a field on a hidden page cannot take the focus.
        SelectPage(Latin1(PageCaption(failure.page)));
        FieldFor(failure.focus)->setFocus(Qt::OtherFocusReason);
        result = false;
    }
    return result;
}

void TPXIn::CrunchClick()
{
    // The handler waits in an event loop of its own; a second click meanwhile
    // must not start a second report into the same view.
    if (crunching_) return;
    if (!ValidateInputs()) return;
    // Raised only once the check has passed: a return for bad input with the flag up would make
    // every later click on Crunch do nothing.
    crunching_ = true;
    QString error;
    bool completed = false;
    {
        // The inner block ends the hourglass before an error or the output window is shown, so
        // neither appears under a wait cursor. Declared before the job, it is also destroyed after
        // it and covers the job's own clean-up.
        WaitCursor hourglass;
        ReportJob job(this, *PXout, ReportThreads);
        completed = job.Run(CurrentScenario(), CurrentCut, error);
    }
    crunching_ = false;
    // Tests for null, not for empty: the string starts out null, so an error whose text is empty
    // but not null still counts as one.
    if (!error.isNull()) {
        ShowApplicationError(this, error);
        return;
    }
    // A run that neither completed nor left an error ends here without showing anything.
    if (completed) PXout->exec();
}

// Tells the event loop to end with code 0 without first asking the windows to close, so no close
// event can hold it up.
void TPXIn::ExitbuttonClick() { QCoreApplication::exit(0); }

// An empty result stands for a cancelled dialog as well as for an accepted one without a file;
// both callers then return without touching anything.
std::optional<QString> TPXIn::RunFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.front();
}

void TPXIn::SaveInfoClick()
{
    const std::optional<QString> path = ChooseFile(*SaveDialog1);
    if (!path) return;
    // Set after the dialog was shown: it takes effect from the next showing.
    SaveDialog1->setWindowTitle(Latin1(kSaveDialogTitle));
    // Done before the file is written, so the dialog offers the same name again even when saving
    // fails.
    SaveDialog1->selectFile(*path);
    try {
        // Unlike Crunch, saving does not call ValidateInputs, so input that would fail its checks
        // is not held back here. What the conversion or the writing throws is caught in this slot,
        // since exceptions must not pass through Qt's event loop.
        pravex::SaveScenarioFile(LocalPath(*path), pravex::RecordFromScenario(CurrentScenario()));
    } catch (...) {
        ShowApplicationError(this, CurrentErrorText());
    }
}

void TPXIn::LoadInfoClick()
{
    const std::optional<QString> path = ChooseFile(*OpenDialog1);
    if (!path) return;
    OpenDialog1->setWindowTitle(Latin1(kOpenDialogTitleAfterLoad));
    OpenDialog1->selectFile(*path);
    // Declared outside the try block because it is needed after it; the return in the handler
    // keeps an unfilled record from being applied.
    pravex::ScenarioRecord record;
    try {
        record = pravex::LoadScenarioFile(LocalPath(*path));
    } catch (...) {
        ShowApplicationError(this, CurrentErrorText());
        return;
    }
    // Only after the file was read whole: a failed load changes no field.
    pravex::Scenario scenario = CurrentScenario();
    // Laid over what the form holds now rather than over a default scenario, so a field the record
    // does not set would keep its present entry.
    pravex::ApplyRecord(record, scenario);
    WriteFields(scenario);
}
