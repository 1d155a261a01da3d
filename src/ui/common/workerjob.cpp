#include "ui/common/workerjob.h"

#include <QProgressDialog>
#include <QtConcurrent>

#include <utility>

#include "ui/common/jobpool.h"

namespace pravex {

// The flag the work polls and the error it ended with; the work holds it
// too.
struct WorkerJob::Shared {
    std::atomic<bool> cancel{false};
    std::exception_ptr failure;
};

WorkerJob::WorkerJob(QWidget* owner, QString title)
    : owner_(owner), title_(std::move(title)), shared_(std::make_shared<Shared>())
{
    QObject::connect(&watcher_, &QFutureWatcher<void>::finished, &loop_, &QEventLoop::quit);
}

WorkerJob::~WorkerJob() = default;

bool WorkerJob::Run(Work work, ProgressReader progress)
{
    progress_ = std::move(progress);
    watcher_.setFuture(QtConcurrent::run(&JobPool(), [shared = shared_, work = std::move(work)] {
        try {
            work(shared->cancel);
        } catch (...) {
            shared->failure = std::current_exception();
        }
    }));
    // First a short wait in which the window is painted but takes no input;
    // work still running after it gets the progress box.
    QTimer::singleShot(kProgressDelayMs, &loop_, &QEventLoop::quit);
    if (!watcher_.isFinished()) loop_.exec(QEventLoop::ExcludeUserInputEvents);
    if (!watcher_.isFinished()) ShowProgress();
    // Also when the loop was told to end early.
    while (!watcher_.isFinished()) loop_.exec();
    watcher_.waitForFinished();
    progressTimer_.stop();
    box_.reset();
    return !shared_->failure;
}

std::exception_ptr WorkerJob::Failure() const { return shared_->failure; }

bool WorkerJob::Cancelled() const { return shared_->cancel.load(); }

void WorkerJob::ShowProgress()
{
    box_ = std::make_unique<QProgressDialog>(owner_);
    box_->setWindowTitle(title_);
    box_->setWindowModality(Qt::WindowModal);
    box_->setRange(0, kProgressSteps);
    box_->setAutoReset(false);
    box_->setAutoClose(false);
    box_->setMinimumDuration(0);
    RefreshProgress();
    QObject::connect(&progressTimer_, &QTimer::timeout, box_.get(), [this] { RefreshProgress(); });
    progressTimer_.start(kProgressUpdateMs);
    // Signalled by its Cancel button, Escape and its close button alike.
    QObject::connect(box_.get(), &QProgressDialog::canceled, box_.get(),
                     [shared = shared_] { shared->cancel.store(true); });
    box_->show();
}

void WorkerJob::RefreshProgress()
{
    if (!progress_) return;
    const Progress now = progress_();
    box_->setLabelText(now.label);
    if (now.permille >= 0) box_->setValue(now.permille);
}

}  // namespace pravex
