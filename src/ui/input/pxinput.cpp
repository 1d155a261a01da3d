#include "ui/input/pxinput.h"


#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <string>

#include "ui/common/apperror.h"
#include "ui/input/helptext.h"
#include "ui/common/programsettings.h"
#include "ui/output/pxoutput.h"
#include "ui/common/reportjob.h"
#include "scenario/scenariofile.h"
#include "ui/common/widgets.h"
#include "ui/common/windowsize.h"

namespace pravex {

TPXIn* PXIn = nullptr;

using pravex::FieldId;

namespace {

constexpr int kFormFontPixels = 13;  // "System", height -13
constexpr int kSmallFontPixels = 11; // "MS Sans Serif", height -11

constexpr Box kNotebook{16, 8, 441, 289};

// The notebook's page captions, in the order of pravex::InputPage.
constexpr std::array<const char*, pravex::kInputPageCount> kPageCaptions{"Tests", "Sampling", "Prevalence",
                                                                         "Cut-points", "About"};
const char* PageCaption(pravex::InputPage page) { return kPageCaptions[static_cast<std::size_t>(page)]; }

// The headings and panels of the pages.
constexpr Box kLabel1{104, 24, 240, 16};  // "Tests"
constexpr Box kPanel2{104, 64, 241, 145};
constexpr Box kLabel4{128, 16, 178, 16};  // "Sampling"
constexpr Box kPanel1{16, 40, 401, 113};
constexpr Box kLabel3{128, 160, 168, 16};
constexpr Box kDistributions{16, 176, 401, 65};
constexpr Box kLabel7{128, 24, 206, 16};  // "Prevalence"
constexpr Box kPanel3{64, 48, 321, 193};
constexpr Box kLabel13{96, 24, 270, 16};  // "Cut-points"
constexpr Box kPanel4{96, 72, 249, 129};

// The captions and fields in the panels, each panel's in the order of the
// focus chain.
using pravex::InputPage;
constexpr TPXIn::PanelLabel kPanelLabels[] = {
    {InputPage::Tests, &TPXIn::Sensitivity, "Sensitivity", "Sensitivity", {20, 32}},
    {InputPage::Tests, &TPXIn::Specificity, "Specificity", "Specificity", {22, 104}},
    {InputPage::Sampling, &TPXIn::StartSamL, "StartSamL", "Start", {23, 24}},
    {InputPage::Sampling, &TPXIn::StopSamL, "StopSamL", "Stop", {144, 25}},
    {InputPage::Sampling, &TPXIn::StepSamL, "StepSamL", "Step", {272, 24}},
    {InputPage::Sampling, &TPXIn::Label2, "Label2", "Population size", {72, 64}},
    {InputPage::Sampling, &TPXIn::Label5, "Label5", "(required for sampling without replacement)", {56, 88}},
    {InputPage::CutPoints, &TPXIn::StartCutL, "StartCutL", "Start cut-point", {24, 32}},
    {InputPage::CutPoints, &TPXIn::StopCutL, "StopCutL", "Stop cut-point", {24, 80}},
};
constexpr TPXIn::PanelField kPanelFields[] = {
    {InputPage::Tests, &TPXIn::Sens, FieldId::Sens, {144, 24, 49, 24}},
    {InputPage::Tests, &TPXIn::Spec, FieldId::Spec, {144, 96, 49, 24}},
    {InputPage::Sampling, &TPXIn::StartSam, FieldId::StartSam, {64, 16, 57, 24}},
    {InputPage::Sampling, &TPXIn::StopSam, FieldId::StopSam, {184, 16, 57, 24}},
    {InputPage::Sampling, &TPXIn::StepSam, FieldId::StepSam, {312, 16, 57, 24}},
    {InputPage::Sampling, &TPXIn::PopSize, FieldId::PopSize, {184, 56, 57, 24}},
    {InputPage::CutPoints, &TPXIn::StartCut, FieldId::StartCut, {144, 32, 57, 24}},
    {InputPage::CutPoints, &TPXIn::StopCut, FieldId::StopCut, {144, 80, 57, 24}},
};

// The prevalences' labels and fields, one each in the order of the
// prevalences.
constexpr QLabel* TPXIn::*kPrevalenceLabels[] = {&TPXIn::Prevalence1, &TPXIn::Prevalence2, &TPXIn::Prevalence3,
                                                 &TPXIn::Prevalence4, &TPXIn::Prevalence5};
constexpr int kPrevalenceLabelLeft = 80;
constexpr int kPrevalenceLabelTops[] = {25, 58, 89, 121, 152};
constexpr NumericField* TPXIn::*kPrevalenceFields[] = {&TPXIn::Prev1, &TPXIn::Prev2, &TPXIn::Prev3, &TPXIn::Prev4,
                                                       &TPXIn::Prev5};
constexpr int kPrevLeft = 208;
constexpr int kPrevTops[] = {24, 56, 88, 120, 152};
constexpr int kRealFieldWidth = 49;
constexpr int kFieldHeight = 24;
static_assert(std::size(kPrevalenceLabels) == pravex::kPrevalenceCount &&
              std::size(kPrevalenceLabelTops) == pravex::kPrevalenceCount &&
              std::size(kPrevalenceFields) == pravex::kPrevalenceCount &&
              std::size(kPrevTops) == pravex::kPrevalenceCount);

// Page "About".
constexpr Box kMemo1{24, 24, 385, 201};

// The button row.
constexpr ButtonSpec kExitbutton{"Exitbutton", "Exit", "Quit Pravex", {16, 312, 89, 33}};
constexpr ButtonSpec kSaveInfo{"SaveInfo", "Save Info", "Save input information", {128, 312, 105, 33}};
constexpr ButtonSpec kLoadInfo{"LoadInfo", "Load Info", "Load input information", {248, 312, 105, 33}};
constexpr ButtonSpec kCrunch{"Crunch", "Crunch", "Calculate and show results", {368, 312, 89, 33}};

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
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The run time's message, and under it the file's name and, where it is
// known, the cause in the system's words.
void ShowFileFailure(QWidget* parent, const QString& path, const pravex::FileFailure& failure)
{
    QString detail = QDir::toNativeSeparators(path);
    if (!failure.cause.empty()) detail += QLatin1Char('\n') + QString::fromLocal8Bit(failure.cause);
    ShowApplicationError(parent, QString::fromLocal8Bit(failure.message), detail);
}

}  // namespace

RadioGroup::RadioGroup(const QStringList& items, QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        group_->addButton(button, i);
        layout->addWidget(button);
    }
}

int RadioGroup::ItemIndex() const { return group_->checkedId(); }

void RadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}

QRadioButton* RadioGroup::Item(int index) const { return qobject_cast<QRadioButton*>(group_->button(index)); }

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

TPXIn::TPXIn(QWidget* parent) : QWidget(parent), ChooseFile(&TPXIn::RunFileDialog)
{
    setObjectName(QStringLiteral("PXIn"));
    setWindowTitle(Latin1(kInputCaption));
    // A fixed dialog frame: no resizing, no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(UiFont(kFormFontPixels));
    BuildFrame();
    // The focus chain follows the order in which the controls are created,
    // which is the tab order: the notebook's pages, then Crunch, Exit, Save
    // Info, Load Info.
    BuildLayout();
    BuildMenus();
    Crunch->setFocus();
    FormCreate();
    layout()->activate();  // the fixed size, now that the menus are known
}

void TPXIn::BuildFrame()
{
    const MenuFrame frame = BuildMenuFrame(this, kClientWidth, kClientHeight, "Client");
    MenuBar = frame.menuBar;
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    Client = frame.client;
}

void TPXIn::BuildLayout()
{
    TabbedNotebook1 = new QTabWidget(Client);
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
}

QWidget* TPXIn::AddPage(const char* caption)
{
    auto* page = new QWidget;
    page->setObjectName(Latin1(caption));
    TabbedNotebook1->addTab(page, Latin1(caption));
    return page;
}

NumericField* TPXIn::AddField(FieldId id, QWidget* parent, const Box& box)
{
    auto* field = new NumericField(id, parent);
    Place(field, box);
    fields_[static_cast<std::size_t>(id)] = field;
    // Enter in an entry field runs Crunch, as if its button were pressed.
    connect(field, &QLineEdit::returnPressed, this, &TPXIn::CrunchClick);
    connect(field, &QLineEdit::textChanged, this, &TPXIn::ScenarioEdited);
    return field;
}

QFrame* TPXIn::AddPanel(const char* objectName, InputPage page, QWidget* pageWidget, const Box& box)
{
    QFrame* panel = MakePanel(objectName, pageWidget, box);
    for (const PanelLabel& label : kPanelLabels)
        if (label.page == page) this->*label.member = MakeLabelAt(label.name, Latin1(label.caption), panel, label.at);
    for (const PanelField& field : kPanelFields)
        if (field.page == page) this->*field.member = AddField(field.id, panel, field.box);
    return panel;
}

void TPXIn::BuildTestsPage(QWidget* page)
{
    Label1 = MakeHeading("Label1", kHeadingTests, page, kLabel1);
    Panel2 = AddPanel("Panel2", InputPage::Tests, page, kPanel2);
}

void TPXIn::BuildSamplingPage(QWidget* page)
{
    Label4 = MakeHeading("Label4", kHeadingSampling, page, kLabel4);
    Panel1 = AddPanel("Panel1", InputPage::Sampling, page, kPanel1);
    Label3 = MakeHeading("Label3", kHeadingProtocol, page, kLabel3);
    Distributions = new RadioGroup({Latin1(kWithReplacementItem), Latin1(kWithoutReplacementItem)}, page);
    Distributions->setObjectName(QStringLiteral("Distributions"));
    Place(Distributions, kDistributions);
    Distributions->SetItemIndex(static_cast<int>(pravex::SamplingProtocol::WithReplacement));  // as designed
    for (int i = 0; i < 2; ++i) connect(Distributions->Item(i), &QRadioButton::toggled, this, &TPXIn::ScenarioEdited);
}

void TPXIn::BuildPrevalencePage(QWidget* page)
{
    Label7 = MakeHeading("Label7", kHeadingPrevalence, page, kLabel7);
    Panel3 = AddPanel("Panel3", InputPage::Prevalence, page, kPanel3);
    for (int k = 1; k <= pravex::kPrevalenceCount; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const std::string name = "Prevalence" + std::to_string(k);
        this->*kPrevalenceLabels[i] = MakeLabelAt(name.c_str(), QStringLiteral("Prevalence %1").arg(k), Panel3,
                                                  {kPrevalenceLabelLeft, kPrevalenceLabelTops[i]});
    }
    for (int k = 1; k <= pravex::kPrevalenceCount; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        this->*kPrevalenceFields[i] = AddField(pravex::PrevalenceField(k), Panel3,
                                               {kPrevLeft, kPrevTops[i], kRealFieldWidth, kFieldHeight});
    }
}

void TPXIn::BuildCutPointsPage(QWidget* page)
{
    Label13 = MakeHeading("Label13", kHeadingCutPoints, page, kLabel13);
    Panel4 = AddPanel("Panel4", InputPage::CutPoints, page, kPanel4);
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
    Crunch = MakeButton(kCrunch, Client);
    Exitbutton = MakeButton(kExitbutton, Client);
    SaveInfo = MakeButton(kSaveInfo, Client);
    LoadInfo = MakeButton(kLoadInfo, Client);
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

QFileDialog& TPXIn::SaveDialog()
{
    if (!SaveDialog1) {
        SaveDialog1 = new QFileDialog(this, Latin1(kSaveDialogTitle), pravex::StartFolder(pravex::kScenarioSaveDialog));
        SetUpFileDialog(SaveDialog1, "SaveDialog1", QFileDialog::AcceptSave, QFileDialog::AnyFile,
                        kSaveDialogFilter);
    }
    return *SaveDialog1;
}

ScenarioOpenDialog& TPXIn::OpenDialog()
{
    if (!OpenDialog1) {
        OpenDialog1 =
            new ScenarioOpenDialog(this, Latin1(kOpenDialogTitle), pravex::StartFolder(pravex::kScenarioLoadDialog));
        SetUpFileDialog(OpenDialog1, "OpenDialog1", QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
                        kOpenDialogFilter);
    }
    return *OpenDialog1;
}

void TPXIn::FormCreate()
{
    ConnectModel();
    const pravex::Scenario defaults;
    for (FieldId id : pravex::DefaultWriteOrder()) FieldFor(id)->SetEntryText(defaults.Text(id));
    Distributions->SetItemIndex(defaults.Distributions);
}

void TPXIn::ConnectModel()
{
    for (const pravex::FieldSpec& spec : pravex::Fields()) {
        NumericField* field = FieldFor(spec.id);
        connect(field, &QLineEdit::textChanged, this,
                [this, field, id = spec.id] { model_.SetText(id, field->EntryText()); });
    }
    for (int i = 0; Distributions->Item(i) != nullptr; ++i)
        connect(Distributions->Item(i), &QAbstractButton::toggled, this, [this, i](bool checked) {
            if (checked) model_.SetProtocol(i);
        });
    model_.Shown = [this](const pravex::Scenario& s, std::optional<pravex::InputPage> page) { ShowScenario(s, page); };
}

void TPXIn::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (centred_) return;
    centred_ = true;
    // A screen smaller than the window keeps its title bar in sight.
    pravex::CentreOnScreen(*this);
}

NumericField* TPXIn::FieldFor(FieldId id) const { return fields_[static_cast<std::size_t>(id)]; }

void TPXIn::ShowScenario(const pravex::Scenario& scenario, std::optional<pravex::InputPage> page)
{
    for (const pravex::FieldSpec& spec : pravex::Fields()) FieldFor(spec.id)->SetEntryText(scenario.Text(spec.id));
    Distributions->SetItemIndex(scenario.Distributions);
    if (page) SelectPage(*page);
}

void TPXIn::SelectPage(pravex::InputPage page) { TabbedNotebook1->setCurrentIndex(static_cast<int>(page)); }

bool TPXIn::ValidateInputs()
{
    bool result = true;
    for (const pravex::CheckFailure& failure : model_.Checks()) {
        QMessageBox box(QMessageBox::Critical, Latin1(kCheckErrorTitle), QString::fromStdString(failure.message),
                        QMessageBox::NoButton, this);
        QPushButton* retry = box.addButton(Latin1(kRetryButton), QMessageBox::AcceptRole);
        box.setDefaultButton(retry);
        box.setEscapeButton(retry);
        box.exec();
        // The page first: a field on a hidden page cannot take the focus.
        SelectPage(failure.page);
        FieldFor(failure.focus)->setFocus(Qt::OtherFocusReason);
        result = false;
    }
    return result;
}

std::vector<FieldId> TPXIn::MarkRefusedFields()
{
    const std::vector<FieldId> refused = model_.EntryErrors();
    for (FieldId id : refused) FieldFor(id)->MarkError();
    return refused;
}

bool TPXIn::RefuseEntryErrors()
{
    const std::vector<FieldId> refused = MarkRefusedFields();
    if (refused.empty()) return false;
    FieldFor(refused.front())->ShowEntryError();
    ShowField(refused.front());
    return true;
}

void TPXIn::ShowField(FieldId id)
{
    // The page first: a field on a hidden page cannot take the focus.
    SelectPage(pravex::FieldPage(id));
    FieldFor(id)->setFocus(Qt::OtherFocusReason);
}

void TPXIn::CrunchClick()
{
    // The handler waits in an event loop of its own; a second click meanwhile
    // must not start a second report into the same view.
    if (crunching_) return;
    if (RefuseEntryErrors()) return;
    if (!ValidateInputs()) return;
    crunching_ = true;
    QString error;
    bool completed = false;
    {
        WaitCursor hourglass;
        ReportJob job(this, PXout->Session(), PXout->Lines(), ReportThreads, ReportGate);
        completed = job.Run(model_.Current(), model_.ScenarioName(), error);
        if (const std::optional<pravex::Count> cut = job.SectionStarted()) CurrentCut = *cut;
    }
    crunching_ = false;
    if (!error.isNull()) {
        ShowApplicationError(this, error);
        return;
    }
    if (completed) PXout->exec();
}

void TPXIn::ExitbuttonClick() { QCoreApplication::exit(0); }

std::optional<QString> TPXIn::RunFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.front();
}

bool TPXIn::ConfirmSaveAsZero()
{
    const std::vector<FieldId> refused = MarkRefusedFields();
    if (refused.empty()) return true;
    QMessageBox box(QMessageBox::Warning, Latin1(kFieldsTitle), Latin1(kSaveAsZero) + FieldLines(refused),
                    QMessageBox::Save | QMessageBox::Cancel, this);
    box.setInformativeText(Latin1(kSaveAnyway));
    box.setDefaultButton(QMessageBox::Cancel);
    if (box.exec() == QMessageBox::Save) return true;
    ShowField(refused.front());
    return false;
}

void TPXIn::MarkLoadedOutOfRange(const QString& path, const std::vector<FieldId>& refused)
{
    if (refused.empty()) return;
    for (FieldId id : refused) FieldFor(id)->MarkError();
    QMessageBox box(QMessageBox::Warning, Latin1(kFieldsTitle),
                    Latin1(kLoadedOutOfRange).arg(QDir::toNativeSeparators(path)) + FieldLines(refused),
                    QMessageBox::Ok, this);
    box.exec();
    // The box has named them: leaving one unedited tells it no more.
    for (FieldId id : refused) FieldFor(id)->MarkErrorTold();
    ShowField(refused.front());
}

QString TPXIn::FieldLines(const std::vector<FieldId>& ids) const
{
    QString lines;
    for (FieldId id : ids) {
        QString entry = FieldFor(id)->text().trimmed();
        if (entry.isEmpty()) entry = Latin1(kBlankEntry);
        lines += QLatin1Char('\n') + Latin1(kFieldLine).arg(Latin1(pravex::FieldTitle(id)), entry,
                                                            QString::fromStdString(pravex::FieldRangeText(id)));
    }
    return lines;
}

void TPXIn::SaveInfoClick()
{
    if (!ConfirmSaveAsZero()) return;
    QFileDialog& dialog = SaveDialog();
    const std::optional<QString> path = ChooseFile(dialog);
    if (!path) return;
    // Set after the dialog was shown: it takes effect from the next showing.
    dialog.setWindowTitle(Latin1(kSaveDialogTitle));
    dialog.selectFile(*path);
    pravex::RememberFolder(pravex::kScenarioSaveDialog, *path);
    const pravex::SaveOutcome saved = model_.Save(LocalPath(*path), QFileInfo(*path).fileName().toStdString());
    if (!saved.saved) return ShowFileFailure(this, *path, saved.failure);
    pravex::AddRecentScenario(*path);
}

void TPXIn::LoadInfoClick()
{
    QFileDialog& dialog = OpenDialog();
    const std::optional<QString> path = ChooseFile(dialog);
    if (!path) return;
    dialog.setWindowTitle(Latin1(kOpenDialogTitleAfterLoad));
    dialog.selectFile(*path);
    pravex::RememberFolder(pravex::kScenarioLoadDialog, *path);
    LoadScenario(*path);
}

void TPXIn::LoadScenario(const QString& path)
{
    // A failed load changes no field.
    const pravex::LoadOutcome loaded = model_.Load(LocalPath(path), QFileInfo(path).fileName().toStdString());
    if (!loaded.loaded) return ShowFileFailure(this, path, loaded.failure);
    pravex::AddRecentScenario(path);
    MarkLoadedOutOfRange(path, loaded.outOfRange);
}

}  // namespace pravex
