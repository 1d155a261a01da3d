#include "pxinput.h"

#include "layout.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QFutureWatcher>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <string>

#include "apperror.h"
#include "fastreport.h"
#include "helptext.h"
#include "pxoutput.h"
#include "scenariofile.h"

TPXIn* PXIn = nullptr;

using pravex::FieldId;

namespace {

struct Spot {
    int left, top;
};

constexpr int kFormFontPixels = 13;  // "System", height -13
constexpr int kSmallFontPixels = 11; // "MS Sans Serif", height -11

constexpr Box kNotebook{16, 8, 441, 289};

// The notebook's page captions, in the order of pravex::InputPage.
constexpr std::array<const char*, pravex::kInputPageCount> kPageCaptions{"Tests", "Sampling", "Prevalence",
                                                                         "Cut-points", "About"};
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

// The progress box: shown once a report has taken this long, updated this
// often, its bar in this many steps.
constexpr int kProgressDelayMs = 500;
constexpr int kProgressUpdateMs = 100;
constexpr int kProgressSteps = 1000;

// Headings begin and end with a blank.
constexpr char kHeadingTests[] = " Enter test sensitivity and specificity ";
constexpr char kHeadingSampling[] = " Enter sample sizes to test ";
constexpr char kHeadingProtocol[] = " Select sampling protocol ";
constexpr char kHeadingPrevalence[] = " Enter prevalences to be tested ";
constexpr char kHeadingCutPoints[] = " Enter the range of cut-points to be tested ";

constexpr char kWithReplacementItem[] = "Sampling with replacement (binomial pd)";
constexpr char kWithoutReplacementItem[] = "Sampling without replacement (hypergeometric pd)";


QFont UiFont(int pixels, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QString Latin1(const char* text) { return QString::fromLatin1(text); }

QLabel* MakeLabel(const char* objectName, const QString& text, QWidget* parent, const Spot& at)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(Latin1(objectName));
    label->move(at.left, at.top);
    label->adjustSize();
    return label;
}

QLabel* MakeHeading(const char* objectName, const char* text, QWidget* parent, const Box& box)
{
    auto* label = new QLabel(Latin1(text), parent);
    label->setObjectName(Latin1(objectName));
    // Our platform font is wider than the one the box was designed for: a
    // heading keeps its box's centre and grows to show its whole caption.
    const int width = std::max(box.width, label->sizeHint().width());
    label->setGeometry(box.left + box.width / 2 - width / 2, box.top, width, box.height);
    label->setAutoFillBackground(true);
    QPalette colours = label->palette();
    colours.setColor(QPalette::Window, Qt::yellow);
    colours.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(colours);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QFrame* MakePanel(const char* objectName, QWidget* parent, const Box& box)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(Latin1(objectName));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    Place(panel, box);
    return panel;
}

QPushButton* MakeButton(const char* objectName, const char* text, const char* hint, QWidget* parent, const Box& box)
{
    auto* button = new QPushButton(Latin1(text), parent);
    button->setObjectName(Latin1(objectName));
    button->setToolTip(Latin1(hint));
    // Enter presses the focused button, as Space does: users of this window
    // tab to Crunch and press Enter.
    button->setAutoDefault(true);
    Place(button, box);
    return button;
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
    setFixedSize(kClientWidth, kClientHeight);
    setFont(UiFont(kFormFontPixels));
    // The focus chain follows the order in which the controls are created,
    // which is the tab order: the notebook's pages, then Crunch, Exit, Save
    // Info, Load Info.
    BuildLayout();
    Crunch->setFocus();
    FormCreate();
}

void TPXIn::BuildLayout()
{
    TabbedNotebook1 = new QTabWidget(this);
    TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
    Place(TabbedNotebook1, kNotebook);
    TabbedNotebook1->tabBar()->setFont(UiFont(kSmallFontPixels));
    auto addPage = [this](const char* caption) {
        auto* page = new QWidget;
        page->setObjectName(Latin1(caption));
        TabbedNotebook1->addTab(page, Latin1(caption));
        return page;
    };
    QWidget* tests = addPage(PageCaption(pravex::InputPage::Tests));
    QWidget* sampling = addPage(PageCaption(pravex::InputPage::Sampling));
    QWidget* prevalence = addPage(PageCaption(pravex::InputPage::Prevalence));
    QWidget* cutPoints = addPage(PageCaption(pravex::InputPage::CutPoints));
    QWidget* about = addPage(PageCaption(pravex::InputPage::About));

    auto field = [this](FieldId id, QWidget* parent, const Box& box) {
        auto* f = new NumericField(id, parent);
        Place(f, box);
        fields_[static_cast<std::size_t>(id)] = f;
        return f;
    };

    Label1 = MakeHeading("Label1", kHeadingTests, tests, kLabel1);
    Panel2 = MakePanel("Panel2", tests, kPanel2);
    Sensitivity = MakeLabel("Sensitivity", QStringLiteral("Sensitivity"), Panel2, kSensitivity);
    Specificity = MakeLabel("Specificity", QStringLiteral("Specificity"), Panel2, kSpecificity);
    Sens = field(FieldId::Sens, Panel2, kSens);
    Spec = field(FieldId::Spec, Panel2, kSpec);

    Label4 = MakeHeading("Label4", kHeadingSampling, sampling, kLabel4);
    Panel1 = MakePanel("Panel1", sampling, kPanel1);
    StartSamL = MakeLabel("StartSamL", QStringLiteral("Start"), Panel1, kStartSamL);
    StopSamL = MakeLabel("StopSamL", QStringLiteral("Stop"), Panel1, kStopSamL);
    StepSamL = MakeLabel("StepSamL", QStringLiteral("Step"), Panel1, kStepSamL);
    Label2 = MakeLabel("Label2", QStringLiteral("Population size"), Panel1, kLabel2);
    Label5 = MakeLabel("Label5", QStringLiteral("(required for sampling without replacement)"), Panel1, kLabel5);
    StartSam = field(FieldId::StartSam, Panel1, kStartSam);
    StopSam = field(FieldId::StopSam, Panel1, kStopSam);
    StepSam = field(FieldId::StepSam, Panel1, kStepSam);
    PopSize = field(FieldId::PopSize, Panel1, kPopSize);
    Label3 = MakeHeading("Label3", kHeadingProtocol, sampling, kLabel3);
    Distributions = new RadioGroup({Latin1(kWithReplacementItem), Latin1(kWithoutReplacementItem)}, sampling);
    Distributions->setObjectName(QStringLiteral("Distributions"));
    Place(Distributions, kDistributions);
    Distributions->SetItemIndex(static_cast<int>(pravex::SamplingProtocol::WithReplacement));  // as designed

    Label7 = MakeHeading("Label7", kHeadingPrevalence, prevalence, kLabel7);
    Panel3 = MakePanel("Panel3", prevalence, kPanel3);
    std::array<QLabel*, 5> prevalenceLabels{};
    for (std::size_t i = 0; i < prevalenceLabels.size(); ++i) {
        const QString caption = QStringLiteral("Prevalence %1").arg(i + 1);
        const std::string name = "Prevalence" + std::to_string(i + 1);
        prevalenceLabels[i] = MakeLabel(name.c_str(), caption, Panel3, {kPrevalenceLabelLeft, kPrevalenceLabelTops[i]});
    }
    Prevalence1 = prevalenceLabels[0];
    Prevalence2 = prevalenceLabels[1];
    Prevalence3 = prevalenceLabels[2];
    Prevalence4 = prevalenceLabels[3];
    Prevalence5 = prevalenceLabels[4];
    std::array<NumericField*, 5> prevs{};
    for (std::size_t i = 0; i < prevs.size(); ++i)
        prevs[i] = field(pravex::PrevalenceField(static_cast<int>(i) + 1), Panel3,
                         {kPrevLeft, kPrevTops[i], kRealFieldWidth, kFieldHeight});
    Prev1 = prevs[0];
    Prev2 = prevs[1];
    Prev3 = prevs[2];
    Prev4 = prevs[3];
    Prev5 = prevs[4];

    Label13 = MakeHeading("Label13", kHeadingCutPoints, cutPoints, kLabel13);
    Panel4 = MakePanel("Panel4", cutPoints, kPanel4);
    StartCutL = MakeLabel("StartCutL", QStringLiteral("Start cut-point"), Panel4, kStartCutL);
    StopCutL = MakeLabel("StopCutL", QStringLiteral("Stop cut-point"), Panel4, kStopCutL);
    StartCut = field(FieldId::StartCut, Panel4, kStartCut);
    StopCut = field(FieldId::StopCut, Panel4, kStopCut);

    Memo1 = new QPlainTextEdit(about);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Place(Memo1, kMemo1);
    Memo1->setReadOnly(true);
    Memo1->setTabChangesFocus(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFont(UiFont(kSmallFontPixels));
    QPalette memoColours = Memo1->palette();
    memoColours.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(memoColours);
    Memo1->setPlainText(Latin1(kHelpText));
    Memo1->moveCursor(QTextCursor::Start);

    // Created in the form's tab order: Crunch first.
    Crunch = MakeButton("Crunch", "Crunch", "Calculate and show results", this, kCrunch);
    Exitbutton = MakeButton("Exitbutton", "Exit", "Quit Pravex", this, kExitbutton);
    SaveInfo = MakeButton("SaveInfo", "Save Info", "Save input information", this, kSaveInfo);
    LoadInfo = MakeButton("LoadInfo", "Load Info", "Load input information", this, kLoadInfo);
    // The old "System" font had a single size, so its height -5 showed at the
    // form's size: bold at the form's size here.
    for (QPushButton* button : {SaveInfo, LoadInfo}) {
        button->setFont(UiFont(kFormFontPixels, true));
        QPalette colours = button->palette();
        colours.setColor(QPalette::ButtonText, Qt::black);
        button->setPalette(colours);
    }
    connect(Crunch, &QPushButton::clicked, this, &TPXIn::CrunchClick);
    connect(Exitbutton, &QPushButton::clicked, this, &TPXIn::ExitbuttonClick);
    connect(SaveInfo, &QPushButton::clicked, this, &TPXIn::SaveInfoClick);
    connect(LoadInfo, &QPushButton::clicked, this, &TPXIn::LoadInfoClick);

    SaveDialog1 = new QFileDialog(this, Latin1(kSaveDialogTitle));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setNameFilter(Latin1(kSaveDialogFilter));
    SaveDialog1->setDefaultSuffix(Latin1(kScenarioSuffix));

    OpenDialog1 = new ScenarioOpenDialog(this, Latin1(kOpenDialogTitle));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilter(Latin1(kOpenDialogFilter));
    OpenDialog1->setDefaultSuffix(Latin1(kScenarioSuffix));
}

void TPXIn::FormCreate()
{
    for (FieldId id : pravex::DefaultWriteOrder()) {
        const pravex::FieldSpec& spec = pravex::Field(id);
        if (spec.kind == pravex::FieldKind::Real)
            FieldFor(id)->WriteReal(spec.defaultValue);
        else
            FieldFor(id)->WriteInt(static_cast<std::int64_t>(spec.defaultValue));
    }
    Distributions->SetItemIndex(static_cast<int>(pravex::SamplingProtocol::WithoutReplacement));
}

void TPXIn::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (centred_) return;
    centred_ = true;
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

NumericField* TPXIn::FieldFor(FieldId id) const { return fields_[static_cast<std::size_t>(id)]; }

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

bool TPXIn::ValidateInputs()
{
    bool result = true;
    for (const pravex::CheckFailure& failure : pravex::CheckScenario(CurrentScenario())) {
        QMessageBox box(QMessageBox::Critical, Latin1(kCheckErrorTitle), QString::fromStdString(failure.message),
                        QMessageBox::NoButton, this);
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
    crunching_ = true;
    QString error;
    bool completed = false;
    {
        WaitCursor hourglass;
        completed = ComputeReport(error);
    }
    crunching_ = false;
    if (!error.isNull()) {
        ShowApplicationError(this, error);
        return;
    }
    if (completed) PXout->exec();
}

QString TPXIn::ReportTooLargeMessage(const pravex::ReportSize& size, std::size_t capacityBytes)
{
    // Every line of a report is about as long as the next, so the share of
    // the bytes that fit is the share of the lines that fit.
    const auto fitting = static_cast<std::uint64_t>(static_cast<long double>(capacityBytes) *
                                                    static_cast<long double>(size.lines) /
                                                    static_cast<long double>(size.bytes));
    return Latin1(pravex::kUnableToInsertLine) + QLatin1Char('\n') +
           Latin1(kReportTooLarge).arg(size.lines).arg(fitting);
}

bool TPXIn::ComputeReport(QString& error)
{
    const pravex::Scenario scenario = CurrentScenario();
    const pravex::ReportSize size = pravex::PredictReportSize(scenario);
    const std::size_t capacity = PXout->Memo1->Capacity();
    if (size.bytes > capacity) {
        error = ReportTooLargeMessage(size, capacity);
        return false;
    }

    // The worker's state: the cancel flag it polls, the progress it reports,
    // the error it ended with.
    struct Shared {
        std::atomic<bool> cancel{false};
        std::atomic<int> sectionsDone{0}, sectionsTotal{0}, rowsDone{0}, rowsTotal{0};
        std::exception_ptr failure;
        pravex::Count lastCut = 0;
    };
    auto shared = std::make_shared<Shared>();
    pravex::ReportLines& lines = PXout->Lines();  // hidden: it may be filled from another thread
    pravex::FastReportOptions options;
    options.threads = ReportThreads;
    options.cancel = &shared->cancel;
    options.progress = [shared](const pravex::ReportProgress& p) {
        shared->sectionsDone.store(p.sectionsDone, std::memory_order_relaxed);
        shared->sectionsTotal.store(p.sectionsTotal, std::memory_order_relaxed);
        shared->rowsDone.store(p.rowsDone, std::memory_order_relaxed);
        shared->rowsTotal.store(p.rowsTotal, std::memory_order_relaxed);
    };

    QFutureWatcher<void> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([shared, scenario, &lines, options] {
        try {
            pravex::BuildReportFast(scenario, lines, shared->lastCut, options);
        } catch (...) {
            shared->failure = std::current_exception();
        }
    }));

    // First a short wait in which the window is painted but takes no input;
    // a report still running after it gets a progress box with Cancel.
    QTimer::singleShot(kProgressDelayMs, &loop, &QEventLoop::quit);
    if (!watcher.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    std::unique_ptr<QProgressDialog> progress;
    QTimer progressTimer;
    if (!watcher.isFinished()) {
        progress = std::make_unique<QProgressDialog>(this);
        progress->setWindowTitle(Latin1(kProgressTitle));
        progress->setWindowModality(Qt::WindowModal);
        progress->setRange(0, kProgressSteps);
        progress->setAutoReset(false);
        progress->setAutoClose(false);
        progress->setMinimumDuration(0);
        auto refreshProgress = [&progress, shared] {
            const int sections = shared->sectionsTotal.load(std::memory_order_relaxed);
            const int rows = shared->rowsTotal.load(std::memory_order_relaxed);
            const int sectionsDone = shared->sectionsDone.load(std::memory_order_relaxed);
            const int rowsDone = shared->rowsDone.load(std::memory_order_relaxed);
            progress->setLabelText(Latin1(kProgressLabel)
                                       .arg(std::min(sectionsDone + 1, std::max(sections, 1)))
                                       .arg(sections)
                                       .arg(rowsDone)
                                       .arg(rows));
            const long double whole = static_cast<long double>(sections) * rows;
            const long double done = static_cast<long double>(sectionsDone) * rows + rowsDone;
            if (whole > 0) progress->setValue(static_cast<int>(done / whole * kProgressSteps));
        };
        refreshProgress();
        connect(&progressTimer, &QTimer::timeout, this, refreshProgress);
        progressTimer.start(kProgressUpdateMs);
        // Signalled by its Cancel button, Escape and its close button alike.
        connect(progress.get(), &QProgressDialog::canceled, this, [shared] { shared->cancel.store(true); });
        progress->show();
    }
    // The worker uses the view and the scenario copy until it ends: wait for
    // it on every path, also when the loop was told to end early.
    while (!watcher.isFinished()) loop.exec();
    watcher.waitForFinished();
    progressTimer.stop();
    progress.reset();
    CurrentCut = shared->lastCut;

    if (!shared->failure) return true;
    try {
        std::rethrow_exception(shared->failure);
    } catch (const pravex::ReportCancelled&) {
        return false;  // the user's choice: nothing to report
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = Latin1(kUnknownError);
    }
    return false;
}

void TPXIn::ExitbuttonClick() { QCoreApplication::exit(0); }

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
    SaveDialog1->selectFile(*path);
    try {
        pravex::SaveScenarioFile(LocalPath(*path), pravex::RecordFromScenario(CurrentScenario()));
    } catch (const std::exception& e) {
        ShowApplicationError(this, QString::fromLocal8Bit(e.what()));
    }
}

void TPXIn::LoadInfoClick()
{
    const std::optional<QString> path = ChooseFile(*OpenDialog1);
    if (!path) return;
    OpenDialog1->setWindowTitle(Latin1(kOpenDialogTitleAfterLoad));
    OpenDialog1->selectFile(*path);
    pravex::ScenarioRecord record;
    try {
        record = pravex::LoadScenarioFile(LocalPath(*path));
    } catch (const std::exception& e) {
        ShowApplicationError(this, QString::fromLocal8Bit(e.what()));
        return;
    }
    // Only after the file was read whole: a failed load changes no field.
    pravex::Scenario scenario = CurrentScenario();
    pravex::ApplyRecord(record, scenario);
    WriteFields(scenario);
}
