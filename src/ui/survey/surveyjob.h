// The Survey window's computation on a worker, as the Design window's: the
// newest inputs win (each Start cancels the run before it and nothing a
// superseded run finds is reported), the run is on the window jobs' pool and
// uses one thread fewer than the CPUs the process may run on.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "survey/surveyanswer.h"
#include "ui/common/latestrun.h"
#include "ui/common/tooljob.h"

namespace pravex {

// What a run hands back: first the answer alone, then the answer with its
// charts' rows: SSe and SSp against m at k(m) for the herd test used, and in
// least cost the least cost for each n. Least cost hands back the answer
// with the SSe and SSp rows alone in between (not complete), before the
// least cost for each n is sought.
struct SurveyResult {
    survey::SurveyOutput output;
    std::vector<survey::SurveyRow> rows;
    std::vector<survey::CostChoice> costs;
    bool complete = false;
    QString failure;  // the cause, when the survey could not be answered
};

// The m the chart shows: from 1 to a quarter beyond the m from which every
// larger one meets (or beyond the m evaluated), at least kChartLeastSizes,
// never beyond the largest m considered.
std::int32_t SurveyChartLast(const survey::SurveyPlan& plan, const survey::SurveyOutput& output);

class SurveyJob : public ToolJob {
    Q_OBJECT
public:
    explicit SurveyJob(QObject* parent = nullptr);
    ~SurveyJob() override;

    // A register plan needs its register.
    void Start(const survey::SurveyPlan& plan, std::shared_ptr<const survey::HerdRegister> reg);
    void Cancel() override;
    bool Running() const override { return run_.Running(); }
    // Every later least-cost run is held so before it seeks the least cost
    // for each n (its answer and Survey chart rows handed back already).
    void SetTableHold(JobHold hold) { tableHold_ = std::move(hold); }

signals:
    void FirstAnswer(const pravex::SurveyResult& result);
    void Finished(const pravex::SurveyResult& result);

private:
    void Ready(const SurveyResult& result);

    JobHold tableHold_;
    LatestRun<SurveyResult> run_;
};

}  // namespace pravex
