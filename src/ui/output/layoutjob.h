// A pass over the report's lines for a printer (a count of its pages, a
// layout of them) on the worker, as a WorkerJob: the window stays painted,
// and a pass still running after half a second shows its progress box,
// which tells the lines done, and whose Cancel ends the pass.
#pragma once

#include <QString>

#include <functional>

#include "ui/output/textprinter.h"

class QWidget;

namespace pravex {

class LayoutJob {
public:
    // Gives a pass's options the progress report the box shows, with the
    // text `label` ("...line %1 of %2": the lines done, the lines in all).
    using Watch = std::function<void(PrintOptions& options, const char* label)>;
    using Pass = std::function<void(const Watch& watch)>;

    // The box belongs to `owner` and has the title given. `gate` is called
    // on the worker at each progress report, before the cancel flag is
    // looked at: a test holds the pass there.
    LayoutJob(QWidget* owner, QString title, std::function<void()> gate);

    // Runs the pass and returns when it has ended, on every path: it may use
    // what the caller holds. True when it completed; false when the user
    // cancelled or it failed, whose message is then shown over the owner.
    bool Run(const Pass& pass);

private:
    QWidget* owner_;
    QString title_;
    std::function<void()> gate_;
};

// What a count of the pages shows in its box.
inline constexpr char kCountProgressLabel[] = "Counting the pages: line %1 of %2";

}  // namespace pravex
