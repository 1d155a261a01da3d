#include "ui/common/reportjob.h"

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <utility>

#include "ui/common/apperror.h"
#include "cpus/cpus.h"
#include "ui/common/widgets.h"

namespace pravex {

// The progress the worker reports and the section it began.
struct ReportJob::Shared {
    std::atomic<int> sectionsDone{0}, sectionsTotal{0}, rowsDone{0}, rowsTotal{0};
    // Written on the writing thread, read on the window's once it has ended.
    std::optional<pravex::Count> started;
};

ReportJob::ReportJob(QWidget* owner, pravex::ReportSession& session, pravex::ReportLines& lines, unsigned threads,
                     ProgressGate gate)
    : session_(session), lines_(lines), threads_(threads != 0 ? threads : pravex::WindowJobThreads()), gate_(std::move(gate)),
      shared_(std::make_shared<Shared>()), worker_(owner, Latin1(kProgressTitle))
{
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
    const std::size_t capacity = session_.Lines().Capacity();
    if (size.bytes > capacity) {
        error = TooLargeMessage(size, capacity);
        return false;
    }
    session_.Begin(scenario, plan, name);
    pravex::ReportLines& lines = lines_;  // hidden: it may be filled from another thread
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
    pravex::FastReportOptions options;
    options.threads = threads_;
    options.progress = [shared = shared_, gate = gate_](const pravex::ReportProgress& p) {
        shared->sectionsDone.store(p.sectionsDone, std::memory_order_relaxed);
        shared->sectionsTotal.store(p.sectionsTotal, std::memory_order_relaxed);
        shared->rowsDone.store(p.rowsDone, std::memory_order_relaxed);
        shared->rowsTotal.store(p.rowsTotal, std::memory_order_relaxed);
        if (gate) gate(p);
    };
    worker_.Run(
        [compute = std::move(compute), options](const std::atomic<bool>& cancel) mutable {
            options.cancel = &cancel;
            compute(options);
        },
        [this] { return Shown(); });
    return Outcome(error);
}

pravex::WorkerJob::Progress ReportJob::Shown() const
{
    const int sections = shared_->sectionsTotal.load(std::memory_order_relaxed);
    const int rows = shared_->rowsTotal.load(std::memory_order_relaxed);
    const int sectionsDone = shared_->sectionsDone.load(std::memory_order_relaxed);
    const int rowsDone = shared_->rowsDone.load(std::memory_order_relaxed);
    pravex::WorkerJob::Progress shown;
    shown.label = Latin1(label_)
                      .arg(std::min(sectionsDone + 1, std::max(sections, 1)))
                      .arg(sections)
                      .arg(rowsDone)
                      .arg(rows);
    const long double whole = static_cast<long double>(sections) * rows;
    const long double done = static_cast<long double>(sectionsDone) * rows + rowsDone;
    if (whole > 0) shown.permille = static_cast<int>(done / whole * pravex::WorkerJob::kProgressSteps);
    return shown;
}

bool ReportJob::Outcome(QString& error) const
{
    const std::exception_ptr failure = worker_.Failure();
    if (!failure) return true;
    try {
        std::rethrow_exception(failure);
    } catch (const pravex::ReportCancelled&) {
        return false;  // the user's choice: nothing to report
    } catch (...) {
        error = CurrentErrorText();
    }
    return false;
}

}  // namespace pravex
