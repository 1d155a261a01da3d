// A long computation of a window's on the window jobs' pool while the
// calling window stays painted: for the first half second it takes no input;
// a computation still running then gets a progress box whose Cancel (or
// Escape, or its close button) sets the flag the computation polls. Crunch's
// report, the CSV table and the print preview's pages run so.
#pragma once

#include <QEventLoop>
#include <QFutureWatcher>
#include <QString>
#include <QTimer>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace pravex {

class WorkerJob {
public:
    // What the box shows: its text and how far the computation is, in
    // thousandths (negative while it is not known).
    struct Progress {
        QString label;
        int permille = -1;
    };
    using Work = std::function<void(const std::atomic<bool>& cancel)>;
    using ProgressReader = std::function<Progress()>;

    // The box belongs to `owner` and has the title given.
    WorkerJob(QWidget* owner, QString title);
    WorkerJob(const WorkerJob&) = delete;
    WorkerJob& operator=(const WorkerJob&) = delete;
    ~WorkerJob();

    // Runs the work on the pool and returns when it has ended, on every
    // path: it may use what the caller holds. `progress` is read on the
    // window's thread while the box is up. True when the work returned;
    // false when it threw (its exception: Failure()).
    bool Run(Work work, ProgressReader progress);
    std::exception_ptr Failure() const;
    // The user pressed Cancel.
    bool Cancelled() const;

    // The box: shown once the work has taken this long, updated this often,
    // its bar in this many steps.
    static constexpr int kProgressDelayMs = 500;
    static constexpr int kProgressUpdateMs = 100;
    static constexpr int kProgressSteps = 1000;

private:
    struct Shared;

    void ShowProgress();
    void RefreshProgress();

    QWidget* owner_;
    QString title_;
    std::shared_ptr<Shared> shared_;
    ProgressReader progress_;
    QEventLoop loop_;
    QFutureWatcher<void> watcher_;
    QTimer progressTimer_;
    std::unique_ptr<QProgressDialog> box_;
};

}  // namespace pravex
