// The report's cells from the accurate tails, each certified to print what
// the reference's chain prints, or else computed by the chain.
//
// The argument. Let P be a cell's exact lower tail, c the value the reference
// prints (the chain's HSPEC double, or its extended 1 - P) and a the value
// from the accurate tails (TailRecurrence). FormatFixed(., 10, 3) is a
// non-decreasing step function of its argument whose steps lie within 5e-19
// of the halves x.xxx5 (it reduces the value to 18 significant digits first).
// If |c - a| <= E and the interval a +- E holds no step, c prints as a does.
// E is the sum of
//  - the accurate value's bound: P gamma(m) from the counted roundings of the
//    recurrence, plus half a unit of the extended 1 - P for an HSENS;
//  - the chain's bound, counted step by step: a binomial term takes k stored
//    powers of p, n - k of the stored q = 1 - p (whose own rounding enters
//    n - k times), the stored power product and k stored coefficient steps of
//    two extended operations each: at most 2n + 1 roundings of 2^-53 and
//    3n + 1 of 2^-64; a hypergeometric term at most N stored steps of two
//    extended operations (b1 + b2 + b3 <= D/2 + (N - D)/2 + N/2). The count
//    + 1 stored additions of non-negative terms add one of each per term, and
//    Wide never underflows, so the chain's sum is P (1 + theta) with
//    |theta| <= gamma, gamma = x / (1 - x), x = s 2^-53 + e 2^-64. The clamp
//    to 1 only moves the sum towards P (P <= 1); the conversion to a double
//    errs by at most 2^-1075 (below the double range), and an HSENS's
//    extended subtraction from 1 by 2^-65.
// With n, N <= 10000 the chain's relative bound is below 3e-12, so a cell
// needs the chain only within some 3e-12 of a half: a few in a thousand
// million cells.
//
// The text's cells take a from the tails counted in double precision
// (doubletail.h) wherever their ratios allow, and the same argument with
// that recurrence's bound in place of the extended one (a relative 6e-13
// at most for 1000 cut-points) and an HSENS's double subtraction from 1
// (2^-54); the rounding decision itself is then made in double
// (CertifiedThousandthsDouble).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "report/engine/cellmodel.h"
#include "report/engine/doubletail.h"
#include "report/engine/fastterms.h"
#include "tails/recurrence.h"
#include "report/section.h"

namespace pravex {

// A row's exact probabilities for one cut-point, to the tails' accuracy:
// HSPEC the lower tail P(X <= cut - 1), each HSENS the upper tail
// P(X >= cut), both with their true exponent.
struct AccurateRow {
    Count n = 0;
    ScaledReal hspec;
    std::array<ScaledReal, kPrevalenceCount> hsens{};
};

// v to 17 significant digits as printf's %.17g writes a double
// ("0.13500000000000001", "1.2345678901234567e-05"), with the true decimal
// exponent where v lies below the double range ("4.2e-2798" style).
std::string FormatAccurate(const ScaledReal& v);

// The thousandths that FormatFixed(c, 10, 3) prints for every c within
// `bound` of a, or -1 when a rounding boundary lies within that bound (plus a
// margin for FormatFixed's 18-digit reduction) of a, or a is outside 0 .. 1.
int CertifiedThousandths(long double a, long double bound);

// The same decision made in double arithmetic, for a in 0 .. 1: 1000 a and
// the half taken from it round twice, by at most 2^-44 each (the values
// lie below 1024), and the decision keeps a margin that covers them, the
// 18-digit reduction and the bound's own roundings many times over.
int CertifiedThousandthsDouble(double a, double bound);

// The chain's relative error bound for a cell (see above): count is the
// cut-point minus 1.
long double ChainBound(bool binomial, int herd, int n, int count);

// The cells of one report, row by row and column by column, each cell's
// tails carried from one cut-point to the next, for a plan that Certified()
// says they serve.
class CertifiedTable {
public:
    // What the table serves: the report's text (Fields; its cells in double
    // precision wherever their ratios allow) or the accurate values (Values).
    enum class Use { Text, Values };
    CertifiedTable(const ReportPlan& plan, Use use);
    CertifiedTable(const CertifiedTable&) = delete;
    CertifiedTable& operator=(const CertifiedTable&) = delete;

    std::size_t Rows() const { return model_.sizes.size(); }
    // The cells as the chain sums them, for the cells it decides.
    const CellModel& Model() const { return model_; }

    // The field of (row, column) for the cut-points first .. first + count
    // - 1 into sections[s][row], at the column's place; the rows' texts are
    // already the row's length. Cells of one (row, column) in cut order.
    // Use::Text only.
    void Fields(std::size_t row, std::size_t column, int first, int count, std::vector<std::vector<std::string>>& sections);
    // The same cells' accurate values into sections[s][row]; Use::Values
    // only.
    void Values(std::size_t row, std::size_t column, int first, int count, std::vector<std::vector<AccurateRow>>& sections);

    // Cells so far that the chain decided.
    std::uint64_t ChainCells() const { return chainCells_.load(std::memory_order_relaxed); }

private:
    void DoubleFields(std::size_t row, std::size_t column, int first, int count, std::vector<std::vector<std::string>>& sections);
    void ExtendedFields(std::size_t row, std::size_t column, int first, int count, std::vector<std::vector<std::string>>& sections);
    std::string ChainField(std::size_t row, std::size_t column, int cut);

    CellModel model_;                    // the chain's powers formed when a cell first needs them
    // Row by row, kTableColumns each: for the text a cell's tails in double
    // precision where its ratios allow, else (and for the values) extended.
    std::vector<std::variant<TailRecurrence, DoubleTail>> tails_;
    std::atomic<std::uint64_t> chainCells_{0};
};

}  // namespace pravex
