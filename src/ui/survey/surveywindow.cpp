#include "ui/survey/surveywindow.h"
#include "ui/survey/herdstable.h"
#include "numberfields/decimals.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <fstream>
#include <sstream>
#include <variant>

#include "design/paragraph.h"
#include "charts/chartview.h"
#include "session/toolcharts.h"
#include "ui/common/chartshow.h"
#include "forms/surveyform.h"
#include "session/toolstart.h"
#include "ui/common/numericfield.h"
#include "ui/common/widgets.h"

namespace pravex {

namespace {

using design::Model;

constexpr ToolLook kLook{"SurveyWindow", "Pravex Survey", "SurveyWindow/Size",
                         QSize(SurveyWindow::kDefaultWidth, SurveyWindow::kDefaultHeight), QSize(600, 360),
                         "pxsurvey.csv"};
constexpr int kChartMinimumHeight = 260;
constexpr char kPopulationGroup[] = "Population and survey";
constexpr char kHerdTestGroup[] = "Herd test";
constexpr char kCostGroup[] = "Least cost and register";
constexpr char kHerdTestCaption[] = "Herd tes&t";
constexpr char kTypedItem[] = "herd sensitivity and specificity typed";
constexpr char kAnimalItem[] = "from the animal test";
constexpr char kModelCaption[] = "Mo&del";
constexpr char kFromDesignText[] = "From the Design &window";
constexpr char kNoDesign[] = "The Design window shows no design: open it (Tools > Design a herd test) and let it answer.";
constexpr char kRegisterText[] = "&Register...";
constexpr char kClearRegisterText[] = "No register";
constexpr char kNoRegister[] = "no register";
constexpr char kRegisterShown[] = "%1 (%2)";  // the file and its count of herds
constexpr char kRegisterDialogTitle[] = "Open a herd register";
constexpr char kRegisterFormat[] = "a CSV with a herd_size column; herd_id and other columns optional";
constexpr char kRegisterFormatShown[] = "Register: %1.";
constexpr char kHerdsTab[] = "Herds";
constexpr char kRegisterFilter[] = "CSV files (*.csv);;All files (*)";
constexpr char kRegisterFailed[] = "The register %1 could not be read: %2";
constexpr char kCopyText[] = "C&opy";
constexpr char kSaveCsvText[] = "Sav&e as CSV...";
// The register's words name this button (survey::kSaveHerdsButton).
constexpr char kDialogMark[] = "...";
constexpr char kSaveChartText[] = "Save ch&art...";
constexpr char kDrawing[] = "Drawing the chart...";
constexpr char kSeekingCosts[] = "Seeking the least cost for each n for the Cost chart...";
constexpr char kFailed[] = "The survey could not be computed: %1";
constexpr const char* kHerdsDialogTitle = survey::kSaveHerdsButton;
constexpr char kInitialHerdsName[] = "pxsurvey-herds.csv";
constexpr char kSaveCostTableText[] = "Save cost ta&ble as CSV...";
constexpr char kCostTableDialogTitle[] = "Save the least cost for each n as CSV";
constexpr char kInitialCostTableName[] = "pxsurvey-cost-table.csv";
constexpr char kChartFile[] = "pxsurvey-m%1-k%2.png";
constexpr char kCostChartFile[] = "pxsurvey-cost-n%1.png";
constexpr char kSurveyTab[] = "Survey";
constexpr char kCostTab[] = "Cost";

// The fields; their entry rules and titles are the survey form's, and each
// id names a scenario member and is not read by the entry rules.
struct SurveyField {
    NumericField* SurveyWindow::*member;
    const char* key;
    const char* caption;  // '&' marks the mnemonic
    const char* name;     // the widget's
    FieldId id;
};
enum Index : std::size_t {
    kHerds, kHerdPrevalence, kTargetSurveySens, kTargetSurveySpec, kHerdsSampled, kHerdCut, kMaxHerds,
    kHerdSens, kHerdSpec,
    kHerdSize, kSample, kCutPoint, kSens, kSpec, kPrevalence, kTargetHerdSens, kTargetHerdSpec,
    kCostHerd, kCostAnimal, kSurveyFieldCount
};
constexpr std::array<SurveyField, kSurveyFieldCount> kSurveyFields{{
    {&SurveyWindow::Herds, forms::kSurveyHerds, "Herds &H", "SurveyHerds", FieldId::PopSize},
    {&SurveyWindow::HerdPrevalence, forms::kSurveyHerdPrevalence, "Herd pre&valence P", "HerdPrevalence", FieldId::Prev1},
    {&SurveyWindow::TargetSurveySens, forms::kSurveyTargetSens, "Target survey sens&itivity", "TargetSurveySens", FieldId::Sens},
    {&SurveyWindow::TargetSurveySpec, forms::kSurveyTargetSpec, "Target survey speci&ficity", "TargetSurveySpec", FieldId::Spec},
    {&SurveyWindow::HerdsSampled, forms::kSurveyHerdsSampled, "Herds sampled &m (evaluate)", "HerdsSampled", FieldId::StartSam},
    {&SurveyWindow::HerdCut, forms::kSurveyHerdCut, "Herd cut-point &k", "HerdCut", FieldId::StartCut},
    {&SurveyWindow::MaxHerds, forms::kSurveyMaxHerds, "&Largest number of herds", "MaxHerds", FieldId::StopSam},
    {&SurveyWindow::HerdSens, forms::kSurveyHerdSens, "Herd se&nsitivity HSe", "HerdSens", FieldId::Sens},
    {&SurveyWindow::HerdSpec, forms::kSurveyHerdSpec, "Herd specificit&y HSp", "HerdSpec", FieldId::Spec},
    {&SurveyWindow::HerdSize, forms::kSurveyHerdSize, "Herd si&ze N", "SurveyHerdSize", FieldId::PopSize},
    {&SurveyWindow::Sample, forms::kSurveySample, "Sam&ple size n", "SurveySample", FieldId::StartSam},
    {&SurveyWindow::CutPoint, forms::kSurveyCut, "C&ut-point c", "SurveyCutPoint", FieldId::StartCut},
    {&SurveyWindow::Sens, forms::kSurveySens, "Test &sensitivity", "SurveySens", FieldId::Sens},
    {&SurveyWindow::Spec, forms::kSurveySpec, "Test spe&cificity", "SurveySpec", FieldId::Spec},
    {&SurveyWindow::Prevalence, forms::kSurveyPrevalence, "Design prevalence p&*", "SurveyPrevalence", FieldId::Prev1},
    {&SurveyWindow::TargetHerdSens, forms::kSurveyTargetHerdSens, "Tar&get herd sensitivity", "TargetHerdSens", FieldId::Sens},
    {&SurveyWindow::TargetHerdSpec, forms::kSurveyTargetHerdSpec, "Target herd specificity", "TargetHerdSpec", FieldId::Spec},
    {&SurveyWindow::CostHerd, forms::kSurveyCostHerd, "Cost per herd", "CostHerd", FieldId::Prev2},
    {&SurveyWindow::CostAnimal, forms::kSurveyCostAnimal, "Cost per animal", "CostAnimal", FieldId::Prev3},
}};

const forms::Field& FormField(std::size_t i) { return forms::FieldOf(forms::SurveyFields(), kSurveyFields[i].key); }

// The entry field's own rules: the form's picture and its range, a count's
// from 0, so that an empty entry (which the field reads as 0) is not refused
// by a box when it is left: the window judges it, and 0, by the form.
FieldSpec SpecOf(std::size_t i)
{
    const SurveyField& f = kSurveyFields[i];
    const forms::Field& field = FormField(i);
    const bool count = field.kind == forms::Kind::Count;
    return {f.id, f.name, count ? FieldKind::LongInt : FieldKind::Real, field.picture, count ? 0 : field.low,
            field.high, 0};
}

std::string Entry(const NumericField* field) { return QString::fromStdString(field->EntryText()).trimmed().toStdString(); }

}  // namespace

SurveyWindow::SurveyWindow(QWidget* owner, std::shared_ptr<ToolSession> session)
    : ToolWindow(owner, kLook, new SurveyJob), session_(std::move(session)), job_(static_cast<SurveyJob*>(ToolWindow::Job()))
{
    auto* fields = new QVBoxLayout;
    fields->addWidget(BuildFields());
    StartContent(fields);
    Charts = new QTabWidget(this);
    Chart = new ChartView(this);
    CostChart = new ChartView(this);
    for (ChartView* chart : {Chart, CostChart}) chart->setFocusPolicy(Qt::NoFocus);
    Charts->addTab(Chart, Latin1(kSurveyTab));
    Charts->addTab(BuildCostPage(), Latin1(kCostTab));
    herds_ = new HerdsTableModel(this);
    HerdsTable = new QTableView(this);
    HerdsTable->setObjectName(QStringLiteral("HerdsTable"));
    HerdsTable->setModel(herds_);
    HerdsTable->setWordWrap(false);
    HerdsTable->horizontalHeader()->setStretchLastSection(true);
    Charts->addTab(HerdsTable, Latin1(kHerdsTab));
    Charts->setMinimumHeight(kChartMinimumHeight);
    connect(Charts, &QTabWidget::currentChanged, this, &SurveyWindow::UpdateButtons);
    AddCopyButton(kCopyText);
    AddSaveCsvButton(kSaveCsvText);
    SaveHerds = new QPushButton(Latin1(survey::kSaveHerdsButton) + Latin1(kDialogMark), this);
    connect(SaveHerds, &QPushButton::clicked, this, &SurveyWindow::SaveHerdsClick);
    AddSaveChartButton(kSaveChartText);
    FinishWindow(Charts, nullptr, {Copy, SaveCsv, SaveHerds, SaveChart});
    connect(job_, &SurveyJob::FirstAnswer, this, &SurveyWindow::FirstAnswerArrived);
    connect(job_, &SurveyJob::Finished, this, &SurveyWindow::AnswerArrived);
    StartFromInput();
}

SurveyWindow::~SurveyWindow() = default;

// The cost chart, and under it Save cost table as CSV.
QWidget* SurveyWindow::BuildCostPage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(CostChart, 1);
    SaveCostTable = new QPushButton(Latin1(kSaveCostTableText), page);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(SaveCostTable);
    column->addLayout(row);
    connect(SaveCostTable, &QPushButton::clicked, this, &SurveyWindow::SaveCostTableClick);
    return page;
}

ChartView* SurveyWindow::CurrentChart() const
{
    QWidget* page = Charts->currentWidget();
    if (page == Chart) return Chart;
    if (page && page->isAncestorOf(CostChart)) return CostChart;
    return nullptr;
}

// Captions and fields kSurveyFields[from .. to) in two columns.
QWidget* SurveyWindow::BuildFieldPage(const char* title, std::size_t from, std::size_t to)
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    FieldPages->addTab(box, Latin1(title));
    const std::size_t half = (to - from + 1) / 2;
    for (std::size_t i = from; i < to; ++i) {
        const SurveyField& f = kSurveyFields[i];
        const int row = static_cast<int>((i - from) % half), column = (i - from) < half ? 0 : 2;
        specs_[i] = SpecOf(i);
        NumericField* field = AddField(grid, row, column, f.caption, FormField(i), specs_[i]);
        this->*f.member = field;
        fields_[i] = field;
    }
    grid->setColumnStretch(4, 1);
    return box;
}

QWidget* SurveyWindow::BuildFields()
{
    // Three pages: the survey, the herd test, least cost and the register;
    // only one page's buttons at a time, so they stay in sight on a small
    // screen.
    FieldPages = new QTabWidget(this);
    QWidget* population = BuildFieldPage(kPopulationGroup, kHerds, kHerdSens);
    auto* populationGrid = static_cast<QGridLayout*>(population->layout());
    populationGrid->setRowStretch(populationGrid->rowCount(), 1);
    QWidget* herd = BuildFieldPage(kHerdTestGroup, kHerdSens, kCostHerd);
    auto* grid = static_cast<QGridLayout*>(herd->layout());
    const int below = grid->rowCount();
    HerdTestBox = new QComboBox(this);
    HerdTestBox->addItems({Latin1(kTypedItem), Latin1(kAnimalItem)});
    auto* testCaption = new QLabel(Latin1(kHerdTestCaption), this);
    testCaption->setBuddy(HerdTestBox);
    grid->addWidget(testCaption, below, 0);
    grid->addWidget(HerdTestBox, below, 1);
    ModelBox = AddModelBox(grid, below, 2, kModelCaption, forms::FieldOf(forms::SurveyFields(), forms::kSurveyModel));
    FromDesign = new QPushButton(Latin1(kFromDesignText), this);
    grid->addWidget(FromDesign, below + 1, 1);
    grid->setRowStretch(below + 2, 1);
    QWidget* costs = BuildFieldPage(kCostGroup, kCostHerd, kSurveyFieldCount);
    auto* costGrid = static_cast<QGridLayout*>(costs->layout());
    ChooseRegister = new QPushButton(Latin1(kRegisterText), this);
    ClearRegister = new QPushButton(Latin1(kClearRegisterText), this);
    RegisterName = new QLabel(Latin1(kNoRegister), this);
    costGrid->addWidget(ChooseRegister, 1, 0);
    costGrid->addWidget(RegisterName, 1, 1, 1, 2);
    costGrid->addWidget(ClearRegister, 1, 3);
    RegisterFormat = new QLabel(QString::fromLatin1(kRegisterFormatShown).arg(Latin1(kRegisterFormat)), this);
    RegisterFormat->setWordWrap(true);
    costGrid->addWidget(RegisterFormat, 2, 0, 1, 4);
    costGrid->setRowStretch(3, 1);
    connect(HerdTestBox, &QComboBox::currentIndexChanged, this, &SurveyWindow::InputsChanged);
    connect(FromDesign, &QPushButton::clicked, this, &SurveyWindow::FromDesignClick);
    connect(ChooseRegister, &QPushButton::clicked, this, &SurveyWindow::ChooseRegisterClick);
    connect(ClearRegister, &QPushButton::clicked, this, &SurveyWindow::ClearRegisterClick);
    return FieldPages;
}

// The session's start: a population and a herd test typed, so that the
// window answers at once, and the animal test from the input model's
// scenario.
void SurveyWindow::StartFromInput()
{
    filling_ = true;
    const forms::FormTexts start = SurveyStart(session_->Input().Current());
    for (std::size_t i = 0; i < kSurveyFieldCount; ++i) fields_[i]->SetEntryText(start.Text(kSurveyFields[i].key));
    HerdTestBox->setCurrentIndex(static_cast<int>(SurveyHerdTest::Typed));
    const bool exact = start.Text(forms::kSurveyModel) == design::ModelName(Model::Exact);
    ModelBox->setCurrentIndex(static_cast<int>(exact ? Model::Exact : Model::Binomial));
    filling_ = false;
    InputsChanged();
}


// The survey form with the window's entries: the herd test from its list,
// the model from its box, the register once read.
forms::SurveyForm SurveyWindow::EntriesForm() const
{
    forms::SurveyForm form(forms::EmptyEntries::AreNeeded);
    for (std::size_t i = 0; i < kSurveyFieldCount; ++i) form.Set(kSurveyFields[i].key, Entry(fields_[i]));
    form.Set(forms::kSurveyModel, design::ModelName(static_cast<Model>(ModelBox->currentIndex())));
    std::optional<std::int64_t> herds;
    if (register_) herds = static_cast<std::int64_t>(register_->sizes.size());
    form.SetRegister(register_ != nullptr, herds);
    form.ChooseHerdTest(HerdTestBox->currentIndex() == static_cast<int>(SurveyHerdTest::Typed));
    return form;
}

// The plan as the survey form reads the entries, the fields it does not
// read disabled (and their texts not read) and each wrong one red; nothing
// with the first wrong entry shown.
std::optional<survey::SurveyPlan> SurveyWindow::ReadPlan()
{
    HerdTestBox->setEnabled(!register_);
    forms::SurveyForm form = EntriesForm();
    for (std::size_t i = 0; i < kSurveyFieldCount; ++i) {
        fields_[i]->setEnabled(form.Uses(kSurveyFields[i].key));
        fields_[i]->MarkError(form.EntryError(kSurveyFields[i].key).has_value());
    }
    form.DropUnused();
    auto read = form.Read();
    if (const auto* error = std::get_if<forms::FieldError>(&read)) {
        NumericField* wrong = nullptr;
        for (std::size_t i = 0; i < kSurveyFieldCount; ++i)
            if (error->key == kSurveyFields[i].key) wrong = fields_[i];
        ShowError(wrong, QString::fromStdString(forms::WindowText(forms::FieldOf(forms::SurveyFields(), error->key), *error)));
        return std::nullopt;
    }
    survey::SurveyPlan p = std::get<survey::SurveyPlan>(std::move(read));
    p.herdsTableAt = survey::HerdsTableAt::Button;
    return p;
}

void SurveyWindow::InputsChanged()
{
    if (filling_) return;
    job_->Cancel();  // whatever was on show answered other entries
    JobEnded();
    shown_.reset();
    Answer->clear();
    Chart->SetData({});
    CostChart->SetData({});
    herds_->SetPlans({});
    ClearStatus();
    if (const std::optional<survey::SurveyPlan> plan = ReadPlan()) {
        plan_ = *plan;
        job_->Start(*plan, plan->mode == survey::Mode::Register ? register_ : nullptr);
        JobStarted();
    }
    UpdateButtons();
}

void SurveyWindow::FirstAnswerArrived(const SurveyResult& result)
{
    shown_ = result;
    Answer->setText(QString::fromStdString(result.output.text).simplified());
    herds_->SetPlans(result.output.herdPlans);
    // Least cost's Survey chart rows come before its cost table.
    Status->setText(Latin1(result.rows.empty() ? kDrawing : kSeekingCosts));
    if (!result.rows.empty()) DrawCharts();
    UpdateButtons();
}

void SurveyWindow::AnswerArrived(const SurveyResult& result)
{
    JobEnded();
    if (!result.failure.isNull()) {
        shown_.reset();
        Answer->clear();
        ShowFailure(QString::fromLatin1(kFailed).arg(result.failure));
        UpdateButtons();
        return;
    }
    shown_ = result;
    Answer->setText(QString::fromStdString(result.output.text).simplified());
    herds_->SetPlans(result.output.herdPlans);
    Status->clear();
    DrawCharts();
    UpdateButtons();
    emit Completed();
}

void SurveyWindow::DrawCharts()
{
    const SurveyResult& r = *shown_;
    if (!r.rows.empty()) ShowChart(*Chart, chart::SurveyChart(plan_, r.output, r.rows));
    if (!r.costs.empty() && r.output.leastCost) ShowChart(*CostChart, chart::CostChart(r.costs, *r.output.leastCost));
}

void SurveyWindow::UpdateButtons()
{
    Copy->setEnabled(shown_.has_value());
    SaveCsv->setEnabled(shown_.has_value());
    SaveHerds->setEnabled(shown_ && !shown_->output.herds.empty());
    // A chart drawn stays saveable when the rest of its run is cancelled.
    const ChartView* chart = CurrentChart();
    SaveChart->setEnabled(shown_ && chart && !chart->Data().curves.empty());
    SaveCostTable->setEnabled(IsComplete() && !shown_->costs.empty());
}

std::string SurveyWindow::CsvBytes() const { return shown_ ? shown_->output.csv : std::string(); }
std::string SurveyWindow::HerdsBytes() const { return shown_ ? shown_->output.herds : std::string(); }

std::string SurveyWindow::CostTableBytes() const
{
    return IsComplete() && !shown_->costs.empty() ? survey::CostTableCsv(shown_->costs) : std::string();
}

bool SurveyWindow::SaveHerdsTo(const QString& path) { return SaveBytesTo(path, HerdsBytes()); }
bool SurveyWindow::SaveCostTableTo(const QString& path) { return SaveBytesTo(path, CostTableBytes()); }

void SurveyWindow::SaveCostTableClick()
{
    if (!SaveCostTable->isEnabled()) return;
    const QString path = AskForCsvFile(kCostTableDialogTitle, kInitialCostTableName);
    if (!path.isEmpty()) SaveCostTableTo(path);
}

void SurveyWindow::SaveHerdsClick()
{
    if (!SaveHerds->isEnabled()) return;
    const QString path = AskForCsvFile(kHerdsDialogTitle, kInitialHerdsName);
    if (!path.isEmpty()) SaveHerdsTo(path);
}

ChartView* SurveyWindow::ChartToSave(QString& name)
{
    ChartView* chart = CurrentChart();
    if (!chart) return nullptr;
    const survey::SurveyOutput& out = shown_->output;
    const std::optional<survey::SurveyRow> m = chart::MarkedSurvey(out);
    name = chart == CostChart && out.leastCost ? QString::fromLatin1(kCostChartFile).arg(out.leastCost->sampleSize)
                         : m ? QString::fromLatin1(kChartFile).arg(m->herdsSampled).arg(m->cutPoint)
                             : QString::fromLatin1(kChartFile).arg(0).arg(0);
    return chart;
}

bool SurveyWindow::LoadRegister(const QString& path)
{
    const auto refuse = [&](const QString& why) {
        ShowError(nullptr, QString::fromLatin1(kRegisterFailed).arg(path, why));
        return false;
    };
    try {
        const std::string name = QFile::encodeName(path).toStdString();
        register_ = std::make_shared<const survey::HerdRegister>(survey::ReadRegister(name, {}, PipeRule::Refuse));
    } catch (const survey::RegisterError& e) {
        return refuse(QString::fromStdString(e.what()));
    }
    const std::string herds = design::Counted(static_cast<std::int64_t>(register_->sizes.size()), "herd", "herds");
    RegisterName->setText(QString::fromLatin1(kRegisterShown).arg(QFileInfo(path).fileName(), QString::fromStdString(herds)));
    herds_->SetRegister(register_);
    HerdsTable->resizeColumnsToContents();
    Charts->setCurrentWidget(HerdsTable);
    InputsChanged();
    return true;
}

// The dialog says what a register holds, under its file list.
void SurveyWindow::ChooseRegisterClick()
{
    QFileDialog dialog(this, Latin1(kRegisterDialogTitle), QString(), Latin1(kRegisterFilter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* format = new QLabel(QString::fromLatin1(kRegisterFormatShown).arg(Latin1(kRegisterFormat)), &dialog);
        format->setObjectName(QStringLiteral("RegisterFormat"));
        format->setWordWrap(true);
        grid->addWidget(format, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    LoadRegister(dialog.selectedFiles().constFirst());
}

void SurveyWindow::ClearRegisterClick()
{
    register_.reset();
    herds_->SetRegister(nullptr);
    RegisterName->setText(Latin1(kNoRegister));
    InputsChanged();
}

// The herd design on show in the Design window: its test, herd, model,
// herd targets and (n, c).
void SurveyWindow::FromDesignClick()
{
    const std::optional<ShownDesign>& shown = session_->Design();
    if (!shown) {
        ShowError(nullptr, Latin1(kNoDesign));
        return;
    }
    const design::DesignInputs in = shown->inputs;
    const design::DesignRow d = shown->design;
    filling_ = true;
    HerdTestBox->setCurrentIndex(static_cast<int>(SurveyHerdTest::Animal));
    ModelBox->setCurrentIndex(static_cast<int>(in.model));
    Sens->SetEntryText(ShortestDecimal(in.sens));
    Spec->SetEntryText(ShortestDecimal(in.spec));
    HerdSize->SetEntryText(in.herd > 0 ? std::to_string(in.herd) : std::string());
    Prevalence->SetEntryText(in.prevalenceText.empty() ? ShortestDecimal(in.prevalence) : in.prevalenceText);
    TargetHerdSens->SetEntryText(ShortestDecimal(in.targetSens));
    TargetHerdSpec->SetEntryText(ShortestDecimal(in.targetSpec));
    Sample->SetEntryText(std::to_string(d.sampleSize));
    CutPoint->SetEntryText(std::to_string(d.cutPoint));
    filling_ = false;
    InputsChanged();
}

}  // namespace pravex
