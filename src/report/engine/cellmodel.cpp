#include "report/engine/cellmodel.h"

#include <algorithm>

namespace pravex {

// The hypergeometric terms' plain x87 chains hold for every herd the entry
// field takes, so the engine has no other way for larger ones.
static_assert(kLargestHerd <= kPlainHerdLimit);

CellModel::CellModel(const ReportPlan& plan, Powers powers)
    : binomial(plan.WithReplacement()), sizes(plan.Sizes()), herd_(binomial ? Count{0} : plan.Herd()),
      stop_(plan.Cuts().stop)
{
    for (std::size_t j = 0; j < kTableColumns; ++j) {
        const PlanColumn& column = plan.Column(j);
        if (binomial) {
            p_[j] = column.apparent;
            q_[j] = static_cast<double>(1.0L - column.apparent);
        } else {
            D_[j] = column.positives;
        }
    }
    if (powers == Powers::Eager && binomial && !sizes.empty() && !plan.Cuts().Empty())
        for (std::size_t j = 0; j < kTableColumns; ++j) EnsurePowers(j);
}

TermRange CellModel::Terms(Count n, std::size_t column) const
{
    if (binomial) return FormulaTerms(BinomialLaw<double>(n, p_[column], q_[column]));
    return Support(HypergeometricLaw{herd_, D_[column], n});
}

bool CellModel::Settles(Count n, std::size_t column, int k, Wide term, Wide sum) const
{
    if (!NeverChangesTheSum(term, sum)) return false;
    if (binomial) return PastTheMode(BinomialLaw<double>(n, p_[column], q_[column]), k);
    return PastTheMode(HypergeometricLaw{herd_, D_[column], n}, k);
}

void CellModel::RowTerms(Count n, int k, const std::array<bool, kTableColumns>& wanted,
                         std::array<Wide, kTableColumns>& terms) const
{
    static_assert(kTableColumns <= static_cast<std::size_t>(kMaxTermLanes));
    std::array<std::size_t, kTableColumns> lane{};
    std::size_t lanes = 0;
    for (std::size_t j = 0; j < kTableColumns; ++j)
        if (wanted[j]) lane[lanes++] = j;
    std::array<Wide, kTableColumns> out;
    const Count kk = static_cast<Count>(k);
    if (binomial) {
        std::array<Wide, kTableColumns> pk, qnk;
        for (std::size_t i = 0; i < lanes; ++i) {
            pk[i] = powersP_[lane[i]][static_cast<std::size_t>(k)];
            qnk[i] = powersQ_[lane[i]][static_cast<std::size_t>(n - k)];
        }
        BinomialTermsFromPowers(n, kk, pk.data(), qnk.data(), static_cast<int>(lanes), out.data());
    } else {
        std::array<Count, kTableColumns> D{};
        for (std::size_t i = 0; i < lanes; ++i) D[i] = D_[lane[i]];
        HypergeometricTermsFast(herd_, n, D.data(), kk, static_cast<int>(lanes), out.data());
    }
    for (std::size_t i = 0; i < lanes; ++i) terms[lane[i]] = out[i];
}

Wide CellModel::ChainSum(Count n, std::size_t column, int cut)
{
    const TermRange terms = Terms(n, column);
    const int last = std::min(cut - 1, terms.last);
    if (binomial) EnsurePowers(column);
    std::array<bool, kTableColumns> wanted{};
    wanted[column] = true;
    std::array<Wide, kTableColumns> term;
    Wide sum(0.0L);
    for (int k = terms.first; k <= last; ++k) {
        RowTerms(n, k, wanted, term);
        if (Settles(n, column, k, term[column], sum)) break;
        sum = Stored(term[column] + sum);
    }
    return sum;
}

void CellModel::MakePowers(std::size_t column)
{
    const int largest = *std::max_element(sizes.begin(), sizes.end());
    // Terms beyond the largest sample size are 0 and never formed.
    const int kMax = std::clamp(static_cast<int>(stop_) - 1, 0, std::max(largest, 0));
    powersP_[column] = PowerSequence(p_[column], kMax);
    powersQ_[column] = PowerSequence(q_[column], largest);
}

void CellModel::EnsurePowers(std::size_t column)
{
    std::call_once(powersMade_[column], [&] { MakePowers(column); });
}

}  // namespace pravex
