// The exact model's HSe(n, c) at a run's end for any number of infected in
// the sample, from the free tail the pass carried, over a band of terms.
//
//   HSe(n, c) = sum over y of P(Y = y) sum over j of b_y(j) U(n - y, c - j),
// Y ~ Hyp(N, d, n) the infected in the sample, b_y(j) = P(Bin(y, Se) = j),
// U(m, t) = P(Bin(m, q) >= t). Only the cells (y, j) where both laws have
// mass are visited: y where Y's row holds more than kBandCut on either side,
// and in each row y the j where b_y leaves out at most kBandCut on either
// side (a geometric bound: b_y is log-concave, so beyond an edge whose next
// ratio outwards is r < 1 lies at most b r / (1 - r)). Each cell holds
// U(m, t), T(m, t - 1) = P(Bin(m, q) = t - 1) and b_y(j), m = n - y,
// t = c - j; a row follows from the one before it cell by cell, (y, j) to
// (y + 1, j + 1) (one more infected animal that reacts):
//   U(m - 1, t - 1) = U(m, t) + T(m, t - 1) (m - t + 1) / m,
//   T(m - 1, t - 2) = T(m, t - 1) (t - 1) / (m q),
//   b_(y+1)(j + 1)  = b_y(j) (y + 1) Se / (j + 1),
// and the band's edges move within a row by the ratios of one law
// (t to t + 1: T(m, t) = T(m, t - 1) (m - t + 1) q / (t (1 - q)),
// U(m, t + 1) = U(m, t) - T(m, t); t to t - 1: U(m, t - 1) = U(m, t) +
// T(m, t - 1)). Rows below the band's first are passed with one cell near
// b's mode, by the same step or one free animal fewer at the same t:
//   T(m - 1, t - 1) = T(m, t - 1) (m - t + 1) / (m (1 - q)),
//   U(m - 1, t) = U(m, t) - q T(m - 1, t - 1),
//   b_(y+1)(j) = b_y(j) (y + 1) (1 - Se) / (y + 1 - j).
// Used where every cell has 1 <= t <= m (so no ratio divides by zero) and
// the band is small enough that this costs less than an evaluation. The
// cells are summed in double (a row's cells step independently of one
// another); a row whose smallest term (at its edges: T and b are log-concave
// along it) falls below kTiny gives no estimate, so every value stays a
// normal number and the relative bounds below hold.
//
// Error bound, u the unit roundoff of double: a cell is reached from the carried
// start by at most S steps, S = the last row + the band's edge moves + 2.
// Each step rounds a ratio and its product at most 8 times, so T and b are
// within rho_T = rho_0 + 8 S u and rho_b = 8 S u relative (rho_0 the
// carried term's); each step adds to U a value at most 1 with that error
// and rounds once, so U is within E_U = E_0 + S (rho_T + 5 u) absolute
// (E_0 the carried tail's). The sum of the products, weights summing to at
// most 1 and Y's row within (7 w + 1) u' + 2 kCutoff relative, is within
// E_U + rho_b + (7 w + 1) u' + 2 kCutoff + (W + rows + 3) u of the kept
// terms' exact sum (W the widest row, u' long double's unit), taken with a
// slack factor; the start's conversion to double adds u to each. What the
// band leaves out adds between 0 and its mass D to HSe (U lies in [0, 1]):
// the estimate is the kept sum plus D / 2, within D / 2, the rounding above
// and the evaluator's own bound kRowBound of the value it gives.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "design/runs.h"

namespace pravex::design {

namespace {

// The band is summed in double: its terms are independent from cell to
// cell, and double's unit (2^-53) is far below the estimate's need.
using Real = double;
constexpr long double kUnit = std::numeric_limits<Real>::epsilon() / 2;
// Below this a cell's term counts as lost (it would soon leave double's
// normal range, where the relative bounds no longer hold): no estimate.
constexpr Real kTiny = 1e-280;
constexpr long double kSlack = 1 + 1e-6L;
// The mass left out on each side of each law: far below any gap between
// runs that matters, and some 6 standard deviations each way.
constexpr Real kBandCut = 1e-10;
// Beyond this many cells an evaluation costs less than the estimate.
constexpr long double kMaxBandCells = 60000;

class BandCells {
public:
    // The cells' storage is the calling thread's own, kept between calls.
    BandCells(Real se, Real q, std::int32_t n, std::int32_t c, std::int32_t rows)
        : se_(se), q_(q), n_(n), c_(c), rows_(rows)
    {
        const auto size = static_cast<std::size_t>(rows + 2);
        if (u_.size() < size) u_.resize(size), t_.resize(size), b_.resize(size);
    }

    // Row 0, cell j = 0, from U(n, c) and T(n, c - 1).
    void Start(Real u, Real t)
    {
        y_ = jlo_ = jhi_ = 0;
        u_[Index(0)] = u;
        t_[Index(0)] = t;
        b_[Index(0)] = 1;
    }

    // One row on with the single cell kept near b's mode.
    void NextRowNearMode()
    {
        const std::int32_t j = jlo_, m = n_ - y_, t = c_ - j;
        if (j + 1 <= std::floor((y_ + 1) * se_ + se_)) return Diagonal();
        const std::size_t from = Index(j);
        const Real tn = t_[from] * (static_cast<Real>(m - t + 1) / (m * (1 - q_)));
        const Real un = u_[from] - q_ * tn;
        const Real bn = b_[from] * (static_cast<Real>(y_ + 1) * (1 - se_) / static_cast<Real>(y_ + 1 - j));
        ++y_;
        const std::size_t to = Index(j);  // j - y is one less
        u_[to] = un;
        t_[to] = tn;
        b_[to] = bn;
    }

    // Every cell (y, j) to (y + 1, j + 1): in place, a cell's index being
    // j - y (see Index), so the cells are independent of one another.
    void Diagonal()
    {
        const auto m = static_cast<Real>(n_ - y_);
        const Real invm = 1.0 / m, invmq = 1.0 / (m * q_), se1 = (y_ + 1) * se_;
        // t = c - j; m - t + 1 and t - 1 as j runs.
        const auto first = Index(jlo_), last = Index(jhi_);
        const auto j0 = static_cast<Real>(jlo_);
        const Real gap = m - static_cast<Real>(c_) + 1 + j0, below = static_cast<Real>(c_) - 1 - j0;
        Real* u = u_.data();
        Real* t = t_.data();
        Real* b = b_.data();
        for (std::size_t i = first; i <= last; ++i) {
            const auto step = static_cast<Real>(i - first);
            u[i] = u[i] + t[i] * ((gap + step) * invm);
            t[i] = t[i] * ((below - step) * invmq);
            b[i] = b[i] * (se1 / (j0 + step + 1));
        }
        ++y_;
        ++jlo_;
        ++jhi_;
    }

    // The row's edges moved until each side leaves out at most kBandCut of
    // b_y; returns the mass left out (bounded).
    long double Fit()
    {
        while (LowExceeds(jlo_)) ExtendLow();
        while (jlo_ < jhi_ && !LowExceeds(jlo_ + 1)) ++jlo_;
        while (HighExceeds(jhi_)) ExtendHigh();
        while (jhi_ > jlo_ && !HighExceeds(jhi_ - 1)) --jhi_;
        return (LowOut(jlo_) + HighOut(jhi_)) * kSlack;
    }

    // Whether every term of the row is a normal number: T and b are
    // log-concave along the row, so their smallest lie at its edges.
    bool Normal() const
    {
        const std::size_t lo = Index(jlo_), hi = Index(jhi_);
        return std::min(std::min(t_[lo], t_[hi]), std::min(b_[lo], b_[hi])) > kTiny;
    }

    // sum over the row's j of b_y(j) U(n - y, c - j).
    Real RowSum() const
    {
        Real s = 0;
        for (std::int32_t j = jlo_; j <= jhi_; ++j) s += b_[Index(j)] * u_[Index(j)];
        return s;
    }

    std::int32_t Row() const { return y_; }
    std::int32_t Width() const { return jhi_ - jlo_ + 1; }
    std::int32_t Moves() const { return moves_; }

private:
    std::size_t Index(std::int32_t j) const { return static_cast<std::size_t>(j - y_ + rows_); }

    // b_y's mass below j (above j for HighOut), at most b r / (1 - r) with
    // r = num / den the next ratio outwards (no bound where r >= 1).
    Real LowNum(std::int32_t j) const { return j * (1 - se_); }
    Real LowDen(std::int32_t j) const { return (y_ - j + 1) * se_; }
    Real HighNum(std::int32_t j) const { return (y_ - j) * se_; }
    Real HighDen(std::int32_t j) const { return (j + 1) * (1 - se_); }
    static Real Out(Real b, Real num, Real den) { return num >= den ? 1 : b * num / (den - num); }
    // Whether that bound passes kBandCut, without a division: they only
    // choose the band; the bound itself is computed for the error.
    static bool Exceeds(Real b, Real num, Real den) { return num >= den || b * num > kBandCut * (den - num); }
    Real LowOut(std::int32_t j) const { return j == 0 ? 0 : Out(b_[Index(j)], LowNum(j), LowDen(j)); }
    Real HighOut(std::int32_t j) const { return j == y_ ? 0 : Out(b_[Index(j)], HighNum(j), HighDen(j)); }
    bool LowExceeds(std::int32_t j) const { return j > 0 && Exceeds(b_[Index(j)], LowNum(j), LowDen(j)); }
    bool HighExceeds(std::int32_t j) const { return j < y_ && Exceeds(b_[Index(j)], HighNum(j), HighDen(j)); }

    // A cell at jlo - 1 (t + 1) from the one at jlo (t), at the same m.
    void ExtendLow()
    {
        const std::int32_t j = jlo_, m = n_ - y_, t = c_ - j;
        const std::size_t i = Index(j);
        const Real tn = t_[i] * (static_cast<Real>(m - t + 1) * q_ / (t * (1 - q_)));
        u_[i - 1] = u_[i] - tn;
        t_[i - 1] = tn;
        b_[i - 1] = b_[i] * (j * (1 - se_) / ((y_ - j + 1) * se_));
        --jlo_;
        ++moves_;
    }

    // A cell at jhi + 1 (t - 1) from the one at jhi (t), at the same m.
    void ExtendHigh()
    {
        const std::int32_t j = jhi_, m = n_ - y_, t = c_ - j;
        const std::size_t i = Index(j);
        u_[i + 1] = u_[i] + t_[i];
        t_[i + 1] = t_[i] * (static_cast<Real>(t - 1) * (1 - q_) / ((m - t + 2) * q_));
        b_[i + 1] = b_[i] * ((y_ - j) * se_ / ((j + 1) * (1 - se_)));
        ++jhi_;
        ++moves_;
    }

    Real se_, q_;
    std::int32_t n_, c_, rows_, y_ = 0, jlo_ = 0, jhi_ = 0, moves_ = 0;
    static thread_local std::vector<Real> u_, t_, b_;
};

thread_local std::vector<Real> BandCells::u_, BandCells::t_, BandCells::b_;

}  // namespace

RunEstimate ExactEstimate::Band(const CarriedTail& free, std::int32_t back) const
{
    const std::int32_t n = free.n() - back, c = free.k() + 1;
    const long double se = ev_.Se(), q = ev_.FalsePositive();
    if (!usable_ || !(se > 0 && se < 1 && q > 0 && q < 1) || !free.Valid() || n < 1) return {};
    thread_local PmfRow<long double> infected;
    infected.Hypergeometric(ev_.inputs().herd, ev_.figures().infected, n);
    // The rows of Y kept, and the mass left out beyond them.
    std::int32_t y0 = infected.lo(), y1 = infected.hi();
    long double low = 0, high = 0;
    while (y0 < y1 && low + infected.Term(y0) <= kBandCut) low += infected.Term(y0++);
    while (y1 > y0 && high + infected.Term(y1) <= kBandCut) high += infected.Term(y1--);
    const long double cutoff = TailCutoff<long double>();
    long double dropped = (low + high) * kSlack + 2 * cutoff;
    const long double spread = 14 * std::sqrt(y1 * se * (1 - se)) + 3;
    if (c < y1 + 1 || c + y1 > n || y0 + (y1 - y0 + 1) * spread > kMaxBandCells) return {};
    // U(n, c) and T(n, c - 1) from the carried (n + back, c - 1).
    long double u = 1 - free.Lower(), t = free.Term();
    if (back == 1) {
        const std::int64_t m = n + 1;
        t *= static_cast<long double>(m - c + 1) / (m * (1 - q));
        u -= q * t;
    }
    if (!(t > kTiny)) return {};
    BandCells band(static_cast<Real>(se), static_cast<Real>(q), n, c, y1);
    band.Start(static_cast<Real>(u), static_cast<Real>(t));
    while (band.Row() < y0) {
        band.NextRowNearMode();
        if (!band.Normal()) return {};
    }
    long double total = 0;
    std::int32_t widest = 0;
    for (;;) {
        const long double out = band.Fit();
        if (!band.Normal()) return {};
        const long double weight = infected.Term(band.Row());
        total += weight * band.RowSum();
        dropped += weight * out;
        widest = std::max(widest, band.Width());
        if (band.Row() == y1) break;
        band.Diagonal();
    }
    const long double steps = y1 + band.Moves() + 2;
    // The start's conversion to double adds a unit to each of U and T, the
    // weights' one more.
    const long double rhoT = free.TermError() + 8 * steps * kUnit + 3 * kUnit;
    const long double eU = free.Error() + 2 * kUnit + steps * (rhoT + 5 * kUnit);
    const long double rowUnit = std::numeric_limits<long double>::epsilon() / 2;
    const long double rhoY = (7.0L * (infected.hi() - infected.lo() + 1) + 1) * rowUnit + 2 * cutoff + kUnit;
    const long double rounding = (eU + 8 * steps * kUnit + rhoY + (widest + (y1 - y0 + 1) + 3) * kUnit) * kSlack;
    return {total + dropped / 2, dropped / 2 + rounding + kRowBound};
}

}  // namespace pravex::design
