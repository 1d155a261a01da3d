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
#include <variant>

#include "charts/chartview.h"
#include "session/designreport.h"
#include "session/toolstart.h"
#include "ui/common/numericfield.h"
#include "ui/input/pxinput.h"
#include "ui/chart/savechart.h"
#include "design/shownvalue.h"
#include "ui/common/toolwindow.h"
#include "ui/common/windowsize.h"

namespace pravex {

namespace {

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
constexpr char kSaveChartText[] = "Save ch&art...";
constexpr char kUseInReportText[] = "Use in &report";
constexpr char kCloseText[] = "Close";
constexpr char kComputing[] = "Computing...";
constexpr char kCheckingLarger[] = "Checking the larger sample sizes...";
constexpr char kCancelled[] = "Cancelled";
constexpr char kCancelText[] = "Cancel";
constexpr char kFailed[] = "The design could not be computed: %1";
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

// The fields, in the order of the design form's table but for the model,
// which has a box of its own. Their entry rules are the form's; each
// field's id names the scenario member it corresponds to and is not read by
// the entry rules.
struct DesignField {
    NumericField* DesignWindow::*member;
    const char* key;
    const char* caption;  // '&' marks the mnemonic
    const char* name;     // the widget's
    FieldId id;
};
constexpr std::array<DesignField, 7> kDesignFields{{
    {&DesignWindow::Sens, forms::kDesignSens, "Test &sensitivity", "DesignSens", FieldId::Sens},
    {&DesignWindow::Spec, forms::kDesignSpec, "Test s&pecificity", "DesignSpec", FieldId::Spec},
    {&DesignWindow::Herd, forms::kDesignHerd, "&Herd size", "DesignHerd", FieldId::PopSize},
    {&DesignWindow::Prevalence, forms::kDesignPrevalence, "Design pre&valence", "DesignPrevalence", FieldId::Prev1},
    {&DesignWindow::TargetSens, forms::kDesignTargetSens, "Target herd sensi&tivity", "TargetSens", FieldId::Sens},
    {&DesignWindow::TargetSpec, forms::kDesignTargetSpec, "Target herd spe&cificity", "TargetSpec", FieldId::Spec},
    {&DesignWindow::MaxSample, forms::kDesignMaxSample, "&Largest sample size M", "MaxSample", FieldId::StopSam},
}};

// The entry field's own rules: the form's picture and its fixed range from
// 0 (the binomial model's herd takes 0 for none); the form judges the rest.
FieldSpec SpecOf(const DesignField& f)
{
    const forms::Field& field = forms::FieldOf(forms::DesignFields(), f.key);
    const FieldKind kind = field.kind == forms::Kind::Count ? FieldKind::LongInt : FieldKind::Real;
    return {f.id, f.name, kind, field.picture, 0, field.high, 0};
}

// The entry's text without the picture's leading blanks.
std::string Entry(const NumericField* field) { return QString::fromStdString(field->EntryText()).trimmed().toStdString(); }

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
        const forms::Field& form = forms::FieldOf(forms::DesignFields(), f.key);
        specs_[i] = SpecOf(f);
        auto* field = new NumericField(specs_[i], form.title, this);
        field->setFixedWidth(kFieldWidth);
        if (form.decimals >= 0) field->LimitDecimals(form.decimals);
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
    const forms::DesignForm start = DesignStart(input_.Current());
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->SetEntryText(start.Text(kDesignFields[i].key));
    ModelBox->setCurrentIndex(static_cast<int>(start.ModelOf().value_or(Model::Binomial)));
    filling_ = false;
    InputsChanged();
}

forms::DesignForm DesignWindow::Form() const
{
    forms::DesignForm form;
    form.Set(forms::kDesignModel, design::ModelName(static_cast<Model>(ModelBox->currentIndex())));
    for (std::size_t i = 0; i < fields_.size(); ++i) form.Set(kDesignFields[i].key, Entry(fields_[i]));
    return form;
}

std::optional<design::DesignInputs> DesignWindow::ReadInputs()
{
    const forms::DesignForm form = Form();
    MaxSample->setPlaceholderText(QString::fromStdString(form.Placeholder(forms::kDesignMaxSample)));
    // Every entry its field refuses shows so; the message tells the first
    // the form refuses.
    for (NumericField* field : fields_) field->MarkError(field->Status() != EntryStatus::Valid);
    const auto read = form.Read();
    if (const auto* error = std::get_if<forms::FieldError>(&read)) {
        const auto at = std::find_if(kDesignFields.begin(), kDesignFields.end(),
                                     [&](const DesignField& f) { return error->key == f.key; });
        const forms::Field& field = forms::FieldOf(forms::DesignFields(), error->key);
        if (at != kDesignFields.end())
            ShowError(fields_[static_cast<std::size_t>(at - kDesignFields.begin())],
                      QString::fromStdString(forms::WindowText(field, *error)));
        return std::nullopt;
    }
    return std::get<design::DesignInputs>(read);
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
