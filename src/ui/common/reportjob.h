// Crunch's computation: the report built into the report session's lines
// (through the output window's view) on a worker thread while the calling
// window stays painted. A report still
// running after half a second gets a progress box whose Cancel (or Escape,
// or its close button) stops it.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "report/engine/fastreport.h"
#include "report/reportlines.h"
#include "scenario/scenario.h"
#include "session/reportsession.h"
#include "ui/common/workerjob.h"

class QWidget;

namespace pravex {

class ReportJob {
public:
    // Called on the writing thread after each progress report, before the
    // engine looks at the cancel flag; a test blocks in it to hold the job.
    using ProgressGate = std::function<void(const pravex::ReportProgress&)>;

    // The progress box belongs to `owner`; the report becomes `session`'s,
    // written through `lines` (the view that shows the session's lines),
    // computed on `threads` threads (0: WindowJobThreads) besides the
    // writing one (with one, the writing thread computes), none of them the
    // window's.
    ReportJob(QWidget* owner, pravex::ReportSession& session, pravex::ReportLines& lines, unsigned threads,
              ProgressGate gate = {});
    ReportJob(const ReportJob&) = delete;
    ReportJob& operator=(const ReportJob&) = delete;
    ~ReportJob();

    // Builds the scenario's report, `name` the scenario's file name, and
    // makes it the session's report; true when it completed. An
    // error's message goes to `error`; a cancelled report is neither.
    bool Run(const pravex::Scenario& scenario, const std::string& name, QString& error);
    // After Run: the cut-point of the last section the engine began (the
    // stop cut-point of a complete report, the interrupted or cancelled
    // one's otherwise); none when it began none.
    std::optional<pravex::Count> SectionStarted() const;

    // Any computation of the engine's (the CSV table's rows), on the job's
    // threads with the same progress box, `label` its text (section %1 of
    // %2, row %3 of %4); true when it completed. `compute` runs on the
    // writing thread with the options it is to pass to the engine.
    using Computation = std::function<void(const pravex::FastReportOptions& options)>;
    bool RunComputation(Computation compute, const char* label, QString& error);

    // "Unable to insert a line" and what the report needs against what the
    // view holds.
    static QString TooLargeMessage(const pravex::ReportSize& size, std::size_t capacityBytes);

private:
    struct Shared;

    pravex::WorkerJob::Progress Shown() const;
    // The worker's ending: true when it completed, else its error's message.
    bool Outcome(QString& error) const;

    pravex::ReportSession& session_;
    pravex::ReportLines& lines_;
    unsigned threads_;
    ProgressGate gate_;
    std::shared_ptr<Shared> shared_;
    pravex::WorkerJob worker_;
    const char* label_ = nullptr;
};

inline constexpr char kProgressTitle[] = "Pravex";
inline constexpr char kProgressLabel[] = "Computing the report: section %1 of %2, row %3 of %4";
inline constexpr char kCsvProgressLabel[] = "Computing the table: section %1 of %2, row %3 of %4";
inline constexpr char kReportTooLarge[] =
    "The report needs %1 lines, but the output view holds only about %2. "
    "Choose fewer cut-points or fewer sample sizes (a narrower range or a larger step).";

}  // namespace pravex
