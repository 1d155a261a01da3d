#include "ui/output/layoutjob.h"

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include "ui/common/apperror.h"
#include "ui/common/widgets.h"
#include "ui/common/workerjob.h"

namespace pravex {

namespace {

// The last progress report, set on the worker and read by the box.
struct Seen {
    std::atomic<const char*> label{nullptr};
    std::atomic<std::size_t> done{0}, total{0};
};

WorkerJob::Progress Shown(const Seen& seen)
{
    WorkerJob::Progress shown;
    const char* label = seen.label.load();
    if (!label) return shown;
    const std::size_t done = seen.done.load(), total = seen.total.load();
    shown.label = Latin1(label).arg(done).arg(total);
    if (total > 0)
        shown.permille =
            static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * WorkerJob::kProgressSteps);
    return shown;
}

}  // namespace

LayoutJob::LayoutJob(QWidget* owner, QString title, std::function<void()> gate)
    : owner_(owner), title_(std::move(title)), gate_(std::move(gate))
{
}

bool LayoutJob::Run(const Pass& pass)
{
    auto seen = std::make_shared<Seen>();
    WorkerJob job(owner_, title_);
    job.Run(
        [&pass, seen, gate = gate_](const std::atomic<bool>& cancel) {
            const Watch watch = [&cancel, seen, gate](PrintOptions& options, const char* label) {
                options.progress = [&cancel, seen, gate, label](std::size_t done, std::size_t total) {
                    seen->done.store(done);
                    seen->total.store(total);
                    seen->label.store(label);
                    if (gate) gate();
                    return !cancel.load();
                };
            };
            pass(watch);
        },
        [seen] { return Shown(*seen); });
    if (!job.Failure()) return true;
    if (!job.Cancelled()) {
        try {
            std::rethrow_exception(job.Failure());
        } catch (...) {
            ShowApplicationError(owner_, CurrentErrorText());
        }
    }
    return false;
}

}  // namespace pravex
