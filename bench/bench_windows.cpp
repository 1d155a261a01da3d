// The Tools windows at the speed of typing: the Design, Interpret and Survey
// windows, shown offscreen, each with its herd field typed anew (the Survey
// window's herds H, the others' herd size N; every other entry the window's
// own start), timed from the last keystroke until the answer's paragraph has
// been painted and until the chart of the complete answer has been painted.
// Against 50 ms up to herd 100,000; an answer that takes longer than half a
// second is to show its progress and Cancel by then, which the table gives
// too.
//
// "Painted" is an event after the paint: a filter on the paragraph's label
// and on the chart's viewport stamps the clock from a zero-time timer posted
// by the paint event, so the stamp falls after the whole repaint of the
// window (the paint and the flush to the window's surface). The chart may
// repaint more than once as its layout settles; its time is that of the last
// repaint within kSettleMs of the first one after the answer is complete.
//
// Run it with the offscreen platform (set by the test fixture's set-up, as
// are HOME and the settings folders, inside a temporary folder). It exits 1
// where a case is above its target.
#include "guitest.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "charts/chartview.h"
#include "ui/common/numericfield.h"
#include "ui/design/designwindow.h"
#include "ui/input/pxinput.h"
#include "ui/interpret/interpretwindow.h"
#include "ui/output/pxoutput.h"
#include "ui/survey/surveywindow.h"

namespace {

using pravex::guitest::DeliverPendingEvents;

constexpr double kTargetMs = 50;         // the answer and its chart on show
constexpr double kProgressTargetMs = 500;  // the progress and Cancel of a longer run
constexpr int kRuns = 5;                 // the median of these
constexpr int kSlowRuns = 3;             // for a case whose first run took over kSlowMs
constexpr double kSlowMs = 2000;
constexpr int kSettleMs = 150;           // the chart's repaints after the first one counted
constexpr int kTickMs = 2;               // how often the wait looks at the window
constexpr int kGiveUpMs = 120000;        // a run longer than this is reported as such
constexpr const char* kHerds[] = {"100", "900", "9000", "100000"};
constexpr char kRow[] = "%-9s %-8s %7s %7s %7s %7s %8s %7s %7lld  %d  %s\n";
constexpr double kNever = std::numeric_limits<double>::infinity();

// One window as the benchmark drives it.
struct Driven {
    const char* name;
    const char* field;  // what the herd field is
    QWidget* window;
    pravex::NumericField* herd;
    QLabel* answer;
    QPushButton* cancel;
    pravex::ChartView* chart;
    std::function<bool()> complete;  // the answer for the newest entries, its chart drawn
    // Connects to the signal the window sends once it has drawn the complete
    // answer's chart (before the chart is painted).
    std::function<QMetaObject::Connection(QObject*, std::function<void()>)> onComplete;
};

// Stamps the clock after each paint of the watched widgets.
class PaintClock : public QObject {
public:
    explicit PaintClock(const QElapsedTimer& clock) : clock_(clock) {}

    double answerPainted = kNever;  // the first paint with a paragraph
    double chartPainted = kNever;   // the last paint counted (see above)
    double firstChartPaint = kNever;
    bool chartCounts = false;       // set once the answer is complete
    QLabel* answer = nullptr;
    QWidget* chartViewport = nullptr;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint) return false;
        if (watched == answer && answerPainted == kNever && !answer->text().isEmpty())
            QTimer::singleShot(0, this, [this] {
                if (answerPainted == kNever) answerPainted = Ms();
            });
        if (watched == chartViewport && chartCounts)
            QTimer::singleShot(0, this, [this] {
                const double now = Ms();
                if (firstChartPaint == kNever) firstChartPaint = now;
                if (now <= firstChartPaint + kSettleMs) chartPainted = now;
            });
        return false;
    }

private:
    double Ms() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }
    const QElapsedTimer& clock_;
};

struct Timing {
    double answerMs = kNever;
    double chartMs = kNever;
    double progressMs = kNever;  // the Cancel button on show
    double readyMs = kNever;     // the complete answer's chart drawn, not yet painted
};

// Types the value into the herd field (its whole entry replaced) and times
// the last keystroke's answer.
Timing TypeAndTime(const Driven& w, const QString& value)
{
    QElapsedTimer clock;
    PaintClock paints(clock);
    paints.answer = w.answer;
    paints.chartViewport = w.chart->viewport();
    w.herd->setFocus();
    w.herd->selectAll();
    QTest::keyClicks(w.herd, value.chopped(1));
    w.answer->installEventFilter(&paints);
    w.chart->viewport()->installEventFilter(&paints);
    Timing t;
    QObject stamp;
    w.onComplete(&stamp, [&t, &clock] { t.readyMs = static_cast<double>(clock.nsecsElapsed()) / 1e6; });
    clock.start();
    QTest::keyClick(w.herd, value.back().toLatin1());
    const auto ms = [&clock] { return static_cast<double>(clock.nsecsElapsed()) / 1e6; };
    // The window's thread sleeps between events, as in use (a spinning wait
    // would take a core from the worker); the tick wakes it to look.
    QTimer tick;
    tick.start(kTickMs);
    while (ms() < kGiveUpMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (t.progressMs == kNever && w.cancel->isVisible()) t.progressMs = ms();
        if (!paints.chartCounts && w.complete()) {
            paints.chartCounts = true;
            // The chart is drawn from the complete answer: a repaint must follow.
            w.chart->viewport()->update();
        }
        if (paints.firstChartPaint != kNever && ms() > paints.firstChartPaint + kSettleMs) break;
    }
    w.answer->removeEventFilter(&paints);
    w.chart->viewport()->removeEventFilter(&paints);
    DeliverPendingEvents();
    t.answerMs = paints.answerPainted;
    t.chartMs = paints.chartPainted;
    return t;
}

// The window's thread's part of the chart alone: the complete answer's
// chart data handed to the chart again, its layout settled and the chart
// rendered with grab().
double DrawMs(const Driven& w)
{
    const pravex::ChartData data = w.chart->Data();
    QElapsedTimer clock;
    clock.start();
    w.chart->SetData(data);
    DeliverPendingEvents();
    (void)w.chart->grab();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The points of the chart's curves as drawn (their series').
long long DrawnPoints(const Driven& w)
{
    long long points = 0;
    for (std::size_t i = 0; i < w.chart->Data().curves.size(); ++i)
        if (const QLineSeries* series = w.chart->CurveSeries(static_cast<int>(i))) points += series->count();
    return points;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Shown(double ms)
{
    if (ms == kNever) return "-";
    char text[32];
    std::snprintf(text, sizeof text, ms < 10 ? "%.1f" : "%.0f", ms);
    return text;
}

// The case's row; false when it misses a target.
bool TimeCase(const Driven& w, const char* herd)
{
    std::vector<Timing> runs;
    const QString value = QString::fromLatin1(herd);
    runs.push_back(TypeAndTime(w, value));
    const int wanted = runs.front().chartMs > kSlowMs ? kSlowRuns : kRuns;
    while (static_cast<int>(runs.size()) < wanted) runs.push_back(TypeAndTime(w, value));
    std::vector<double> answer, ready, chart, progress, draw;
    for (const Timing& t : runs) {
        draw.push_back(DrawMs(w));
        answer.push_back(t.answerMs);
        ready.push_back(t.readyMs);
        chart.push_back(t.chartMs);
        progress.push_back(t.progressMs);
    }
    const double a = Median(answer), c = Median(chart), p = Median(progress);
    const double slowest = std::max(a, c);
    // A longer run meets its goal by its progress and Cancel instead.
    const bool meets = slowest <= kTargetMs || (p <= kProgressTargetMs && slowest > kProgressTargetMs);
    const std::string shownHerd = std::string(w.field) + " " + herd;
    std::printf(kRow, w.name, shownHerd.c_str(), Shown(a).c_str(), Shown(Median(ready)).c_str(), Shown(c).c_str(),
                Shown(*std::max_element(chart.begin(), chart.end())).c_str(), Shown(p).c_str(),
                Shown(Median(draw)).c_str(), DrawnPoints(w),
                static_cast<int>(runs.size()), meets ? "" : "<- above 50 ms");
    std::fflush(stdout);
    return meets;
}

// The window shown and exposed, with the answer for its start complete.
bool Ready(const Driven& w)
{
    if (!QTest::qWaitForWindowExposed(w.window)) return false;
    return pravex::guitest::WaitFor(w.complete);
}

std::vector<Driven> OpenWindows()
{
    using pravex::DesignWindow;
    using pravex::InterpretWindow;
    using pravex::SurveyWindow;
    pravex::DesignWindow* d = pravex::ShowDesignWindow(pravex::PXIn);
    pravex::InterpretWindow* i = pravex::ShowInterpretWindow(pravex::PXIn);
    pravex::SurveyWindow* s = pravex::ShowSurveyWindow(pravex::PXIn);
    return {
        {"Design", "N", d, d->Herd, d->Answer, d->CancelSearch, d->Chart, [d] { return d->IsComplete(); },
         [d](QObject* c, std::function<void()> f) { return QObject::connect(d, &DesignWindow::Completed, c, f); }},
        {"Interpret", "N", i, i->Herd, i->Answer, i->CancelSearch, i->Chart,
         [i] { return i->Shown().has_value(); },
         [i](QObject* c, std::function<void()> f) { return QObject::connect(i, &InterpretWindow::Answered, c, f); }},
        {"Survey", "H", s, s->Herds, s->Answer, s->CancelSearch, s->Chart, [s] { return s->IsComplete(); },
         [s](QObject* c, std::function<void()> f) { return QObject::connect(s, &SurveyWindow::Completed, c, f); }},
    };
}

}  // namespace

using pravex::PXIn;
using pravex::PXout;

int main(int argc, char** argv)
{
    pravex::guitest::PrepareGuiTestEnvironment();
    QApplication app(argc, argv);
    PXout = new pravex::TPXout;
    PXIn = new pravex::TPXIn;
    PXIn->show();
    bool met = true;
    std::printf("From the last keystroke of the herd field (ms, median of the runs) to: the paragraph painted;\n"
                "the complete answer's chart drawn (ready, not yet painted); the chart painted, and the slowest\n"
                "run's; the progress and Cancel on show (\"-\": the answer came first); and the chart alone on\n"
                "the window's thread (its data set again, laid out and grabbed) with its curves' points as drawn.\n"
                "Every other entry is the window's start.\n\n");
    std::printf("%-9s %-8s %7s %7s %7s %7s %8s %7s %7s  %s\n", "window", "herd", "answer", "ready", "chart", "slowest",
                "progress", "draw", "points", "runs");
    for (const Driven& w : OpenWindows()) {
        if (!Ready(w)) {
            std::printf("%-9s the window gave no answer for its start\n", w.name);
            met = false;
            continue;
        }
        for (const char* herd : kHerds) {
            met = TimeCase(w, herd) && met;
        }
        w.window->close();
    }
    delete PXIn;
    delete PXout;
    return met ? 0 : 1;
}
