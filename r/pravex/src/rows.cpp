// The R functions' one entry: rows of argument values, each read and
// answered as its tool would, the answers' CSV read into columns.
#include <Rcpp.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "csv/csv.h"
#include "toolcall.h"

namespace pravex::r {

RowAnswer DesignRun(const RowEntries& entries, const std::atomic<bool>& cancel);
RowAnswer InterpretRun(const RowEntries& entries, const std::atomic<bool>& cancel);
RowAnswer RoundsRun(const RowEntries& entries, const std::atomic<bool>& cancel);
RowAnswer SurveyRun(const RowEntries& entries, const std::atomic<bool>& cancel);
RowAnswer ReportRun(const RowEntries& entries, const std::atomic<bool>& cancel);

namespace {

// Columns kept as text whatever they hold: a register's own names.
const char* const kTextColumns[] = {"herd_id"};

RowRun RunOf(const std::string& tool)
{
    if (tool == "design") return DesignRun;
    if (tool == "interpret") return InterpretRun;
    if (tool == "rounds") return RoundsRun;
    if (tool == "survey") return SurveyRun;
    if (tool == "report") return ReportRun;
    Rcpp::stop("no tool " + tool);
}

// Row i's arguments: each key with its value as R holds it; NA leaves the
// argument out (the form's start text or the function's default), a
// logical is a flag given when TRUE.
RowEntries EntriesOf(const Rcpp::CharacterVector& keys, const Rcpp::List& values, R_xlen_t i)
{
    RowEntries entries;
    for (R_xlen_t j = 0; j < keys.size(); ++j) {
        std::string key(keys[j]);
        SEXP v = values[j];
        const R_xlen_t k = i % Rf_xlength(v);
        switch (TYPEOF(v)) {
        case REALSXP:
            if (ISNA(REAL(v)[k])) continue;
            entries.push_back({std::move(key), NumberText(REAL(v)[k])});
            break;
        case INTSXP:
            if (INTEGER(v)[k] == NA_INTEGER) continue;
            entries.push_back({std::move(key), std::to_string(INTEGER(v)[k])});
            break;
        case STRSXP:
            if (STRING_ELT(v, k) == NA_STRING) continue;
            entries.push_back({std::move(key), std::string(CHAR(STRING_ELT(v, k)))});
            break;
        case LGLSXP:
            if (LOGICAL(v)[k] == TRUE) entries.push_back({std::move(key), {}, true});
            break;
        default: Rcpp::stop(key + ": not a number, a text or a logical");
        }
    }
    return entries;
}

// A CSV field as a double, exactly (from_chars rounds correctly); a value
// past the double range is 0 below it (counted) and infinite above it.
std::optional<double> NumberOf(const std::string& text, int& underflows)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ptr != end || text.empty()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        const long double wide = std::strtold(text.c_str(), nullptr);
        if (std::fabs(wide) < 1) {
            ++underflows;
            return std::signbit(wide) ? -0.0 : 0.0;
        }
        return std::signbit(wide) ? -HUGE_VAL : HUGE_VAL;
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

// One column: numbers where every field given is one, else texts; NA where
// a field is empty or the row's CSV has no such column.
SEXP ColumnOf(const std::string& name, const std::vector<std::optional<std::string>>& fields, int& underflows)
{
    bool numeric = true;
    for (const char* text : kTextColumns) numeric = numeric && name != text;
    int counted = 0;
    std::vector<double> numbers(fields.size(), NA_REAL);
    for (std::size_t i = 0; i < fields.size() && numeric; ++i) {
        if (!fields[i] || fields[i]->empty()) continue;
        const auto v = NumberOf(*fields[i], counted);
        if (v) numbers[i] = *v;
        else numeric = false;
    }
    if (numeric) {
        underflows += counted;
        return Rcpp::wrap(numbers);
    }
    Rcpp::CharacterVector texts(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        texts[i] = fields[i] && !fields[i]->empty() ? Rcpp::String(*fields[i]) : Rcpp::String(NA_STRING);
    return texts;
}

// The rows of every answer's CSV under one head: the columns in the order
// they first appear, input_row the answer's position (from 1).
Rcpp::List TableOf(const std::vector<std::string>& csvs, int& underflows)
{
    std::vector<std::string> names;
    std::map<std::string, std::size_t> columnOf;
    std::vector<std::vector<std::optional<std::string>>> columns;
    std::vector<int> inputRow;
    std::vector<std::string> lastHead;
    std::vector<std::size_t> at;  // the columns of lastHead's fields
    for (std::size_t i = 0; i < csvs.size(); ++i) {
        if (csvs[i].empty()) continue;
        std::vector<csv::Record> records = csv::ParseCsv(csvs[i]);
        if (records.empty()) continue;
        const std::vector<std::string> head = records.front().fields;
        if (head != lastHead) {
            at.clear();
            for (const std::string& name : head) {
                const auto [it, added] = columnOf.emplace(name, columns.size());
                if (added) {
                    columns.emplace_back(inputRow.size());
                    names.push_back(name);
                }
                at.push_back(it->second);
            }
            lastHead = head;
        }
        for (std::size_t r = 1; r < records.size(); ++r) {
            inputRow.push_back(static_cast<int>(i) + 1);
            for (auto& fields : columns) fields.emplace_back();
            for (std::size_t c = 0; c < head.size() && c < records[r].fields.size(); ++c)
                columns[at[c]].back() = std::move(records[r].fields[c]);
        }
    }
    Rcpp::List out(names.size() + 1);
    Rcpp::CharacterVector outNames(names.size() + 1);
    out[0] = Rcpp::wrap(inputRow);
    outNames[0] = "input_row";
    for (std::size_t c = 0; c < names.size(); ++c) {
        out[c + 1] = ColumnOf(names[c], columns[c], underflows);
        outNames[c + 1] = names[c];
    }
    out.attr("names") = outNames;
    return out;
}

bool Stopped(RowStatus s) { return s == RowStatus::Refused || s == RowStatus::Failed; }

// The computations the rows left for later, on `workers` threads side by
// side (each row on one), or in turn on this one.
void RunLater(std::vector<RowAnswer>& answers, int workers, const std::atomic<bool>& cancel)
{
    std::atomic<std::size_t> next{0};
    const bool alone = workers <= 1;
    const auto work = [&] {
        for (std::size_t i = next++; i < answers.size(); i = next++)
            if (answers[i].later) {
                try {
                    answers[i].later(answers[i], cancel, alone);
                } catch (const std::exception& e) {
                    answers[i].status = RowStatus::Failed;
                    answers[i].message = e.what();
                }
            }
    };
    std::vector<std::thread> side;
    for (int k = 1; k < workers; ++k) side.emplace_back(work);
    work();
    for (std::thread& t : side) t.join();
}

const char* StatusName(RowStatus s)
{
    switch (s) {
    case RowStatus::Answer: return "answer";
    case RowStatus::None: return "none";
    case RowStatus::Refused: return "refused";
    case RowStatus::Failed: return "failed";
    case RowStatus::Cancelled: break;
    }
    return "cancelled";
}

}  // namespace

}  // namespace pravex::r

// The rows of `tool` for the argument values by key (each recycled to `rows`): the
// rows run up to the first refused one. A list of the rows' statuses,
// the first refusal's message, the notes, the answers' table and the
// register's per-herd table, and how many values lay below the double range.
// [[Rcpp::export(.pravex_rows)]]
Rcpp::List PravexRows(std::string tool, Rcpp::CharacterVector keys, Rcpp::List values, int rows, int workers)
{
    using namespace pravex::r;
    const RowRun run = RunOf(tool);
    std::vector<RowEntries> entries;
    for (R_xlen_t i = 0; i < rows; ++i) entries.push_back(EntriesOf(keys, values, i));
    std::vector<RowAnswer> answers;
    try {
        RunInterruptibly([&](const std::atomic<bool>& cancel) {
            for (const RowEntries& e : entries) {
                if (cancel) break;
                answers.push_back(run(e, cancel));
                if (Stopped(answers.back().status)) break;
            }
            if (answers.empty() || !Stopped(answers.back().status)) RunLater(answers, workers, cancel);
        });
    } catch (const InterruptedError&) {
        throw Rcpp::internal::InterruptedException();
    }
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (!Stopped(answers[i].status)) continue;
        answers.resize(i + 1);  // the first row refused or failed is the one named
        break;
    }
    Rcpp::List used(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        Rcpp::CharacterVector values(answers[i].used.size());
        Rcpp::CharacterVector names(answers[i].used.size());
        for (std::size_t j = 0; j < answers[i].used.size(); ++j) {
            names[j] = answers[i].used[j].first;
            values[j] = answers[i].used[j].second;
        }
        values.attr("names") = names;
        used[i] = values;
    }
    std::vector<std::string> statuses, csvs, herds, notes;
    std::string message;
    for (const RowAnswer& a : answers) {
        statuses.push_back(StatusName(a.status));
        csvs.push_back(a.csv);
        herds.push_back(a.herds);
        notes.push_back(a.notes);
        if (!a.message.empty()) message = a.message;
    }
    int underflows = 0;
    Rcpp::List table = TableOf(csvs, underflows);
    Rcpp::List herdTable = TableOf(herds, underflows);
    return Rcpp::List::create(Rcpp::Named("status") = statuses, Rcpp::Named("message") = message,
                              Rcpp::Named("notes") = notes, Rcpp::Named("table") = table,
                              Rcpp::Named("herds") = herdTable, Rcpp::Named("underflows") = underflows, Rcpp::Named("used") = used);
}

// Holds a worker until R's interrupt cancels it, or `seconds` pass: the
// tests' way to interrupt a call without depending on its length. TRUE when
// the time ran out (the interrupt itself never returns).
// [[Rcpp::export(.pravex_hold)]]
bool PravexHold(double seconds)
{
    using namespace pravex::r;
    bool ranOut = false;
    try {
        RunInterruptibly([&](const std::atomic<bool>& cancel) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (!cancel && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds / 10));
            ranOut = !cancel;
        });
    } catch (const InterruptedError&) {
        throw Rcpp::internal::InterruptedException();
    }
    return ranOut;
}

// Doubles as the tools' options read them (NumberText), for the texts the R
// functions join: a report's ranges, a register or rounds file.
// [[Rcpp::export(.pravex_numbers)]]
Rcpp::CharacterVector PravexNumbers(Rcpp::NumericVector values)
{
    Rcpp::CharacterVector texts(values.size());
    for (R_xlen_t i = 0; i < values.size(); ++i)
        texts[i] = ISNA(values[i]) ? Rcpp::String(NA_STRING) : Rcpp::String(pravex::r::NumberText(values[i]));
    return texts;
}
