#include "ui/design/designwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "charts/chartview.h"
#include "session/designreport.h"
#include "ui/common/numericfield.h"
#include "ui/input/pxinput.h"
#include "ui/chart/savechart.h"
#include "design/shownvalue.h"
#include "ui/common/toolwindow.h"
#include "ui/common/windowsize.h"

namespace pravex {

namespace {

using design::InputField;
using design::Model;

constexpr char kCaption[] = "Pravex Design";
constexpr char kSizeKey[] = "DesignWindow/Size";
constexpr int kMinimumWidth = 560;
// Room for the fields, a short chart and the buttons; a chart lower than
// its least height scrolls instead, as its axes' labels would not fit.
constexpr int kMinimumHeight = 360;
constexpr int kChartMinimumHeight = 260;
constexpr int kFieldWidth = 96;
constexpr char kModelCaption[] = "&Model";
constexpr char kMaxSampleDefault[] = "default %1";
constexpr char kSaveChartText[] = "Save ch&art...";
constexpr char kUseInReportText[] = "Use in &report";
constexpr char kCloseText[] = "Close";
constexpr char kComputing[] = "Computing...";
constexpr char kCheckingLarger[] = "Checking the larger sample sizes...";
constexpr char kCancelled[] = "Cancelled";
constexpr char kCancelText[] = "Cancel";
constexpr char kFailed[] = "The design could not be computed: %1";
constexpr char kEntryError[] = "%1: %2";
// An empty entry is never read as 0: it names its field and what it takes,
// in the words of the entry fields' own messages.
constexpr char kNoEntry[] = "No value entered";
constexpr int kSmallestHerd = 1;  // the finite models' herd
constexpr char kUsedInReport[] =
    "The input window now holds sample sizes %1 to %2 and cut-points %3 to %4: press Crunch there.";
constexpr char kChartTitle[] = "Herd sensitivity and specificity at the cut-point c(n), sample sizes 1 to %1";
constexpr char kSampleSizeAxis[] = "Sample size n";
constexpr char kValueAxis[] = "Probability";
constexpr char kHseCurve[] = "HSe(n, c(n))";
constexpr char kHspCurve[] = "HSp(n, c(n))";
constexpr char kTargetSensLine[] = "Target herd sensitivity %1";
constexpr char kTargetSpecLine[] = "Target herd specificity %1";
constexpr char kMarkLabel[] = "Design: n = %1, c = %2";
constexpr char kToolTip[] = "n = %1, c = %2\nHSe = %3\nHSp = %4";
constexpr int kToolTipDecimals = 6;
constexpr char kChartFile[] = "pxdesign-n%1-c%2.png";

// Proportions take up to six decimals; counts up to the herd's limit.
constexpr char kPictureProportion[] = "##.######";
constexpr int kProportionDecimals = 6;  // the picture alone would take ".1234567"
constexpr double kDefaultPrevalence = design::DesignInputs{}.prevalence;

// The fields, in the order of design::InputField. Each entry rule is an
// input window field's, with its own range; its id names the scenario
// member it corresponds to and is not read by the entry rules.
struct DesignField {
    NumericField* DesignWindow::*member;
    const char* caption;  // '&' marks the mnemonic
    const char* title;    // in the messages
    FieldSpec spec;
};
constexpr std::array<DesignField, 7> kDesignFields{{
    {&DesignWindow::Sens, "Test &sensitivity", "Test sensitivity", {FieldId::Sens, "DesignSens", FieldKind::Real, kPictureProportion, 0, 1, 0}},
    {&DesignWindow::Spec, "Test s&pecificity", "Test specificity", {FieldId::Spec, "DesignSpec", FieldKind::Real, kPictureProportion, 0, 1, 0}},
    {&DesignWindow::Herd, "&Herd size", "Herd size",
     {FieldId::PopSize, "DesignHerd", FieldKind::LongInt, kPictureLongInt, 0, design::kMaxHerd, 0}},
    {&DesignWindow::Prevalence, "Design pre&valence", "Design prevalence",
     {FieldId::Prev1, "DesignPrevalence", FieldKind::Real, kPictureProportion, 0, 1, 0}},
    {&DesignWindow::TargetSens, "Target herd sensi&tivity", "Target herd sensitivity",
     {FieldId::Sens, "TargetSens", FieldKind::Real, kPictureProportion, 0, 1, design::kDefaultTarget}},
    {&DesignWindow::TargetSpec, "Target herd spe&cificity", "Target herd specificity",
     {FieldId::Spec, "TargetSpec", FieldKind::Real, kPictureProportion, 0, 1, design::kDefaultTarget}},
    {&DesignWindow::MaxSample, "&Largest sample size M", "Largest sample size M",
     {FieldId::StopSam, "MaxSample", FieldKind::LongInt, kPictureLongInt, 0, design::kMaxSampleFinite, 0}},
}};

// The entry's text without the picture's leading blanks.
std::string Entry(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }
std::string Entry(const NumericField* field) { return Entry(field->EntryText()); }

// Every entry but M (whose default stands for it) must be given; the herd
// only where the model uses it.
bool EntryNeeded(InputField field, Model model)
{
    if (field == InputField::MaxSample) return false;
    return field != InputField::Herd || model != Model::Binomial;
}

// The field's range, the herd's from 1 where the model needs one (a herd
// of 0 is refused there).
FieldSpec RangeOf(InputField field, Model model)
{
    FieldSpec spec = kDesignFields[static_cast<std::size_t>(field)].spec;
    if (field == InputField::Herd && EntryNeeded(field, model)) spec.low = kSmallestHerd;
    return spec;
}

// "<why>. Herd size takes a whole number from 1 to 1000000."
QString RangeMessage(InputField field, Model model, const char* why)
{
    const DesignField& f = kDesignFields[static_cast<std::size_t>(field)];
    return QString::fromStdString(std::string(why) + ". " + f.title + " takes " + FieldRangeText(RangeOf(field, model)) +
                                  ".");
}

// M's placeholder: the default the search takes, the herd's size or 10000
// whichever is smaller, and 10000 while no herd is given.
QString MaxSampleDefault(const NumericField& herd, Model model)
{
    design::DesignInputs probe;
    probe.herd = herd.ReadInt();
    probe.model = probe.herd > 0 ? model : Model::Binomial;
    probe.maxSample = 0;
    return QString::fromLatin1(kMaxSampleDefault).arg(design::EffectiveMaxSample(probe));
}

std::string Shortest(double x) { return QString::number(x).toStdString(); }

}  // namespace

DesignWindow::DesignWindow(TPXIn* input)
    : QWidget(input, Qt::Window), input_(input->Model()), job_(new DesignJob(this)), progressDelay_(new QTimer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("DesignWindow"));
    setWindowTitle(QString::fromLatin1(kCaption));
    // The fields, the answer and the chart scroll above the buttons.
    auto* content = new QWidget;
    auto* upper = new QVBoxLayout(content);
    upper->setContentsMargins(0, 0, 0, 0);
    upper->addLayout(BuildFields());
    Answer = new QLabel(this);
    Answer->setWordWrap(true);
    Answer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Status = new QLabel(this);
    Status->setWordWrap(true);
    Chart = new ChartView(this);
    Chart->setFocusPolicy(Qt::NoFocus);
    Chart->setMinimumHeight(kChartMinimumHeight);
    Chart->SetToolTipText([this](const ChartData&, const ChartPointValues& values) { return ToolTipText(values.x); });
    upper->addWidget(Answer);
    upper->addLayout(BuildProgress());
    upper->addWidget(Chart, 1);
    auto* layout = new QVBoxLayout(this);
    QScrollArea* scrolling = ScrollingContent(content);
    WrapToView(Answer, scrolling);
    layout->addWidget(scrolling, 1);
    BuildButtons(layout);
    // The note tells what Use in report put into the input window: an edit
    // there makes it untrue.
    connect(input, &TPXIn::ScenarioEdited, ReportNote, &QLabel::clear);
    connect(job_, &DesignJob::FirstAnswer, this, &DesignWindow::FirstAnswerArrived);
    connect(job_, &DesignJob::Finished, this, &DesignWindow::AnswerArrived);
    connect(job_, &DesignJob::Progress, Progress, &QProgressBar::setValue);
    FitWindowToScreen(*this, kSizeKey, QSize(kDefaultWidth, kDefaultHeight), QSize(kMinimumWidth, kMinimumHeight));
    StartFromInput();
}

DesignWindow::~DesignWindow() { StoreWindowSize(*this, kSizeKey); }

QGridLayout* DesignWindow::BuildFields()
{
    auto* grid = new QGridLayout;
    // Two columns of captions and fields: the test, herd and model on the
    // left, the design's prevalence, targets and M on the right.
    constexpr int kLeftFields = 3;
    constexpr int kRightColumn = 3;
    for (std::size_t i = 0; i < kDesignFields.size(); ++i) {
        const DesignField& f = kDesignFields[i];
        auto* field = new NumericField(f.spec, f.title, this);
        field->setFixedWidth(kFieldWidth);
        if (f.spec.kind == FieldKind::Real) field->LimitDecimals(kProportionDecimals);
        this->*f.member = field;
        fields_[i] = field;
        auto* caption = new QLabel(QString::fromLatin1(f.caption), this);
        caption->setBuddy(field);
        const int index = static_cast<int>(i);
        const int row = index < kLeftFields ? index : index - kLeftFields;
        const int column = index < kLeftFields ? 0 : kRightColumn;
        grid->addWidget(caption, row, column);
        grid->addWidget(field, row, column + 1);
        connect(field, &QLineEdit::textChanged, this, &DesignWindow::InputsChanged);
    }
    ModelBox = new QComboBox(this);
    for (Model m : {Model::Binomial, Model::Hypergeometric, Model::Exact})
        ModelBox->addItem(QString::fromLatin1(design::ModelName(m)));
    auto* caption = new QLabel(QString::fromLatin1(kModelCaption), this);
    caption->setBuddy(ModelBox);
    grid->addWidget(caption, kLeftFields, 0);
    grid->addWidget(ModelBox, kLeftFields, 1);
    grid->setColumnMinimumWidth(kRightColumn - 1, kFieldWidth / 2);
    grid->setColumnStretch(kRightColumn + 2, 1);
    connect(ModelBox, &QComboBox::currentIndexChanged, this, &DesignWindow::InputsChanged);
    return grid;
}

// The status, and beside it the search's progress and Cancel, hidden until a
// search has run kProgressDelayMs.
QHBoxLayout* DesignWindow::BuildProgress()
{
    Progress = new QProgressBar(this);
    Progress->setRange(0, kDesignProgressRange);
    Progress->setTextVisible(false);
    CancelSearch = new QPushButton(QString::fromLatin1(kCancelText), this);
    auto* row = new QHBoxLayout;
    row->addWidget(Status, 1);
    row->addWidget(Progress);
    row->addWidget(CancelSearch);
    Progress->hide();
    CancelSearch->hide();
    progressDelay_->setSingleShot(true);
    progressDelay_->setInterval(kProgressDelayMs);
    connect(progressDelay_, &QTimer::timeout, this, &DesignWindow::ShowProgress);
    connect(CancelSearch, &QPushButton::clicked, this, &DesignWindow::CancelSearchClick);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &DesignWindow::CancelSearchClick);
    return row;
}

void DesignWindow::ShowProgress()
{
    if (!job_->Running()) return;
    Progress->show();
    CancelSearch->show();
}

void DesignWindow::HideProgress()
{
    progressDelay_->stop();
    Progress->hide();
    CancelSearch->hide();
    Progress->setValue(0);
}

void DesignWindow::CancelSearchClick()
{
    if (!job_->Running()) return;
    job_->Cancel();
    HideProgress();
    Status->setText(Latin1(kCancelled));
    UpdateButtons();
}

void DesignWindow::BuildButtons(QVBoxLayout* layout)
{
    ReportNote = new QLabel(this);
    ReportNote->setWordWrap(true);
    SaveChart = new QPushButton(QString::fromLatin1(kSaveChartText), this);
    UseInReport = new QPushButton(QString::fromLatin1(kUseInReportText), this);
    Close = new QPushButton(QString::fromLatin1(kCloseText), this);
    auto* row = new QHBoxLayout;
    row->addWidget(ReportNote, 1);
    row->addWidget(SaveChart);
    row->addWidget(UseInReport);
    row->addWidget(Close);
    layout->addLayout(row);
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, SaveChart, &QPushButton::click);
    connect(SaveChart, &QPushButton::clicked, this, &DesignWindow::SaveChartClick);
    connect(UseInReport, &QPushButton::clicked, this, &DesignWindow::UseInReportClick);
    connect(Close, &QPushButton::clicked, this, &QWidget::close);
}

void DesignWindow::StartFromInput()
{
    filling_ = true;
    const Scenario& from = input_.Current();
    Sens->SetEntryText(Entry(from.Text(FieldId::Sens)));
    Spec->SetEntryText(Entry(from.Text(FieldId::Spec)));
    Herd->SetEntryText(Entry(from.Text(FieldId::PopSize)));
    // Read as 0 unless valid and in range.
    const bool prevalenceGiven = from.ReadReal(FieldId::Prev1) > 0;
    Prevalence->SetEntryText(prevalenceGiven ? Entry(from.Text(FieldId::Prev1)) : Shortest(kDefaultPrevalence));
    TargetSens->SetEntryText(Shortest(design::kDefaultTarget));
    TargetSpec->SetEntryText(Shortest(design::kDefaultTarget));
    MaxSample->SetEntryText({});
    // The exact model when a herd size is given.
    const bool herdGiven = Herd->Status() == EntryStatus::Valid && Herd->ReadInt() > 0;
    ModelBox->setCurrentIndex(static_cast<int>(herdGiven ? Model::Exact : Model::Binomial));
    filling_ = false;
    InputsChanged();
}

std::optional<design::DesignInputs> DesignWindow::ReadInputs()
{
    const auto model = static_cast<Model>(ModelBox->currentIndex());
    MaxSample->setPlaceholderText(MaxSampleDefault(*Herd, model));
    NumericField* wrong = nullptr;
    QString why;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const auto field = static_cast<InputField>(i);
        const bool valid = fields_[i]->Status() == EntryStatus::Valid;
        const bool empty = valid && EntryNeeded(field, model) && Entry(fields_[i]).empty();
        fields_[i]->MarkError(!valid || empty);
        if ((valid && !empty) || wrong) continue;
        wrong = fields_[i];
        why = RangeMessage(field, model, empty ? kNoEntry : EntryMessage(fields_[i]->Status()));
    }
    if (wrong) {
        ShowError(wrong, why);
        return std::nullopt;
    }
    design::DesignInputs in;
    in.model = model;
    in.sens = Sens->ReadReal();
    in.spec = Spec->ReadReal();
    in.herd = Herd->ReadInt();
    in.prevalence = Prevalence->ReadReal();
    in.targetSens = TargetSens->ReadReal();
    in.targetSpec = TargetSpec->ReadReal();
    in.maxSample = MaxSample->ReadInt();
    if (const std::optional<design::InputError> error = design::CheckInputs(in)) {
        const std::size_t i = static_cast<std::size_t>(error->field);
        if (error->problem == design::InputProblem::HerdNeeded) {  // a herd of 0
            ShowError(fields_[i], RangeMessage(error->field, model, kMessageNotInRange));
            return std::nullopt;
        }
        ShowError(fields_[i], QString::fromLatin1(kEntryError)
                                  .arg(Latin1(kDesignFields[i].title), QString::fromStdString(design::ProblemText(*error))));
        return std::nullopt;
    }
    return in;
}

void DesignWindow::ShowError(NumericField* field, const QString& text)
{
    field->MarkError(true);
    Status->setText(text);
    SetColours(Status, {{QPalette::WindowText, Qt::darkRed}});
}

void DesignWindow::InputsChanged()
{
    if (filling_) return;
    // Whatever was on show answered other inputs.
    job_->Cancel();
    HideProgress();
    shown_.reset();
    Answer->clear();
    ReportNote->clear();
    Chart->SetData({});
    Status->setPalette(QPalette());
    if (const std::optional<design::DesignInputs> in = ReadInputs()) {
        inputs_ = *in;
        Status->setText(Latin1(kComputing));
        job_->Start(*in);
        progressDelay_->start();
    }
    UpdateButtons();
}

void DesignWindow::FirstAnswerArrived(const DesignResult& result)
{
    shown_ = result;
    Answer->setText(QString::fromStdString(design::DesignParagraph(inputs_, result.answer)).trimmed());
    Status->setText(Latin1(kCheckingLarger));
    UpdateButtons();
}

void DesignWindow::AnswerArrived(const DesignResult& result)
{
    HideProgress();
    if (!result.failure.isNull()) {
        shown_.reset();
        Answer->clear();
        Status->setText(QString::fromLatin1(kFailed).arg(result.failure));
        SetColours(Status, {{QPalette::WindowText, Qt::darkRed}});
        UpdateButtons();
        return;
    }
    shown_ = result;
    Answer->setText(QString::fromStdString(design::DesignParagraph(inputs_, result.answer)).trimmed());
    Status->clear();
    DrawChart();
    UpdateButtons();
    emit Completed();
}

void DesignWindow::DrawChart()
{
    const DesignResult& r = *shown_;
    ChartData chart;
    chart.title = QString::fromLatin1(kChartTitle).arg(r.rows.empty() ? 0 : r.rows.back().sampleSize);
    chart.xTitle = Latin1(kSampleSizeAxis);
    chart.yTitle = Latin1(kValueAxis);
    ChartCurve hse{Latin1(kHseCurve), {}};
    ChartCurve hsp{Latin1(kHspCurve), {}};
    hse.points.reserve(static_cast<qsizetype>(r.rows.size()));
    hsp.points.reserve(static_cast<qsizetype>(r.rows.size()));
    for (const design::DesignRow& row : r.rows) {
        hse.points.append(QPointF(row.sampleSize, row.hsens));
        hsp.points.append(QPointF(row.sampleSize, row.hspec));
    }
    chart.curves = {std::move(hse), std::move(hsp)};
    chart.targets = {
        {QString::fromLatin1(kTargetSensLine).arg(inputs_.targetSens), inputs_.targetSens},
        {QString::fromLatin1(kTargetSpecLine).arg(inputs_.targetSpec), inputs_.targetSpec},
    };
    if (r.answer.found) {
        const design::DesignRow& d = r.answer.design;
        chart.mark = ChartMark{QString::fromLatin1(kMarkLabel).arg(d.sampleSize).arg(d.cutPoint),
                              QPointF(d.sampleSize, d.hsens), {}};
    }
    Chart->SetData(std::move(chart));
}

QString DesignWindow::ToolTipText(double x) const
{
    if (!shown_) return {};
    const long long n = std::llround(x);
    const std::vector<design::DesignRow>& rows = shown_->rows;
    const auto at = std::lower_bound(rows.begin(), rows.end(), n,
                                     [](const design::DesignRow& r, long long size) { return r.sampleSize < size; });
    if (at == rows.end() || at->sampleSize != n) return {};
    // Beside the target lines: never on the other side of a target from the
    // row's verdict (HSp at c(n) reaches its target by the definition of c(n)).
    const design::DesignRow& row = *at;
    const std::string hse = design::ShownProbability(row.hsens, inputs_.targetSens, row.meets, kToolTipDecimals);
    const std::string hsp = design::ShownProbability(row.hspec, inputs_.targetSpec, true, kToolTipDecimals);
    return QString::fromLatin1(kToolTip)
        .arg(row.sampleSize)
        .arg(row.cutPoint)
        .arg(QString::fromStdString(hse), QString::fromStdString(hsp));
}

void DesignWindow::UpdateButtons()
{
    SaveChart->setEnabled(IsComplete() && !shown_->rows.empty());
    UseInReport->setEnabled(shown_ && (shown_->answer.found || shown_->complete));
}

void DesignWindow::SaveChartClick()
{
    if (!SaveChart->isEnabled()) return;
    const design::DesignRow& d = shown_->answer.found ? shown_->answer.design : shown_->answer.best;
    SaveChartAs(this, *Chart, QString::fromLatin1(kChartFile).arg(d.sampleSize).arg(d.cutPoint));
}

void DesignWindow::UseInReportClick()
{
    if (!UseInReport->isEnabled()) return;
    const ReportNeighbourhood near = NeighbourhoodForReport(inputs_, shown_->answer, input_.Current());
    const Scenario& s = near.scenario;
    input_.Use(s, InputPage::Sampling);
    QStringList lines{QString::fromLatin1(kUsedInReport)
                          .arg(s.StartSam())
                          .arg(s.StopSam())
                          .arg(s.StartCut())
                          .arg(s.StopCut())};
    for (const std::string& note : near.notes) lines << QString::fromStdString(note);
    ReportNote->setText(lines.join(QLatin1Char('\n')));
}

void DesignWindow::closeEvent(QCloseEvent* event)
{
    StoreWindowSize(*this, kSizeKey);
    QWidget::closeEvent(event);
}

DesignWindow* FindDesignWindow(const TPXIn* input) { return FindToolWindow<DesignWindow>(input); }

DesignWindow* ShowDesignWindow(TPXIn* input) { return ShowToolWindow<DesignWindow>(input); }

}  // namespace pravex
