// One design's herd probabilities under the chosen model, and whether they
// reach the targets, the comparison made again in 50 digits near a tie.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "design/design.h"
#include "tails/tails.h"

namespace pravex::design {

struct Reach {
    long double value = 0;  // the long double probability
    bool reaches = false;   // value >= target, decided in 50 digits near a tie
};

class DesignEvaluator {
public:
    explicit DesignEvaluator(const DesignInputs& in);
    ~DesignEvaluator();
    DesignEvaluator(const DesignEvaluator&) = delete;
    DesignEvaluator& operator=(const DesignEvaluator&) = delete;

    const HerdFigures& figures() const { return figures_; }
    const DesignInputs& inputs() const { return in_; }

    // One model's distribution of reactors at n, as Hsp and Hse build it:
    // the free herd's (every model), and the infected herd's where it is a
    // single row (binomial and hypergeometric models).
    enum class Herd { Free, Infected };
    struct Law {
        bool hypergeometric = false;
        long double p = 0;          // binomial: the chance of a reactor
        long double q = 1;          // binomial: 1 - p, formed as a sum of its own
        std::int32_t N = 0, D = 0;  // hypergeometric: herd and reactors in it
    };
    Law LawOf(Herd herd) const;
    void Row(Herd herd, std::int32_t n, PmfRow<long double>& row) const;

    // HSp(n, c) = P(reactors of a free herd < c); HSe(n, c) = P(reactors of
    // an infected herd >= c). Safe to call from several threads at once.
    long double Hsp(std::int32_t n, std::int32_t c) const;
    long double Hse(std::int32_t n, std::int32_t c) const;
    // 1 - HSp(n, c) = P(reactors of a free herd >= c), the row's upper tail.
    long double MissHsp(std::int32_t n, std::int32_t c) const;
    // Se and 1 - Sp as the exact model's sums read them (the inputs' rates
    // where given, else the doubles').
    long double Se() const { return se_; }
    long double FalsePositive() const { return q_; }
    Reach Spec(std::int32_t n, std::int32_t c) const;
    Reach Sens(std::int32_t n, std::int32_t c) const;
    // True only when a Chernoff bound proves that HSe(n, c) reaches the
    // target by a clear margin; false says nothing. Far cheaper than Sens.
    bool SurelyMeets(std::int32_t n, std::int32_t c) const;
    // True only when a Chernoff bound proves HSe(n, c) below the level by a
    // clear margin (beyond any rounding and the tie width, so that the
    // evaluated value is below it too and does not reach a target there).
    bool SurelyBelow(std::int32_t n, std::int32_t c, long double level) const;

private:
    struct Precise;  // the inputs as 50-digit decimals
    struct Reactors;  // the exact model summed over the herd's reactors
    bool ByReactors(std::int32_t n) const;
    long double ExactHse(std::int32_t n, std::int32_t c) const;
    bool CertainlyOne(bool sens, std::int32_t n, std::int32_t c) const;
    bool Reaches(long double value, double target, bool sens, std::int32_t n, std::int32_t c) const;

    DesignInputs in_;
    HerdFigures figures_;
    // Se, 1 - Sp, Sp, AP and 1 - AP in extended precision (ApparentShares:
    // AP is not the report's double here), or the inputs' rates.
    long double se_, q_, sp_, ap_, apMiss_;
    std::unique_ptr<Precise> precise_;
    mutable std::once_flag reactorsMade_;
    mutable std::unique_ptr<Reactors> reactors_;
};

}  // namespace pravex::design
