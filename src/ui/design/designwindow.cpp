#include "ui/design/designwindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <variant>

#include "charts/chartview.h"
#include "session/designreport.h"
#include "session/toolstart.h"
#include "session/toolcharts.h"
#include "ui/common/chartshow.h"
#include "ui/common/numericfield.h"
#include "ui/common/widgets.h"

namespace pravex {

namespace {

using design::Model;

// Room for the fields, a short chart and the buttons; a chart lower than
// its least height scrolls instead, as its axes' labels would not fit.
constexpr ToolLook kLook{"DesignWindow", "Pravex Design", "DesignWindow/Size",
                         QSize(DesignWindow::kDefaultWidth, DesignWindow::kDefaultHeight), QSize(560, 360), ""};
constexpr int kChartMinimumHeight = 260;
constexpr char kModelCaption[] = "&Model";
constexpr char kSaveChartText[] = "Save ch&art...";
constexpr char kUseInReportText[] = "Use in &report";
constexpr char kCheckingLarger[] = "Checking the larger sample sizes...";
constexpr char kFailed[] = "The design could not be computed: %1";
constexpr char kUsedInReport[] =
    "The input window now holds sample sizes %1 to %2 and cut-points %3 to %4: press Crunch there.";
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
    {&DesignWindow::Herd, forms::kDesignHerd, "&Herd size N", "DesignHerd", FieldId::PopSize},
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

DesignWindow::DesignWindow(QWidget* owner, std::shared_ptr<ToolSession> session)
    : ToolWindow(owner, kLook, new DesignJob), session_(std::move(session)), job_(static_cast<DesignJob*>(Job()))
{
    // The fields, the answer and the chart scroll above the buttons.
    StartContent(BuildFields());
    Chart = new ChartView(this);
    Chart->setFocusPolicy(Qt::NoFocus);
    Chart->setMinimumHeight(kChartMinimumHeight);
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
        const forms::Field& form = forms::FieldOf(forms::DesignFields(), f.key);
        specs_[i] = SpecOf(f);
        const int index = static_cast<int>(i);
        const int row = index < kLeftFields ? index : index - kLeftFields;
        const int column = index < kLeftFields ? 0 : kRightColumn;
        NumericField* field = AddField(grid, row, column, f.caption, form, specs_[i]);
        if (form.decimals >= 0) field->LimitDecimals(form.decimals);
        this->*f.member = field;
        fields_[i] = field;
    }
    ModelBox = AddModelBox(grid, kLeftFields, 0, kModelCaption, forms::FieldOf(forms::DesignFields(), forms::kDesignModel));
    grid->setColumnMinimumWidth(kRightColumn - 1, kFieldWidth / 2);
    grid->setColumnStretch(kRightColumn + 2, 1);
    TabDownColumns(grid);
    return grid;
}

void DesignWindow::ScenarioEdited() { ReportNote->clear(); }

void DesignWindow::StartFromInput()
{
    filling_ = true;
    const forms::DesignForm start = DesignStart(session_->Input().Current());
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

void DesignWindow::DrawChart() { ShowChart(*Chart, chart::DesignChart(inputs_, shown_->answer, shown_->rows)); }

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
