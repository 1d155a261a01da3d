// The Interpret window's computation on a worker, as the Design window's:
// the newest entries win (each Start cancels the run before it, which stops
// at its next look at the flag, and nothing a superseded run finds is
// reported); the run is on the window jobs' pool and its search uses one
// thread fewer than the CPUs the process may run on.
#pragma once

#include <QObject>
#include <QString>

#include <vector>

#include "interpret/interpret.h"
#include "ui/common/latestrun.h"
#include "ui/common/tooljob.h"

namespace pravex {

// One run's answer and chart, for the entries it was started on.
struct InterpretResult {
    interpret::InterpretInputs inputs;
    interpret::Interpretation answer;
    std::vector<interpret::CurvePoint> curve;
    QString failure;  // the cause, when the answer could not be computed
};

class InterpretJob : public ToolJob {
    Q_OBJECT
public:
    explicit InterpretJob(QObject* parent = nullptr);
    ~InterpretJob() override;

    // Starts on inputs that pass interpret::CheckInputs.
    void Start(const interpret::InterpretInputs& inputs);
    void Cancel() override;
    bool Running() const override { return run_.Running(); }

signals:
    void Finished(const pravex::InterpretResult& result);

private:
    LatestRun<InterpretResult> run_;
};

}  // namespace pravex
