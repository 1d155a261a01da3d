#include "ui/interpret/interpretwindow.h"
#include "numberfields/decimals.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <utility>

#include "probability/infectedcount.h"
#include "charts/chartview.h"
#include "ui/common/apperror.h"
#include "forms/interpretform.h"
#include "session/toolcharts.h"
#include "session/toolstart.h"
#include "ui/common/chartshow.h"
#include "ui/common/numericfield.h"
#include "ui/common/programsettings.h"
#include "ui/common/widgets.h"

namespace pravex {

namespace {

using design::Model;

constexpr ToolLook kLook{"InterpretWindow", "Pravex Interpret", "InterpretWindow/Size",
                         QSize(InterpretWindow::kDefaultWidth, InterpretWindow::kDefaultHeight), QSize(560, 360),
                         "interpret.csv"};
constexpr int kPagesMinimumHeight = 260;
constexpr char kModelCaption[] = "&Model";
constexpr char kCopyText[] = "&Copy";
constexpr char kSaveCsvText[] = "Sav&e as CSV...";
constexpr char kFailed[] = "The interpretation could not be computed: %1";
constexpr char kCutPointDefault[] = "x + 1";
constexpr char kPriorDefault[] = "none";
constexpr char kChartPage[] = "Chart";
constexpr char kRoundsPage[] = "R&ounds";
constexpr char kIntroductionCaption[] = "I&ntroduction between rounds";
constexpr char kIntroductionDefault[] = "0";
constexpr char kAddRoundText[] = "A&dd round";
constexpr char kRemoveRoundText[] = "De&lete round";
constexpr std::array<const char*, 4> kRoundColumns = {"Herd sensitivity", "Herd specificity", "Prior free",
                                                      "Probability free"};
constexpr int kTypedColumns = 2;
constexpr char kRoundsLeftOut[] = "The rounds are not copied or saved while they are wrong: %1";
constexpr char kRoundsNeedPrior[] = "The rounds need a prior probability that the herd is free.";
constexpr char kRoundCellError[] = "Round %1, %2: %3";
constexpr char kNotANumber[] = "not a number";
constexpr char kNotAProbability[] = "not a probability (0 to 1)";
// The typed rounds and the introduction, kept in the settings as typed: one
// "sensitivity<tab>specificity" a round.
constexpr char kRoundsKey[] = "InterpretWindow/Rounds";
constexpr char kIntroductionKey[] = "InterpretWindow/Introduction";
constexpr char kRoundCellsBetween = '\t';
constexpr FieldSpec kIntroductionSpec{FieldId::Prev4, "InterpretIntroduction", FieldKind::Real, "##.######", 0, 1, 0};
// The fields; their entry rules and titles are the interpretation form's.
struct InterpretField {
    NumericField* InterpretWindow::*member;
    const char* key;
    const char* caption;  // '&' marks the mnemonic
    const char* name;     // the widget's
    FieldId id;           // the scenario member nearest in kind; the rules do not read it
};
constexpr std::array<InterpretField, 9> kInterpretFields{{
    {&InterpretWindow::Herd, forms::kInterpretHerd, "&Herd size N", "InterpretHerd", FieldId::PopSize},
    {&InterpretWindow::Sample, forms::kInterpretSample, "Sample si&ze n\n(animals tested)", "InterpretSample", FieldId::StartSam},
    {&InterpretWindow::Reactors, forms::kInterpretReactors, "&Reactors x", "InterpretReactors", FieldId::StartCut},
    {&InterpretWindow::Sens, forms::kInterpretSens, "Test &sensitivity", "InterpretSens", FieldId::Sens},
    {&InterpretWindow::Spec, forms::kInterpretSpec, "Test s&pecificity", "InterpretSpec", FieldId::Spec},
    {&InterpretWindow::Prevalence, forms::kInterpretPrevalence, "Design pre&valence", "InterpretPrevalence", FieldId::Prev1},
    {&InterpretWindow::Alpha, forms::kInterpretAlpha, "&Alpha", "InterpretAlpha", FieldId::Prev2},
    {&InterpretWindow::CutPoint, forms::kInterpretCutPoint, "C&ut-point c", "InterpretCutPoint", FieldId::StopCut},
    {&InterpretWindow::PriorFree, forms::kInterpretPriorFree, "Prior probability that\nthe herd is &free", "InterpretPrior", FieldId::Prev3},
}};

const forms::Field& FormField(std::size_t i)
{
    return forms::FieldOf(forms::InterpretFields(), kInterpretFields[i].key);
}

// The entry field's own rules: the form's picture and its range, a count's
// from 0; the form judges the rest.
FieldSpec SpecOf(std::size_t i)
{
    const InterpretField& f = kInterpretFields[i];
    const forms::Field& field = FormField(i);
    const bool count = field.kind == forms::Kind::Count;
    return {f.id, f.name, count ? FieldKind::LongInt : FieldKind::Real, field.picture, 0, field.high, 0};
}

QString Trimmed(const NumericField* field) { return QString::fromStdString(field->EntryText()).trimmed(); }

}  // namespace

InterpretWindow::InterpretWindow(QWidget* owner, std::shared_ptr<ToolSession> session)
    : ToolWindow(owner, kLook, new InterpretJob), session_(std::move(session)),
      job_(static_cast<InterpretJob*>(Job()))
{
    // The fields, the answer and the pages scroll above the buttons.
    StartContent(BuildFields());
    Chart = new ChartView(this);
    Chart->setFocusPolicy(Qt::NoFocus);
    Pages = new QTabWidget(this);
    Pages->addTab(Chart, Latin1(kChartPage));
    Pages->addTab(BuildRoundsPage(), Latin1(kRoundsPage));
    Pages->setMinimumHeight(kPagesMinimumHeight);
    AddCopyButton(kCopyText);
    AddSaveCsvButton(kSaveCsvText);
    FinishWindow(Pages, nullptr, {Copy, SaveCsv});
    connect(job_, &InterpretJob::Finished, this, &InterpretWindow::AnswerArrived);
    StartFromInput();
    RestoreRounds();
}

InterpretWindow::~InterpretWindow() = default;

QGridLayout* InterpretWindow::BuildFields()
{
    auto* grid = new QGridLayout;
    // Three columns of captions and fields: the herd and the result, the
    // test and the design prevalence, the reading. The model first: it
    // decides whether the herd size is read.
    constexpr int kRows = 3;
    ModelBox = AddModelBox(grid, 0, 0, kModelCaption, forms::FieldOf(forms::InterpretFields(), forms::kInterpretModel));
    for (std::size_t i = 0; i < kInterpretFields.size(); ++i) {
        const InterpretField& f = kInterpretFields[i];
        const int index = static_cast<int>(i);
        const int row = index % kRows + (index < kRows ? 1 : 0);  // the first column under the model
        specs_[i] = SpecOf(i);
        NumericField* field = AddField(grid, row, 3 * (index / kRows), f.caption, FormField(i), specs_[i]);
        this->*f.member = field;
        fields_[i] = field;
    }
    CutPoint->setPlaceholderText(Latin1(kCutPointDefault));
    PriorFree->setPlaceholderText(Latin1(kPriorDefault));
    grid->setColumnMinimumWidth(2, kFieldWidth / 3);
    grid->setColumnMinimumWidth(5, kFieldWidth / 3);
    grid->setColumnStretch(8, 1);
    TabDownColumns(grid);
    return grid;
}

// The test and the herd from the input model; the rest as pravex-interpret
// defaults them (no reactors in the first sample size).
void InterpretWindow::StartFromInput()
{
    filling_ = true;
    const forms::InterpretForm start = InterpretStart(session_->Input().Current());
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->SetEntryText(start.Text(kInterpretFields[i].key));
    ModelBox->setCurrentIndex(static_cast<int>(start.ModelOf().value_or(Model::Binomial)));
    filling_ = false;
    InputsChanged();
}

std::optional<interpret::InterpretInputs> InterpretWindow::ReadInputs()
{
    forms::InterpretForm form;
    form.Set(forms::kInterpretModel, design::ModelName(static_cast<Model>(ModelBox->currentIndex())));
    for (std::size_t i = 0; i < fields_.size(); ++i)
        form.Set(kInterpretFields[i].key, Trimmed(fields_[i]).toStdString());
    // Every entry its field refuses shows so; the message tells the first
    // the form refuses.
    for (NumericField* field : fields_) field->MarkError(field->Status() != EntryStatus::Valid);
    auto read = form.Read();
    if (const auto* error = std::get_if<forms::FieldError>(&read)) {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (error->key == kInterpretFields[i].key)
                ShowError(fields_[i], QString::fromStdString(forms::WindowText(FormField(i), *error)));
        return std::nullopt;
    }
    return std::get<interpret::InterpretInputs>(read);
}

void InterpretWindow::InputsChanged()
{
    if (filling_) return;
    // Whatever was on show answered other entries.
    job_->Cancel();
    JobEnded();
    shown_.reset();
    Answer->clear();
    Chart->SetData({});
    ClearStatus();
    if (const auto in = ReadInputs()) {
        job_->Start(*in);
        JobStarted();
    }
    UpdateButtons();
}

void InterpretWindow::AnswerArrived(const InterpretResult& result)
{
    JobEnded();
    if (!result.failure.isNull()) {
        ShowFailure(QString::fromLatin1(kFailed).arg(result.failure));
        UpdateButtons();
        return;
    }
    shown_ = result;
    Answer->setText(QString::fromStdString(interpret::InterpretParagraph(result.inputs, result.answer)));
    Status->clear();
    DrawChart();
    UpdateButtons();
    emit Answered();
}

void InterpretWindow::DrawChart() { ShowChart(*Chart, chart::InterpretChart(shown_->inputs, shown_->answer, shown_->curve)); }

void InterpretWindow::UpdateButtons()
{
    Copy->setEnabled(shown_.has_value());
    SaveCsv->setEnabled(shown_.has_value());
}

std::string InterpretWindow::CsvBytes() const
{
    if (!shown_) return {};
    const std::string answer = interpret::InterpretCsv(shown_->inputs, shown_->answer);
    return roundRows_.empty() ? answer : answer + "\n" + interpret::RoundsCsv(roundRows_);
}

// Rounds typed but not computed (a wrong cell, no prior, a wrong
// introduction) would be left out of the bytes unseen: Copy and Save say
// why instead.
bool InterpretWindow::RoundsRefused()
{
    if (RoundsTable->rowCount() == 0 || !roundRows_.empty()) return false;
    Pages->setCurrentIndex(Pages->indexOf(RoundsTable->parentWidget()));
    QMessageBox::warning(this, Latin1(Look().caption), QString::fromLatin1(kRoundsLeftOut).arg(RoundsStatus->text()));
    return true;
}

QWidget* InterpretWindow::BuildRoundsPage()
{
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    // Add round and Delete round on the introduction's line, above the
    // table: no height the table or the chart takes moves them.
    auto* intro = new QHBoxLayout;
    Introduction = new NumericField(kIntroductionSpec, "Introduction between rounds", page);
    Introduction->setFixedWidth(kFieldWidth);
    TakeField(Introduction);
    Introduction->setPlaceholderText(Latin1(kIntroductionDefault));
    auto* caption = new QLabel(Latin1(kIntroductionCaption), page);
    caption->setBuddy(Introduction);
    intro->addWidget(caption);
    intro->addWidget(Introduction);
    AddRound = new QPushButton(Latin1(kAddRoundText), page);
    RemoveRound = new QPushButton(Latin1(kRemoveRoundText), page);
    intro->addWidget(AddRound);
    intro->addWidget(RemoveRound);
    intro->addStretch(1);
    left->addLayout(intro);
    RoundsTable = new QTableWidget(0, static_cast<int>(kRoundColumns.size()), page);
    // Each header on two lines and each column as wide as its widest text
    // (a typed value has up to 17 digits): the table asks for that width.
    QStringList headers;
    for (const char* h : kRoundColumns) headers << Latin1(h).replace(QLatin1Char(' '), QLatin1Char('\n'));
    RoundsTable->setHorizontalHeaderLabels(headers);
    RoundsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    RoundsTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    RoundsTable->setWordWrap(false);
    left->addWidget(RoundsTable, 1);
    RoundsStatus = new QLabel(page);
    RoundsStatus->setWordWrap(true);
    left->addWidget(RoundsStatus);
    row->addLayout(left);
    RoundsChart = new ChartView(page);
    RoundsChart->setFocusPolicy(Qt::NoFocus);
    row->addWidget(RoundsChart, 1);
    connect(Introduction, &QLineEdit::textChanged, this, &InterpretWindow::RoundsChanged);
    connect(PriorFree, &QLineEdit::textChanged, this, &InterpretWindow::RoundsChanged);
    connect(RoundsTable, &QTableWidget::itemChanged, this, [this] {
        if (!fillingRounds_) RoundsChanged();
    });
    connect(AddRound, &QPushButton::clicked, this, &InterpretWindow::AddRoundClick);
    connect(RemoveRound, &QPushButton::clicked, this, &InterpretWindow::RemoveRoundClick);
    return page;
}

void InterpretWindow::RestoreRounds()
{
    const std::unique_ptr<QSettings> settings = ProgramSettings();
    const QStringList rounds = settings->value(Latin1(kRoundsKey)).toStringList();
    const QString introduction = settings->value(Latin1(kIntroductionKey)).toString();
    fillingRounds_ = true;
    Introduction->setText(introduction);
    for (const QString& round : rounds) {
        const QStringList cells = round.split(QLatin1Char(kRoundCellsBetween));
        const int row = RoundsTable->rowCount();
        RoundsTable->insertRow(row);
        for (int c = 0; c < kTypedColumns; ++c)
            RoundsTable->setItem(row, c, new QTableWidgetItem(c < cells.size() ? cells[c] : QString()));
    }
    fillingRounds_ = false;
    restored_ = true;
    RoundsChanged();
}

void InterpretWindow::KeepRounds() const
{
    if (!restored_) return;  // the rounds kept are not on show yet
    QStringList rounds;
    for (int r = 0; r < RoundsTable->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < kTypedColumns; ++c) {
            const QTableWidgetItem* item = RoundsTable->item(r, c);
            cells << (item ? item->text() : QString());
        }
        rounds << cells.join(QLatin1Char(kRoundCellsBetween));
    }
    const std::unique_ptr<QSettings> settings = ProgramSettings();
    settings->setValue(Latin1(kRoundsKey), rounds);
    settings->setValue(Latin1(kIntroductionKey), Introduction->text());
}

// The typed columns as probabilities; the first wrong cell is marked and
// named, and then there are no rounds.
std::optional<std::vector<interpret::Round>> InterpretWindow::ReadRounds()
{
    std::vector<interpret::Round> rounds;
    for (int r = 0; r < RoundsTable->rowCount(); ++r) {
        double values[kTypedColumns] = {0, 0};
        for (int c = 0; c < kTypedColumns; ++c) {
            const QTableWidgetItem* item = RoundsTable->item(r, c);
            const std::string text = item ? item->text().trimmed().toStdString() : std::string();
            const char* end = text.data() + text.size();
            const auto [ptr, ec] = std::from_chars(text.data(), end, values[c]);
            const char* why = text.empty() || ec != std::errc() || ptr != end ? kNotANumber
                              : !(values[c] >= 0 && values[c] <= 1)             ? kNotAProbability
                                                                                : nullptr;
            if (!why) continue;
            if (item) const_cast<QTableWidgetItem*>(item)->setBackground(Qt::red);
            RoundsStatus->setText(QString::fromLatin1(kRoundCellError)
                                      .arg(r + 1)
                                      .arg(Latin1(kRoundColumns[static_cast<std::size_t>(c)]).toLower(), Latin1(why)));
            return std::nullopt;
        }
        rounds.push_back({values[0], values[1]});
    }
    return rounds;
}

void InterpretWindow::RoundsChanged()
{
    KeepRounds();
    fillingRounds_ = true;
    roundRows_.clear();
    RoundsStatus->clear();
    for (int r = 0; r < RoundsTable->rowCount(); ++r)
        for (int c = 0; c < RoundsTable->columnCount(); ++c)
            if (QTableWidgetItem* item = RoundsTable->item(r, c)) {
                item->setBackground(QBrush());
                if (c >= kTypedColumns) item->setText({});
            }
    const auto rounds = ReadRounds();
    const bool prior = !Trimmed(PriorFree).isEmpty() && PriorFree->Status() == EntryStatus::Valid;
    const bool introduction = Introduction->Status() == EntryStatus::Valid;
    if (rounds && !rounds->empty() && !prior) RoundsStatus->setText(Latin1(kRoundsNeedPrior));
    if (!introduction) RoundsStatus->setText(QString::fromStdString(Introduction->ErrorMessage()));
    Introduction->MarkError(!introduction);
    if (rounds && prior && introduction) {
        roundRows_ = interpret::Rounds(PriorFree->ReadReal(), Introduction->ReadReal(), *rounds);
        RoundsStatus->setText(QString::fromStdString(interpret::RoundsNote(roundRows_)));  // as --rounds says it
    }
    for (std::size_t i = 0; i < roundRows_.size(); ++i) {
        const interpret::RoundRow& row = roundRows_[i];
        const auto shown = [](const std::optional<double>& v) {
            return v ? QString::fromStdString(interpret::CutText(*v)) : QString();
        };
        const std::array<QString, 2> values = {shown(row.priorFree), shown(row.probabilityFree)};
        for (int c = kTypedColumns; c < RoundsTable->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(values[static_cast<std::size_t>(c - kTypedColumns)]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            RoundsTable->setItem(static_cast<int>(i), c, item);
        }
    }
    fillingRounds_ = false;
    DrawRounds();
}

void InterpretWindow::DrawRounds() { ShowChart(*RoundsChart, chart::RoundsChart(roundRows_)); }

// A new round starts from the herd-level reading on show.
void InterpretWindow::AddRoundClick()
{
    const int row = RoundsTable->rowCount();
    fillingRounds_ = true;
    RoundsTable->insertRow(row);
    for (int c = 0; c < kTypedColumns; ++c) {
        const double v = !shown_ ? 0 : c == 0 ? shown_->answer.herdSensitivity : shown_->answer.herdSpecificity;
        RoundsTable->setItem(row, c, new QTableWidgetItem(shown_ ? QString::fromStdString(ShortestDecimal(v)) : QString()));
    }
    fillingRounds_ = false;
    RoundsChanged();
}

void InterpretWindow::RemoveRoundClick()
{
    if (RoundsTable->rowCount() == 0) return;
    const int current = RoundsTable->currentRow();
    RoundsTable->removeRow(current >= 0 ? current : RoundsTable->rowCount() - 1);
    RoundsChanged();
}

}  // namespace pravex
