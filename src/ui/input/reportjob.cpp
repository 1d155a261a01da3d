#include "ui/input/reportjob.h"

#include <QLocale>
#include <QProgressDialog>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>

#include "ui/common/apperror.h"
#include "cpus/cpus.h"
#include "ui/common/jobpool.h"
#include "ui/output/pxoutput.h"
#include "ui/common/widgets.h"

namespace pravex {

namespace {

// The progress box: shown once a report has taken this long, updated this
// often, its bar in this many steps.
constexpr int kProgressDelayMs = 500;
constexpr int kProgressUpdateMs = 100;
constexpr int kProgressSteps = 1000;

}  // namespace

// The worker's state: the cancel flag it polls, the progress it reports, the
// error it ended with.
struct ReportJob::Shared {
    std::atomic<bool> cancel{false};
    std::atomic<int> sectionsDone{0}, sectionsTotal{0}, rowsDone{0}, rowsTotal{0};
    std::exception_ptr failure;
    // Written on the writing thread, read on the window's once it has ended.
    std::optional<pravex::Count> started;
};

ReportJob::ReportJob(QWidget* owner, TPXout& output, unsigned threads, ProgressGate gate)
    : owner_(owner), output_(output), threads_(threads != 0 ? threads : pravex::WindowJobThreads()),
      gate_(std::move(gate)), shared_(std::make_shared<Shared>())
{
    QObject::connect(&watcher_, &QFutureWatcher<void>::finished, &loop_, &QEventLoop::quit);
}

ReportJob::~ReportJob() = default;

QString ReportJob::TooLargeMessage(const pravex::ReportSize& size, std::size_t capacityBytes)
{
    // Every line of a report is about as long as the next, so the share of
    // the bytes that fit is the share of the lines that fit.
    const auto fitting = static_cast<std::uint64_t>(static_cast<long double>(capacityBytes) *
                                                    static_cast<long double>(size.lines) /
                                                    static_cast<long double>(size.bytes));
    // The one place where the user's locale shows: the counts grouped in
    // thousands as the locale groups them.
    const QLocale locale;
    return Latin1(pravex::kUnableToInsertLine) + QLatin1Char('\n') +
           Latin1(kReportTooLarge)
               .arg(locale.toString(static_cast<qulonglong>(size.lines)), locale.toString(static_cast<qulonglong>(fitting)));
}

bool ReportJob::Run(const pravex::Scenario& scenario, const std::string& name, QString& error)
{
    const pravex::ReportPlan plan = pravex::ResolvePlan(scenario);
    const pravex::ReportSize size = pravex::PredictReportSize(plan);
    const std::size_t capacity = output_.Memo1->Capacity();
    if (size.bytes > capacity) {
        error = TooLargeMessage(size, capacity);
        return false;
    }
    output_.Session().Begin(scenario, plan, name);
    pravex::ReportLines& lines = output_.Lines();  // hidden: it may be filled from another thread
    const bool completed = RunComputation(
        [shared = shared_, plan, &lines](pravex::FastReportOptions options) {
            options.sectionStarted = [shared](pravex::Count cut) { shared->started = cut; };
            pravex::BuildReportFast(plan, lines, options);
        },
        kProgressLabel, error);
    return completed;
}

std::optional<pravex::Count> ReportJob::SectionStarted() const
{
    return shared_->started;
}

bool ReportJob::RunComputation(Computation compute, const char* label, QString& error)
{
    label_ = label;
    Start(std::move(compute));
    // First a short wait in which the window is painted but takes no input;
    // a report still running after it gets a progress box with Cancel.
    QTimer::singleShot(kProgressDelayMs, &loop_, &QEventLoop::quit);
    if (!watcher_.isFinished()) loop_.exec(QEventLoop::ExcludeUserInputEvents);
    if (!watcher_.isFinished()) ShowProgress();
    // The worker uses what the computation holds (the view, the rows) until
    // it ends: wait for it on every path, also when the loop was told to end
    // early.
    while (!watcher_.isFinished()) loop_.exec();
    watcher_.waitForFinished();
    progressTimer_.stop();
    progress_.reset();
    return Outcome(error);
}

void ReportJob::Start(Computation compute)
{
    pravex::FastReportOptions options;
    options.threads = threads_;
    options.cancel = &shared_->cancel;
    options.progress = [shared = shared_, gate = gate_](const pravex::ReportProgress& p) {
        shared->sectionsDone.store(p.sectionsDone, std::memory_order_relaxed);
        shared->sectionsTotal.store(p.sectionsTotal, std::memory_order_relaxed);
        shared->rowsDone.store(p.rowsDone, std::memory_order_relaxed);
        shared->rowsTotal.store(p.rowsTotal, std::memory_order_relaxed);
        if (gate) gate(p);
    };
    watcher_.setFuture(QtConcurrent::run(&pravex::JobPool(), [shared = shared_, compute = std::move(compute), options] {
        try {
            compute(options);
        } catch (...) {
            shared->failure = std::current_exception();
        }
    }));
}

void ReportJob::ShowProgress()
{
    progress_ = std::make_unique<QProgressDialog>(owner_);
    progress_->setWindowTitle(Latin1(kProgressTitle));
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setRange(0, kProgressSteps);
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    progress_->setMinimumDuration(0);
    RefreshProgress();
    QObject::connect(&progressTimer_, &QTimer::timeout, progress_.get(), [this] { RefreshProgress(); });
    progressTimer_.start(kProgressUpdateMs);
    // Signalled by its Cancel button, Escape and its close button alike.
    QObject::connect(progress_.get(), &QProgressDialog::canceled, progress_.get(),
                     [shared = shared_] { shared->cancel.store(true); });
    progress_->show();
}

void ReportJob::RefreshProgress()
{
    const int sections = shared_->sectionsTotal.load(std::memory_order_relaxed);
    const int rows = shared_->rowsTotal.load(std::memory_order_relaxed);
    const int sectionsDone = shared_->sectionsDone.load(std::memory_order_relaxed);
    const int rowsDone = shared_->rowsDone.load(std::memory_order_relaxed);
    progress_->setLabelText(Latin1(label_)
                                .arg(std::min(sectionsDone + 1, std::max(sections, 1)))
                                .arg(sections)
                                .arg(rowsDone)
                                .arg(rows));
    const long double whole = static_cast<long double>(sections) * rows;
    const long double done = static_cast<long double>(sectionsDone) * rows + rowsDone;
    if (whole > 0) progress_->setValue(static_cast<int>(done / whole * kProgressSteps));
}

bool ReportJob::Outcome(QString& error) const
{
    if (!shared_->failure) return true;
    try {
        std::rethrow_exception(shared_->failure);
    } catch (const pravex::ReportCancelled&) {
        return false;  // the user's choice: nothing to report
    } catch (...) {
        error = CurrentErrorText();
    }
    return false;
}

}  // namespace pravex
