// One cell of the fast engine's table as the reference's chain sums it: what
// the chain (fastreport.cpp) and the certified table's fallback
// (certified.cpp) both need, set up once per report from the plan.
//
// A cell is a column's lower tail at one sample size: for the binomial the
// column's apparent prevalence p with the chain's stored q = 1 - p, for the
// hypergeometric the column's positive count D in the plan's herd. Its chain
// is the stored running sum of the terms 0 .. cut - 1 that can differ from
// 0 (Terms), each term bit for bit the reference's; it may stop once a term
// past the mode can never change the sum again (Settles), since every later
// term is smaller still.
#pragma once

#include <array>
#include <mutex>
#include <vector>

#include "report/engine/fastterms.h"
#include "probability/laws.h"
#include "plan/plan.h"

namespace pravex {

class CellModel {
public:
    // The binomial power sequences: formed for every column at once, or for
    // a column when a term of it is first needed (the certified table's
    // fallback needs few columns, often none).
    enum class Powers { Eager, OnFirstUse };

    CellModel(const ReportPlan& plan, Powers powers);
    CellModel(const CellModel&) = delete;
    CellModel& operator=(const CellModel&) = delete;

    const bool binomial;
    const std::vector<Count> sizes;  // the rows' sample sizes

    Count Herd() const { return herd_; }
    double P(std::size_t column) const { return p_[column]; }
    Count D(std::size_t column) const { return D_[column]; }

    // The terms that can differ from 0, first .. last: the binomial formula's
    // 0 .. n (a term with p = 0 or q = 0 beyond its support is an exact 0),
    // the hypergeometric law's support. Outside them a term is 0, and adding
    // 0 leaves a stored sum as it is: +0 + -0 is +0, and any other sum is
    // unchanged by a zero of either sign.
    TermRange Terms(Count n, std::size_t column) const;

    // The stop test: term k, past the mode, can never change sum (the sum
    // of the terms before it), so neither can any later term.
    bool Settles(Count n, std::size_t column, int k, Wide term, Wide sum) const;

    // Term k of every wanted column of the row for sample size n into
    // terms[], side by side; the others are left as they are. Needs the
    // columns' powers (Eager, or EnsurePowers first).
    void RowTerms(Count n, int k, const std::array<bool, kTableColumns>& wanted,
                  std::array<Wide, kTableColumns>& terms) const;

    // The chain's stored sum of the column's terms 0 .. cut - 1 at sample
    // size n, stopped where it settles: the reference's sum bit for bit.
    // Safe from several threads at once.
    Wide ChainSum(Count n, std::size_t column, int cut);

private:
    void MakePowers(std::size_t column);
    void EnsurePowers(std::size_t column);

    Count herd_ = 0;
    Count stop_ = 0;                           // the last cut-point: no term beyond stop - 1 is formed
    std::array<double, kTableColumns> p_{};    // binomial: the columns' apparent prevalences
    std::array<double, kTableColumns> q_{};    // and the chain's stored 1 - p
    std::array<Count, kTableColumns> D_{};     // hypergeometric: the columns' positive counts
    // Per column, IntPower(p, k) for k = 0 .. the largest term a section
    // sums, and IntPower(q, m) for m = 0 .. the largest sample size, each the
    // prefix of one chain of stored products.
    std::array<std::once_flag, kTableColumns> powersMade_;
    std::array<std::vector<Wide>, kTableColumns> powersP_, powersQ_;
};

}  // namespace pravex
