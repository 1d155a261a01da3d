// A window's computation on the window jobs' pool where the newest inputs
// win: each Start cancels the run before it (the computation stops at its
// next look at the flag), and nothing a superseded or cancelled run finds is
// handed on, so a window never shows an answer to inputs it no longer holds.
// The Design and Survey windows' jobs are each one of these.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "ui/common/jobpool.h"

namespace pravex {

template <class Result>
class LatestRun {
public:
    // ready: each result as the run adds it; progress: the run's progress
    // value. Both are called on the owner's thread.
    LatestRun(QObject* owner, std::function<void(const Result&)> ready, std::function<void(int)> progress)
        : owner_(owner), ready_(std::move(ready)), progress_(std::move(progress))
    {
    }
    ~LatestRun() { Cancel(); }
    LatestRun(const LatestRun&) = delete;
    LatestRun& operator=(const LatestRun&) = delete;

    // Runs compute(promise, cancel flag, args...) on the pool.
    template <class Compute, class... Args>
    void Start(Compute compute, Args&&... args)
    {
        Cancel();
        cancel_ = std::make_shared<std::atomic<bool>>(false);
        watcher_ = new QFutureWatcher<Result>(owner_);
        QFutureWatcher<Result>* watcher = watcher_;
        QObject::connect(watcher, &QFutureWatcher<Result>::resultReadyAt, owner_,
                         [this, watcher](int index) { ready_(watcher->resultAt(index)); });
        QObject::connect(watcher, &QFutureWatcher<Result>::finished, owner_, [this] { RunEnded(); });
        QObject::connect(watcher, &QFutureWatcher<Result>::progressValueChanged, owner_,
                         [this](int value) { progress_(value); });
        watcher->setFuture(QtConcurrent::run(&JobPool(), compute, cancel_, std::forward<Args>(args)...));
    }

    // Cancels the run, if any: nothing more is handed on.
    void Cancel()
    {
        if (!watcher_) return;
        // The run goes on until it sees the flag; its watcher, cut off from
        // the owner, goes with it.
        cancel_->store(true);
        watcher_->disconnect(owner_);
        QObject::connect(watcher_, &QFutureWatcher<Result>::finished, watcher_, &QObject::deleteLater);
        if (watcher_->isFinished()) watcher_->deleteLater();
        watcher_ = nullptr;
        cancel_.reset();
    }

    bool Running() const { return watcher_ != nullptr; }

private:
    void RunEnded()
    {
        watcher_->deleteLater();
        watcher_ = nullptr;
        cancel_.reset();
    }

    QObject* owner_;
    std::function<void(const Result&)> ready_;
    std::function<void(int)> progress_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    QFutureWatcher<Result>* watcher_ = nullptr;
};

}  // namespace pravex
