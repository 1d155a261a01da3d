#include "ui/design/designwindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "charts/chartview.h"
#include "session/designreport.h"
#include "ui/common/numericfield.h"
#include "ui/common/widgets.h"
#include "design/shownvalue.h"

namespace pravex {

namespace {

using design::InputField;
using design::Model;

// Room for the fields, a short chart and the buttons; a chart lower than
// its least height scrolls instead, as its axes' labels would not fit.
constexpr ToolLook kLook{"DesignWindow", "Pravex Design", "DesignWindow/Size",
                         QSize(DesignWindow::kDefaultWidth, DesignWindow::kDefaultHeight), QSize(560, 360), ""};
constexpr int kChartMinimumHeight = 260;
constexpr char kModelCaption[] = "&Model";
constexpr char kMaxSampleDefault[] = "default %1";
constexpr char kSaveChartText[] = "Save ch&art...";
constexpr char kUseInReportText[] = "Use in &report";
constexpr char kCheckingLarger[] = "Checking the larger sample sizes...";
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

DesignWindow::DesignWindow(QWidget* owner, std::shared_ptr<ToolSession> session)
    : ToolWindow(owner, kLook, new DesignJob), session_(std::move(session)), job_(static_cast<DesignJob*>(Job()))
{
    // The fields, the answer and the chart scroll above the buttons.
    StartContent(BuildFields());
    Chart = new ChartView(this);
    Chart->setFocusPolicy(Qt::NoFocus);
    Chart->setMinimumHeight(kChartMinimumHeight);
    Chart->SetToolTipText([this](const ChartData&, const ChartPointValues& values) { return ToolTipText(values.x); });
    ReportNote = new QLabel(this);
    ReportNote->setWordWrap(true);
    AddSaveChartButton(kSaveChartText);
    UseInReport = new QPushButton(Latin1(kUseInReportText), this);
    connect(UseInReport, &QPushButton::clicked, this, &DesignWindow::UseInReportClick);
    FinishWindow(Chart, ReportNote, {SaveChart, UseInReport});
    connect(job_, &DesignJob::FirstAnswer, this, &DesignWindow::FirstAnswerArrived);
    connect(job_, &DesignJob::Finished, this, &DesignWindow::AnswerArrived);
    StartFromInput();
}

// A closed window shows no design.
DesignWindow::~DesignWindow() { session_->ShowDesign(std::nullopt); }

QGridLayout* DesignWindow::BuildFields()
{
    auto* grid = new QGridLayout;
    // Two columns of captions and fields: the test, herd and model on the
    // left, the design's prevalence, targets and M on the right.
    constexpr int kLeftFields = 3;
    constexpr int kRightColumn = 3;
    for (std::size_t i = 0; i < kDesignFields.size(); ++i) {
        const DesignField& f = kDesignFields[i];
        const int index = static_cast<int>(i);
        const int row = index < kLeftFields ? index : index - kLeftFields;
        const int column = index < kLeftFields ? 0 : kRightColumn;
        NumericField* field = AddField(grid, row, column, f.caption, f.title, f.spec);
        if (f.spec.kind == FieldKind::Real) field->LimitDecimals(kProportionDecimals);
        this->*f.member = field;
        fields_[i] = field;
    }
    ModelBox = AddModelBox(grid, kLeftFields, 0, kModelCaption);
    grid->setColumnMinimumWidth(kRightColumn - 1, kFieldWidth / 2);
    grid->setColumnStretch(kRightColumn + 2, 1);
    return grid;
}

void DesignWindow::ScenarioEdited() { ReportNote->clear(); }

void DesignWindow::StartFromInput()
{
    filling_ = true;
    const Scenario& from = session_->Input().Current();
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

void DesignWindow::InputsChanged()
{
    if (filling_) return;
    // Whatever was on show answered other inputs.
    job_->Cancel();
    JobEnded();
    SetShown(std::nullopt);
    Answer->clear();
    ReportNote->clear();
    Chart->SetData({});
    ClearStatus();
    if (const std::optional<design::DesignInputs> in = ReadInputs()) {
        inputs_ = *in;
        job_->Start(*in);
        JobStarted();
    }
    UpdateButtons();
}

void DesignWindow::SetShown(std::optional<DesignResult> result)
{
    shown_ = std::move(result);
    if (shown_ && shown_->answer.found)
        session_->ShowDesign(ShownDesign{inputs_, shown_->answer.design});
    else
        session_->ShowDesign(std::nullopt);
}

void DesignWindow::FirstAnswerArrived(const DesignResult& result)
{
    SetShown(result);
    Answer->setText(QString::fromStdString(design::DesignParagraph(inputs_, result.answer)).trimmed());
    Status->setText(Latin1(kCheckingLarger));
    UpdateButtons();
}

void DesignWindow::AnswerArrived(const DesignResult& result)
{
    JobEnded();
    if (!result.failure.isNull()) {
        SetShown(std::nullopt);
        Answer->clear();
        ShowFailure(QString::fromLatin1(kFailed).arg(result.failure));
        UpdateButtons();
        return;
    }
    SetShown(result);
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

ChartView* DesignWindow::ChartToSave(QString& name)
{
    const design::DesignRow& d = shown_->answer.found ? shown_->answer.design : shown_->answer.best;
    name = QString::fromLatin1(kChartFile).arg(d.sampleSize).arg(d.cutPoint);
    return Chart;
}

void DesignWindow::UseInReportClick()
{
    if (!UseInReport->isEnabled()) return;
    InputModel& input = session_->Input();
    const ReportNeighbourhood near = NeighbourhoodForReport(inputs_, shown_->answer, input.Current());
    const Scenario& s = near.scenario;
    input.Use(s, InputPage::Sampling);
    QStringList lines{QString::fromLatin1(kUsedInReport)
                          .arg(s.StartSam())
                          .arg(s.StopSam())
                          .arg(s.StartCut())
                          .arg(s.StopCut())};
    for (const std::string& note : near.notes) lines << QString::fromStdString(note);
    ReportNote->setText(lines.join(QLatin1Char('\n')));
}

}  // namespace pravex
