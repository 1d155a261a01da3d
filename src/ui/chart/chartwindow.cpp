#include "ui/chart/chartwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

#include "charts/chartview.h"
#include "cpus/cpus.h"
#include "ui/common/apperror.h"
#include "ui/common/jobpool.h"
#include "ui/common/savechart.h"
#include "ui/common/windowsize.h"

namespace pravex {

namespace {

constexpr char kCaption[] = "Pravex Chart";
constexpr char kBySampleSizeTab[] = "Against &sample size";
constexpr char kByCutPointTab[] = "Against c&ut-point";
constexpr char kCutPointCaption[] = "&Cut-point:";
constexpr char kSampleSizeCaption[] = "Sample si&ze:";
constexpr char kSaveChartText[] = "Sa&ve chart...";
constexpr char kCloseText[] = "Close";
constexpr char kComputing[] = "Computing the report's values...";
constexpr char kNoRows[] = "The report has no rows to chart.";
constexpr char kFailed[] = "The chart's values could not be computed: %1";
constexpr char kReadyHint[] = "Arrow keys: the next or previous %1; Escape closes the window";
constexpr char kHintCutPoint[] = "cut-point";
constexpr char kHintSampleSize[] = "sample size";
constexpr char kSampleSizeAxis[] = "Sample size";
constexpr char kCutPointAxis[] = "Cut-point";
constexpr char kValueAxis[] = "Probability";
constexpr char kBySampleSizeTitle[] = "HSPEC and HSENS against sample size, cut-point %1";
constexpr char kByCutPointTitle[] = "HSPEC and HSENS against cut-point, sample size %1";
constexpr char kBySampleSizeFile[] = "pxchart-cut%1.png";
constexpr char kByCutPointFile[] = "pxchart-n%1.png";
constexpr char kSizeKey[] = "ChartWindow/Size";
constexpr char kScenarioCaption[] = "Sensitivity %1, specificity %2, %3, prevalences %4";
constexpr char kCaptionWith[] = "sampling with replacement";
constexpr char kCaptionWithout[] = "sampling without replacement, herd size %1";
constexpr int kMinimumWidth = 420;
constexpr int kMinimumHeight = 300;
// The chart's least readable size: its title, legend and axis titles whole.
// A window smaller than that scrolls the chart instead of squeezing it.
constexpr int kChartMinimumWidth = 560;
constexpr int kChartMinimumHeight = 320;

// The scenario under a saved chart: "Sensitivity 0.900, specificity 0.950,
// sampling with replacement, prevalences 0.100, 0.200, ...", the herd's size
// without replacement; each figure as its field shows it.
QString ScenarioCaption(const Scenario& s)
{
    const bool with = s.Distributions == static_cast<int>(SamplingProtocol::WithReplacement);
    QStringList prevalences;
    for (int i = 1; i <= kPrevalenceCount; ++i) prevalences << QString::fromStdString(FormatEntryReal(s.Prev(i)));
    const QString protocol = with ? QString::fromLatin1(kCaptionWith) : QString::fromLatin1(kCaptionWithout).arg(s.PopSize());
    return QString::fromLatin1(kScenarioCaption)
        .arg(QString::fromStdString(FormatEntryReal(s.Sens())), QString::fromStdString(FormatEntryReal(s.Spec())),
             protocol, prevalences.join(QLatin1String(", ")));
}

bool SameScenario(const Scenario& a, const Scenario& b)
{
    if (a.Distributions != b.Distributions) return false;
    for (const FieldSpec& field : Fields())
        if (a.Text(field.id) != b.Text(field.id)) return false;
    return true;
}

// The six curves of the values along one of their axes: against the sample
// sizes at the cut-point of index fixed, or against the cut-points at the
// sample size of index fixed.
enum class Along { SampleSizes, CutPoints };
ChartData ChartAlong(const ReportValues& values, Along along, std::size_t fixed, const QString& caption)
{
    const bool bySize = along == Along::SampleSizes;
    ChartData data;
    data.title = QString::fromLatin1(bySize ? kBySampleSizeTitle : kByCutPointTitle)
                     .arg(bySize ? values.cuts[fixed] : values.sizes[fixed]);
    data.xTitle = QString::fromLatin1(bySize ? kSampleSizeAxis : kCutPointAxis);
    data.yTitle = QString::fromLatin1(kValueAxis);
    data.tickAtFirstX = true;
    data.caption = caption;
    const std::vector<Count>& xs = bySize ? values.sizes : values.cuts;
    for (int column = 0; column < ReportValues::kColumns; ++column) {
        ChartCurve curve{QString::fromStdString(values.labels[static_cast<std::size_t>(column)]), {}};
        curve.points.reserve(static_cast<qsizetype>(xs.size()));
        for (std::size_t i = 0; i < xs.size(); ++i)
            curve.points.append(
                QPointF(xs[i], bySize ? values.Value(fixed, i, column) : values.Value(i, fixed, column)));
        data.curves.push_back(std::move(curve));
    }
    return data;
}

}  // namespace

// The worker's state; it outlives a window closed while it computes.
struct ChartWindow::Job {
    std::atomic<bool> cancel{false};
    ReportValues values;
    std::exception_ptr failure;
};

ChartWindow::ChartWindow(QWidget* owner, const Scenario& scenario, ReportPlan plan)
    : QWidget(owner, Qt::Window), scenario_(scenario), plan_(std::move(plan))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(kCaption));

    Views = new QTabWidget(this);
    Views->addTab(MakeTab(CutPointBox, BySampleSize, kCutPointCaption), QString::fromLatin1(kBySampleSizeTab));
    Views->addTab(MakeTab(SampleSizeBox, ByCutPoint, kSampleSizeCaption), QString::fromLatin1(kByCutPointTab));
    Status = new QLabel(QString::fromLatin1(kComputing), this);
    SaveChart = new QPushButton(QString::fromLatin1(kSaveChartText), this);
    SaveChart->setEnabled(false);
    Close = new QPushButton(QString::fromLatin1(kCloseText), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Status, 1);
    buttons->addWidget(SaveChart);
    buttons->addWidget(Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ScrollingContent(Views), 1);
    layout->addLayout(buttons);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, SaveChart, &QPushButton::click);
    connect(SaveChart, &QPushButton::clicked, this, &ChartWindow::SaveChartClick);
    connect(Close, &QPushButton::clicked, this, &QWidget::close);
    connect(CutPointBox, &QComboBox::currentIndexChanged, this, &ChartWindow::ShowCutPoint);
    connect(SampleSizeBox, &QComboBox::currentIndexChanged, this, &ChartWindow::ShowSampleSize);
    connect(Views, &QTabWidget::currentChanged, this, [this](int tab) {
        (tab == 0 ? CutPointBox : SampleSizeBox)->setFocus(Qt::OtherFocusReason);
        if (ready_)
            Status->setText(QString::fromLatin1(kReadyHint)
                                .arg(QString::fromLatin1(tab == 0 ? kHintCutPoint : kHintSampleSize)));
    });
    RestoreSize();
    StartComputing();
}

ChartWindow::~ChartWindow()
{
    StoreSize();
    // The worker stops at its next term; its state lives on until it has.
    if (job_) job_->cancel.store(true);
}

QWidget* ChartWindow::MakeTab(QComboBox*& box, ChartView*& view, const char* caption)
{
    auto* page = new QWidget;
    auto* label = new QLabel(QString::fromLatin1(caption), page);
    box = new QComboBox(page);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->installEventFilter(this);
    label->setBuddy(box);
    view = new ChartView(page);
    view->setMinimumSize(kChartMinimumWidth, kChartMinimumHeight);
    // The box keeps the focus, so the arrow keys always step through it.
    view->setFocusPolicy(Qt::NoFocus);
    auto* chooser = new QHBoxLayout;
    chooser->addWidget(label);
    chooser->addWidget(box);
    chooser->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(chooser);
    layout->addWidget(view, 1);
    return page;
}

void ChartWindow::SelectCutPoint(int cut)
{
    requestedCut_ = cut;
    if (!ready_) return;
    const int index = CutPointBox->findText(QString::number(cut));
    if (index < 0) return;
    Views->setCurrentIndex(0);
    CutPointBox->setCurrentIndex(index);
}

// Left and Right step through the box as Up and Down do (a closed box
// takes neither).
bool ChartWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QComboBox*>(watched);
    if (box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            const int next = box->currentIndex() + (key == Qt::Key_Right ? 1 : -1);
            if (next >= 0 && next < box->count()) box->setCurrentIndex(next);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

ChartView* ChartWindow::CurrentChart() const
{
    return Views->currentIndex() == 0 ? BySampleSize : ByCutPoint;
}

void ChartWindow::StartComputing()
{
    job_ = std::make_shared<Job>();
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, &ChartWindow::ValuesArrived);
    connect(watcher, &QFutureWatcher<void>::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(QtConcurrent::run(&JobPool(), [job = job_, plan = plan_] {
        FastReportOptions options;
        options.threads = WindowJobThreads();  // the window keeps a CPU of its own
        options.cancel = &job->cancel;
        try {
            job->values = CollectReportValues(plan, options);
        } catch (...) {
            job->failure = std::current_exception();
        }
    }));
}

void ChartWindow::ValuesArrived()
{
    const std::shared_ptr<Job> job = std::move(job_);
    if (job->failure) {
        try {
            std::rethrow_exception(job->failure);
        } catch (const std::exception&) {
            Status->setText(QString::fromLatin1(kFailed).arg(CurrentErrorText()));
        } catch (...) {
            Status->setText(QString::fromLatin1(kFailed).arg(QString()));
        }
        return;
    }
    values_ = std::move(job->values);
    if (values_.cuts.empty() || values_.sizes.empty()) {
        Status->setText(QString::fromLatin1(kNoRows));
        return;
    }
    {
        const QSignalBlocker cuts(CutPointBox), sizes(SampleSizeBox);
        for (Count cut : values_.cuts) CutPointBox->addItem(QString::number(cut));
        for (Count n : values_.sizes) SampleSizeBox->addItem(QString::number(n));
    }
    ShowCutPoint(0);
    ShowSampleSize(0);
    ready_ = true;
    if (requestedCut_) SelectCutPoint(*requestedCut_);
    SaveChart->setEnabled(true);
    Status->setText(QString::fromLatin1(kReadyHint).arg(QString::fromLatin1(kHintCutPoint)));
    CutPointBox->setFocus(Qt::OtherFocusReason);
    emit Ready();
}

void ChartWindow::ShowCutPoint(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= values_.cuts.size()) return;
    BySampleSize->SetData(ChartAlong(values_, Along::SampleSizes, static_cast<std::size_t>(index), ScenarioCaption(scenario_)));
}

void ChartWindow::ShowSampleSize(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= values_.sizes.size()) return;
    ByCutPoint->SetData(ChartAlong(values_, Along::CutPoints, static_cast<std::size_t>(index), ScenarioCaption(scenario_)));
}

void ChartWindow::SaveChartClick()
{
    if (!ready_) return;
    const bool bySize = Views->currentIndex() == 0;
    const QString name = bySize ? QString::fromLatin1(kBySampleSizeFile).arg(CutPointBox->currentText())
                                : QString::fromLatin1(kByCutPointFile).arg(SampleSizeBox->currentText());
    SaveChartAs(this, *CurrentChart(), name);
}

void ChartWindow::closeEvent(QCloseEvent* event)
{
    StoreSize();
    QWidget::closeEvent(event);
}

void ChartWindow::RestoreSize()
{
    FitWindowToScreen(*this, kSizeKey, QSize(kDefaultWidth, kDefaultHeight), QSize(kMinimumWidth, kMinimumHeight));
}

void ChartWindow::StoreSize() const { StoreWindowSize(*this, kSizeKey); }

ChartWindow* FindChartWindow(QDialog* output)
{
    return output ? output->findChild<ChartWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ChartWindow* ShowChartWindow(QDialog* output, const Scenario& scenario, std::optional<int> cutPoint)
{
    return ShowChartWindow(output, scenario, ResolvePlan(scenario), cutPoint);
}

ChartWindow* ShowChartWindow(QDialog* output, const Scenario& scenario, const ReportPlan& plan,
                             std::optional<int> cutPoint)
{
    ChartWindow* window = FindChartWindow(output);
    if (window && !SameScenario(window->ChartedScenario(), scenario)) {
        window->close();
        delete window;
        window = nullptr;
    }
    if (!window) {
        window = new ChartWindow(output, scenario, plan);
        QObject::connect(output, &QDialog::finished, window, &QWidget::close);
    }
    if (cutPoint) window->SelectCutPoint(*cutPoint);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace pravex

