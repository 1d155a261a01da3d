#include "report/engine/fastreport.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "report/engine/cellmodel.h"
#include "report/engine/certified.h"
#include "cpus/cpus.h"
#include "report/engine/fastformat.h"
#include "report/engine/fastterms.h"

namespace pravex {

namespace {

constexpr std::size_t kColumns = kTableColumns;  // HSPEC, then one HSENS per prevalence
// How often the writing thread looks at the cancel flag and reports progress
// while a batch of sections is being computed.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);
// And how often, in rows, while a section's rows are handed on.
constexpr std::size_t kRowsPerProgress = 1000;
// A batch holds about this many row texts (some 70 bytes each), and no more
// sections than kMaxBatchSections, so that progress still moves.
constexpr std::size_t kBatchRowTexts = 4096;
constexpr std::size_t kMaxBatchSections = 32;
// Certified cells cost a step each, so their batches are larger: the
// threads' meetings would otherwise outweigh the work.
constexpr std::size_t kCertifiedBatchRowTexts = 16384;
constexpr std::size_t kMaxCertifiedBatchSections = 128;
// Certified cells go to the threads as blocks of whole rows once there are
// this many rows per thread, some kBlocksPerThread blocks each.
constexpr std::size_t kRowsPerThreadForBlocks = 8;
constexpr std::size_t kBlocksPerThread = 16;

// One table cell: the stored running sum of its terms 0 .. summed - 1, as
// the reference sums them, carried from section to section. A settled cell
// has met a term past the mode that can never change its sum; it takes no
// more terms.
struct CellState {
    Wide sum{0.0L};
    int summed = 0;
    bool settled = false;
};

// Computes the sections' rows on a fixed set of worker threads, a batch of
// consecutive sections at a time. The writing thread starts a batch; the
// workers take units of work from a shared counter and bring them through
// the batch's cut-points: with certified cells and few rows a unit is one
// cell of a row (one column), so that a report of eleven rows still keeps
// fifteen threads busy; with many rows it is a block of whole rows, so that
// the threads meet seldom and never write into the same row's text; with
// the chain it is a row, its six cells side by side. A cell's values
// depend on nothing but its own earlier ones, so a unit can run ahead of the
// others within the batch; batches keep the threads' meetings few when
// sections are short, and the row texts bounded by the rows.
class SectionEngine {
public:
    // What a batch keeps of each row: its text, the chain's values, or the
    // accurate values (certified cells only).
    enum class Keep { Texts, Values, Accurate };

    SectionEngine(const CellModel& model, CertifiedTable* certified, unsigned threads, std::size_t batchSections,
                  Keep keep, const std::atomic<bool>* cancel)
        : model_(model), certified_(certified), rows_(model.sizes.size()),
          unitRows_(UnitRows(certified != nullptr, keep == Keep::Texts, rows_, threads)),
          units_(unitRows_ == 0 ? rows_ * kColumns : (rows_ + unitRows_ - 1) / unitRows_), keep_(keep), cancel_(cancel),
          states_(certified != nullptr ? 0 : rows_ * kColumns)
    {
        // Certified cells write their fields into the row's text.
        const std::vector<std::string> rows = certified_ != nullptr ? RowTemplates() : std::vector<std::string>(rows_);
        for (std::size_t b = 0; b < 2; ++b) {
            if (keep_ == Keep::Texts) {
                texts_[b].assign(batchSections, rows);
            } else if (keep_ == Keep::Values) {
                values_[b].resize(batchSections);
                for (auto& section : values_[b]) section.resize(rows_);
            } else {
                accurate_[b].resize(batchSections);
                for (auto& section : accurate_[b]) section.resize(rows_);
            }
        }
        // The threads the system gives; with one asked for, or none given,
        // the writing thread computes each batch itself (Wait): a single
        // worker beside it would only overlap the writing, and the rows'
        // texts would then cross between the two cores' caches, which
        // cost more than the overlap saved.
        if (threads > 1) workers_ = StartThreads(std::min<std::size_t>(threads, units_), [this] { WorkerLoop(); });
    }

    SectionEngine(const SectionEngine&) = delete;
    SectionEngine& operator=(const SectionEngine&) = delete;
    ~SectionEngine() { Shutdown(); }

    // Starts computing the sections of cut-points first .. first + count - 1
    // (count at most the batch size); the previous batch must be complete.
    void Start(int first, int count)
    {
        std::lock_guard lock(mutex_);
        first_ = first;
        count_ = count;
        buffer_ = static_cast<std::size_t>(generation_ % 2);
        nextUnit_.store(0, std::memory_order_relaxed);
        unitsDone_.store(0, std::memory_order_relaxed);
        idle_ = 0;
        ++generation_;
        wake_.notify_all();
    }

    // Waits for the started batch, calling tick(rows done) every progress
    // interval. Returns the batch's buffer: Texts(buffer) or Values(buffer)
    // hold its rows, section by section, until the batch after next starts.
    template <class Tick>
    std::size_t Wait(Tick tick)
    {
        if (workers_.empty()) return RunHere(tick);
        std::unique_lock lock(mutex_);
        for (;;) {
            if (error_) std::rethrow_exception(error_);
            if (idle_ == workers_.size()) break;
            if (!done_.wait_for(lock, kProgressInterval, [this] { return error_ || idle_ == workers_.size(); })) {
                lock.unlock();
                tick(RowsDone());
                lock.lock();
            }
        }
        if (Cancelled() || unitsDone_.load() != units_) throw ReportCancelled();
        return buffer_;
    }

    const std::vector<std::vector<std::string>>& Texts(std::size_t buffer) const { return texts_[buffer]; }
    const std::vector<std::vector<TableRow>>& Values(std::size_t buffer) const { return values_[buffer]; }
    const std::vector<std::vector<AccurateRow>>& Accurate(std::size_t buffer) const { return accurate_[buffer]; }

    int RowsDone() const
    {
        const std::size_t done = unitsDone_.load(std::memory_order_relaxed);
        return static_cast<int>(unitRows_ == 0 ? done / kColumns : std::min(rows_, done * unitRows_));
    }

private:
    // The started batch on the calling thread, with a tick every progress
    // interval between its units.
    template <class Tick>
    std::size_t RunHere(Tick tick)
    {
        auto last = std::chrono::steady_clock::now();
        RunUnits(first_, count_, buffer_, [&] {
            const auto now = std::chrono::steady_clock::now();
            if (now - last < kProgressInterval) return;
            last = now;
            tick(RowsDone());
        });
        if (Cancelled() || unitsDone_.load() != units_) throw ReportCancelled();
        return buffer_;
    }

    // Each row's text at its full length, the sample size in place.
    std::vector<std::string> RowTemplates() const
    {
        std::vector<std::string> rows;
        rows.reserve(rows_);
        for (std::size_t row = 0; row < rows_; ++row) rows.push_back(FormatTableRow({model_.sizes[row], 0, {}}));
        return rows;
    }

    // Rows per unit of work: 0 for single cells (certified texts, and rows
    // too few to keep the threads busy), 1 for the chain's rows and for
    // accurate values (whose rows, a few cache lines each, would otherwise
    // be written by several threads at once), else blocks of some sixteen
    // per thread.
    static std::size_t UnitRows(bool certified, bool texts, std::size_t rows, unsigned threads)
    {
        if (!certified) return 1;
        if (rows < kRowsPerThreadForBlocks * threads) return texts ? 0 : 1;
        return std::max<std::size_t>(1, rows / (kBlocksPerThread * threads));
    }

    bool Cancelled() const { return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed); }
    bool Stopping() const { return abort_.load(std::memory_order_relaxed) || Cancelled(); }

    void Shutdown()
    {
        {
            std::lock_guard lock(mutex_);
            abort_.store(true);
            wake_.notify_all();
        }
        for (auto& worker : workers_)
            if (worker.joinable()) worker.join();
    }

    void WorkerLoop()
    {
        std::uint64_t seen = 0;
        for (;;) {
            int first = 0, count = 0;
            std::size_t buffer = 0;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return abort_.load() || generation_ != seen; });
                if (abort_.load()) return;
                seen = generation_;
                first = first_;
                count = count_;
                buffer = buffer_;
            }
            try {
                RunUnits(first, count, buffer);
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!error_) error_ = std::current_exception();
                abort_.store(true);
            }
            std::lock_guard lock(mutex_);
            if (++idle_ == workers_.size()) done_.notify_one();
        }
    }

    template <class AfterUnit = void (*)()>
    void RunUnits(int first, int count, std::size_t buffer, AfterUnit afterUnit = [] {})
    {
        for (;;) {
            if (Stopping()) return;
            const std::size_t unit = nextUnit_.fetch_add(1, std::memory_order_relaxed);
            if (unit >= units_) return;
            if (certified_ == nullptr) {
                if (!RunRow(unit, first, count, buffer)) return;
            } else if (unitRows_ == 0) {
                // Column by column: the threads' cells then lie in different rows.
                RunCell(unit % rows_, unit / rows_, first, count, buffer);
            } else {
                for (std::size_t row = unit * unitRows_; row < std::min(rows_, (unit + 1) * unitRows_); ++row)
                    for (std::size_t column = 0; column < kColumns; ++column) RunCell(row, column, first, count, buffer);
            }
            unitsDone_.fetch_add(1, std::memory_order_relaxed);
            afterUnit();
        }
    }

    void RunCell(std::size_t row, std::size_t column, int first, int count, std::size_t buffer)
    {
        if (keep_ == Keep::Texts)
            certified_->Fields(row, column, first, count, texts_[buffer]);
        else
            certified_->Values(row, column, first, count, accurate_[buffer]);
    }

    bool RunRow(std::size_t row, int first, int count, std::size_t buffer)
    {
        for (int s = 0; s < count; ++s) {
            if (!Advance(row, first + s)) return false;
            const std::size_t section = static_cast<std::size_t>(s);
            if (keep_ == Keep::Texts)
                texts_[buffer][section][row] = FormatTableRowFast(RowValues(row));
            else
                values_[buffer][section][row] = RowValues(row);
        }
        return true;
    }

    // Brings the row's sums up to the terms 0 .. cut - 1: one term per
    // section, and before the first section all terms below it.
    bool Advance(std::size_t row, int cut)
    {
        CellState* cells = &states_[row * kColumns];
        const Count n = model_.sizes[row];
        std::array<TermRange, kColumns> ranges;
        int from = cut, to = -1;
        for (std::size_t j = 0; j < kColumns; ++j) {
            ranges[j] = model_.Terms(n, j);
            from = std::min(from, std::max(cells[j].summed, ranges[j].first));
            to = std::max(to, std::min(cut - 1, ranges[j].last));
        }
        std::array<Wide, kColumns> terms;
        for (int k = from; k <= to; ++k) {
            if (Stopping()) return false;
            std::array<bool, kColumns> wanted{};
            bool any = false;
            for (std::size_t j = 0; j < kColumns; ++j) {
                wanted[j] = !cells[j].settled && k >= cells[j].summed && k >= ranges[j].first && k <= ranges[j].last;
                any = any || wanted[j];
            }
            if (!any) continue;
            model_.RowTerms(n, k, wanted, terms);
            for (std::size_t j = 0; j < kColumns; ++j) {
                if (!wanted[j]) continue;
                if (model_.Settles(n, j, k, terms[j], cells[j].sum)) cells[j].settled = true;
                cells[j].sum = Stored(terms[j] + cells[j].sum);
            }
        }
        for (std::size_t j = 0; j < kColumns; ++j) cells[j].summed = std::max(cells[j].summed, cut);
        return true;
    }

    TableRow RowValues(std::size_t row) const
    {
        const CellState* cells = &states_[row * kColumns];
        TableRow values;
        values.n = model_.sizes[row];
        values.hspec = ClampedProbability(cells[0].sum);
        for (std::size_t i = 0; i < kPrevalenceCount; ++i)
            values.hsens[i] = 1.0L - ClampedProbability(cells[i + 1].sum);
        return values;
    }

    const CellModel& model_;
    CertifiedTable* const certified_;  // none: the chain for every cell
    const std::size_t rows_;
    const std::size_t unitRows_;
    const std::size_t units_;
    const Keep keep_;
    const std::atomic<bool>* cancel_;
    std::vector<CellState> states_;  // row by row, kColumns each
    // This batch's row texts and the previous one's, section by section.
    std::array<std::vector<std::vector<std::string>>, 2> texts_;
    std::array<std::vector<std::vector<TableRow>>, 2> values_;
    std::array<std::vector<std::vector<AccurateRow>>, 2> accurate_;

    std::mutex mutex_;
    std::condition_variable wake_;  // a batch started, or shutdown
    std::condition_variable done_;  // every worker is through the batch
    std::uint64_t generation_ = 0;
    int first_ = 0;
    int count_ = 0;
    std::size_t buffer_ = 0;
    std::size_t idle_ = 0;
    std::exception_ptr error_;
    std::atomic<bool> abort_{false};
    std::atomic<std::size_t> nextUnit_{0};
    std::atomic<std::size_t> unitsDone_{0};

    std::vector<std::thread> workers_;  // last: started once the rest is ready
};

unsigned Threads(const FastReportOptions& options) { return ToolThreads(options.threads); }

// Sections per batch: as many as keep the row texts of a batch near
// kBatchRowTexts, at most kMaxBatchSections, at least one (certified cells
// on many threads: the larger figures; on one or two, batches stay small so
// that writing starts early and overlaps the computing).
std::size_t BatchSections(std::size_t rows, bool certified)
{
    const std::size_t texts = certified ? kCertifiedBatchRowTexts : kBatchRowTexts;
    return std::clamp<std::size_t>(texts / std::max<std::size_t>(rows, 1), 1,
                                   certified ? kMaxCertifiedBatchSections : kMaxBatchSections);
}

void CheckCancel(const FastReportOptions& options)
{
    if (options.cancel != nullptr && options.cancel->load()) throw ReportCancelled();
}

// Hands out the sections' rows in report order while the engine computes them
// a batch ahead: the rows of a batch are waited for when its first section is
// asked for, and the next batch is started then, to be computed while this
// one is written. Reports progress, and looks at the cancel flag, while it
// waits and after every section.
class SectionFeed {
public:
    SectionFeed(const ReportPlan& plan, const CellModel& model, CertifiedTable* certified, SectionEngine::Keep keep,
                const FastReportOptions& options)
        : options_(options), cuts_(plan.Cuts()), batch_(static_cast<int>(BatchSections(model.sizes.size(), certified != nullptr && Threads(options) > 2)))
    {
        progress_.sectionsTotal = cuts_.Sections();
        progress_.rowsTotal = static_cast<int>(model.sizes.size());
        if (model.sizes.empty() || cuts_.Empty()) return;
        engine_ = std::make_unique<SectionEngine>(model, certified, Threads(options), static_cast<std::size_t>(batch_), keep,
                                                  options.cancel);
        StartBatch(cuts_.start);
    }

    // The section's rows; sections are asked for in report order, once each.
    const std::vector<std::string>& Texts(Count cut)
    {
        if (!engine_) return kNoTexts;
        const std::size_t buffer = Buffer(cut);
        return engine_->Texts(buffer)[Index(cut)];
    }
    const std::vector<TableRow>& Values(Count cut)
    {
        if (!engine_) return kNoValues;
        const std::size_t buffer = Buffer(cut);
        return engine_->Values(buffer)[Index(cut)];
    }
    const std::vector<AccurateRow>& Accurate(Count cut)
    {
        if (!engine_) return kNoAccurate;
        const std::size_t buffer = Buffer(cut);
        return engine_->Accurate(buffer)[Index(cut)];
    }

    // Every kRowsPerProgress rows handed on of the section: progress, and
    // a look at the cancel flag.
    void RowHandedOn(std::size_t row)
    {
        const std::size_t handed = row + 1;
        if (handed % kRowsPerProgress != 0) return;
        progress_.rowsDone = static_cast<int>(handed);
        Report();
    }

    void SectionDone()
    {
        ++progress_.sectionsDone;
        progress_.rowsDone = 0;
        Report();
    }

private:
    void Report()
    {
        if (options_.progress) options_.progress(progress_);
        CheckCancel(options_);
    }

    void StartBatch(int first)
    {
        started_ = first;
        engine_->Start(first, std::min(batch_, cuts_.stop - first + 1));
    }

    // The buffer of the batch that holds cut, waiting for it when cut is the
    // first section of the batch started last.
    std::size_t Buffer(Count cut)
    {
        if (cut == started_) {
            buffer_ = engine_->Wait([&](int rowsDone) {
                progress_.rowsDone = rowsDone;
                Report();
            });
            first_ = started_;
            const int next = first_ + std::min(batch_, cuts_.stop - first_ + 1);
            if (next <= cuts_.stop) StartBatch(next);
        }
        return buffer_;
    }
    std::size_t Index(Count cut) const { return static_cast<std::size_t>(cut - first_); }

    inline static const std::vector<std::string> kNoTexts;
    inline static const std::vector<TableRow> kNoValues;
    inline static const std::vector<AccurateRow> kNoAccurate;

    const FastReportOptions& options_;
    const CutRange cuts_;
    const int batch_;
    ReportProgress progress_;
    std::unique_ptr<SectionEngine> engine_;  // none when there are no rows
    int started_ = -1;  // first section of the batch started last
    int first_ = 0;     // first section of the batch being handed out
    std::size_t buffer_ = 0;
};

// The fast engine's sections: the plan's head, the rows' texts from the
// feed.
class FastSectionWriter {
public:
    FastSectionWriter(const ReportPlan& plan, SectionFeed& feed) : plan_(plan), feed_(feed) {}
    void BeginSection(Count cut) { rows_ = &feed_.Texts(cut); }
    void Section(LineSink& lines, Count cut) const
    {
        WriteSection(plan_, lines, cut, [&] {
            WriteTable(lines, plan_.Head(), [&] {
                for (std::size_t row = 0; row < rows_->size(); ++row) {
                    lines.Append((*rows_)[row]);
                    feed_.RowHandedOn(row);
                }
            });
        });
    }
    void EndSection(Count) { feed_.SectionDone(); }

private:
    const ReportPlan& plan_;
    SectionFeed& feed_;
    const std::vector<std::string>* rows_ = nullptr;
};

}  // namespace

void BuildReportFast(const ReportPlan& plan, ReportLines& lines, const FastReportOptions& options)
{
    lines.Clear();
    WriteReportFast(plan, lines, options);
}

void WriteReportFast(const ReportPlan& plan, LineSink& lines, const FastReportOptions& options)
{
    if (options.certify && !plan.Cuts().Empty() && plan.Certified()) {
        CertifiedTable table(plan, CertifiedTable::Use::Text);
        SectionFeed feed(plan, table.Model(), &table, SectionEngine::Keep::Texts, options);
        FastSectionWriter writer(plan, feed);
        WriteSections(plan, lines, writer, options.sectionStarted);
        if (options.chainCells != nullptr) *options.chainCells = table.ChainCells();
        return;
    }
    const CellModel model(plan, CellModel::Powers::Eager);
    SectionFeed feed(plan, model, nullptr, SectionEngine::Keep::Texts, options);
    FastSectionWriter writer(plan, feed);
    WriteSections(plan, lines, writer, options.sectionStarted);
}

void ForEachTableRowFast(const ReportPlan& plan, const std::function<void(Count cut, const TableRow& row)>& visit,
                         const FastReportOptions& options)
{
    if (plan.Cuts().Empty()) return;
    const CellModel model(plan, CellModel::Powers::Eager);
    SectionFeed feed(plan, model, nullptr, SectionEngine::Keep::Values, options);
    ForEachCutPoint(plan.Cuts(), [&](Count cut) {
        const std::vector<TableRow>& rows = feed.Values(cut);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            visit(cut, rows[row]);
            feed.RowHandedOn(row);
        }
        feed.SectionDone();
    });
}

void ForEachAccurateRow(const ReportPlan& plan, const std::function<void(Count cut, const AccurateRow& row)>& visit,
                        const FastReportOptions& options)
{
    if (plan.Cuts().Empty()) return;
    if (!plan.Certified()) {
        // Out of the tails' ranges: the chain's values, as the report prints them.
        ForEachTableRowFast(
            plan,
            [&](Count cut, const TableRow& row) {
                AccurateRow out;
                out.n = row.n;
                out.hspec = ScaledReal::Normalized(row.hspec, 0);
                for (std::size_t i = 0; i < kPrevalenceCount; ++i) out.hsens[i] = ScaledReal::Normalized(row.hsens[i], 0);
                visit(cut, out);
            },
            options);
        return;
    }
    CertifiedTable table(plan, CertifiedTable::Use::Values);
    SectionFeed feed(plan, table.Model(), &table, SectionEngine::Keep::Accurate, options);
    ForEachCutPoint(plan.Cuts(), [&](Count cut) {
        const std::vector<AccurateRow>& rows = feed.Accurate(cut);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            visit(cut, rows[row]);
            feed.RowHandedOn(row);
        }
        feed.SectionDone();
    });
}

}  // namespace pravex
