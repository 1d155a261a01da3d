// Herd registers: each listed herd's own test, and the Poisson-binomial sums.
#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>
#include <tuple>

#include "design/decide.h"
#include "survey/parallel.h"
#include "survey/poissonbinomial.h"
#include "survey/survey.h"
#include "tails/tails.h"

namespace pravex::survey {

using design::DecimalOf;
using design::Decide;
using design::Precise50;

namespace {

// HSp(n, c) of the animal test in the given precision, as the design finder
// forms it: the free herd's reactors, binomial or hypergeometric with D0.
template <class Real>
Real HerdSpecIn(const AnimalTest& in, std::int32_t n, std::int32_t c, const Real& q)
{
    PmfRow<Real> row;
    if (in.model == design::Model::Hypergeometric)
        row.Hypergeometric(in.herd, design::FiguresOf(in).freePositives, n);
    else
        row.Binomial(n, q);
    return row.Lower(c - 1);
}

// The smallest c whose HSp(n, c) reaches the herd specificity target, decided
// as the design finder decides (c = n + 1 always reaches: HSp is 1).
std::int32_t SmallestSpecCut(const AnimalTest& in, std::int32_t n)
{
    const design::HerdFigures f = design::FiguresOf(in);
    const std::int32_t top = in.model == design::Model::Hypergeometric ? std::min(n, f.freePositives)
                                                                        : (f.falsePositive == 0 ? 0 : n);
    const auto reaches = [&](std::int32_t c) {
        const long double v = HerdSpecIn<long double>(in, n, c, f.falsePositive);
        return Decide(v, in.targetSpec, c - 1 >= top,
                      [&] { return HerdSpecIn<Precise50>(in, n, c, 1 - DecimalOf(in.spec)); });
    };
    std::int32_t bad = 0, good = n + 1;
    while (good - bad > 1) {
        const std::int32_t mid = bad + (good - bad) / 2;
        (reaches(mid) ? good : bad) = mid;
    }
    return good;
}

// The design finder's smallest design for the herd, or its largest sample at
// the smallest cut-point reaching the specificity target.
// likelyCut: a neighbouring size's cut-point, where the search looks
// first (it never changes the plan).
HerdPlan PlanFromTargets(AnimalTest in, std::int32_t size, std::int32_t likelyCut = 0)
{
    in.herd = size;
    in.maxSample = 0;
    std::atomic<bool> stop{false};
    std::optional<design::DesignAnswer> first;
    design::DesignControl dc;
    dc.threads = 1;
    dc.cancel = &stop;
    dc.likelyCut = likelyCut;
    dc.firstAnswer = [&](const design::DesignAnswer& a) {
        first = a;
        stop = true;
    };
    const auto answer = design::FindDesign(in, dc);
    (void)answer;
    if (first) {
        const std::int32_t n = first->design.sampleSize, c = first->design.cutPoint;
        return {size, n, c, HerdTest::FromTails(design::EvaluateTails(in, n, c)), HerdNote::None};
    }
    const std::int32_t n = design::EffectiveMaxSample(in);
    const std::int32_t c = SmallestSpecCut(in, n);
    return {size, n, c, HerdTest::FromTails(design::EvaluateTails(in, n, c)), HerdNote::TargetsNotMet};
}

// A fixed sample, capped at the herd, at a fixed cut-point (capped at n + 1)
// or at the smallest reaching the herd specificity target.
HerdPlan PlanFixed(AnimalTest in, std::int32_t size, std::int32_t sample, std::optional<std::int32_t> cut)
{
    in.herd = size;
    const std::int32_t n = std::min(sample, size);
    const std::int32_t c = cut ? std::min(*cut, n + 1) : SmallestSpecCut(in, n);
    const bool capped = n < sample, never = cut && c < *cut;
    const HerdNote note = capped && never ? HerdNote::SampleCappedNeverPositive
                          : capped        ? HerdNote::SampleCapped
                          : never         ? HerdNote::NeverPositive
                                          : HerdNote::None;
    return {size, n, c, HerdTest::FromTails(design::EvaluateTails(in, n, c)), note};
}

// Neighbouring sizes planned in order on one thread, each seeded by the one
// before; the blocks spread over the threads.
constexpr std::int64_t kSeededSizes = 64;

}  // namespace

const char* HerdNoteText(HerdNote note)
{
    switch (note) {
    case HerdNote::TargetsNotMet:
        return "no sample meets the herd targets: largest sample, smallest cut-point reaching the herd specificity";
    case HerdNote::SampleCapped:
        return "sample capped at the herd size";
    case HerdNote::NeverPositive:
        return "cut-point above the sample: the herd is never declared positive";
    case HerdNote::SampleCappedNeverPositive:
        return "sample capped at the herd size; cut-point above the sample: the herd is never declared positive";
    case HerdNote::None:
        break;
    }
    return "";
}

std::optional<std::vector<HerdPlan>> PlanHerds(const std::vector<std::int32_t>& sizes, const HerdPlanRule& rule,
                                               const Control& control)
{
    std::vector<std::int32_t> distinct(sizes);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<HerdPlan> plans(distinct.size());
    std::mutex lock;
    // Progress by the work: a size's search runs over its samples, so it
    // counts as many as it may take (a fixed sample: one).
    const auto work = [&](std::int32_t size) -> std::int64_t {
        if (rule.sample) return 1;
        AnimalTest in = rule.animal;
        in.herd = size;
        in.maxSample = 0;
        return design::EffectiveMaxSample(in);
    };
    std::int64_t done = 0, total = 0;
    for (const std::int32_t size : distinct) total += work(size);
    // Sizes in blocks of neighbours, each block in order on one thread so
    // that each size's search looks first where the size before found its
    // design.
    const auto count = static_cast<std::int64_t>(distinct.size());
    ForEachIndex(
        (count + kSeededSizes - 1) / kSeededSizes, ThreadsOf(control.threads),
        [&](std::int64_t block) {
            std::int32_t likelyCut = 0;
            for (std::int64_t i = block * kSeededSizes; i < std::min(count, (block + 1) * kSeededSizes); ++i) {
                if (Cancelled(control)) return;
                const std::int32_t size = distinct[static_cast<std::size_t>(i)];
                HerdPlan& plan = plans[static_cast<std::size_t>(i)];
                plan = rule.sample ? PlanFixed(rule.animal, size, *rule.sample, rule.cut)
                                   : PlanFromTargets(rule.animal, size, rule.seeded ? likelyCut : 0);
                likelyCut = plan.note == HerdNote::None ? plan.cutPoint : 0;
                const std::lock_guard<std::mutex> guard(lock);
                done += work(size);
                TellProgress(control, done, total);
            }
        },
        [&] { return Cancelled(control); });
    if (Cancelled(control)) return std::nullopt;
    std::vector<HerdPlan> out;
    out.reserve(sizes.size());
    for (const std::int32_t size : sizes)
        out.push_back(plans[static_cast<std::size_t>(
            std::lower_bound(distinct.begin(), distinct.end(), size) - distinct.begin())]);
    return out;
}

namespace {

// Herds of equal chance, as one herd of the group and the group's count.
struct Group {
    std::size_t first = 0;
    std::int64_t count = 0;
};

// The herds grouped by key(i), the figures their chance reads (equal keys,
// equal chances), in the order of their first herds (a register of distinct
// herds is summed in its own order).
template <class Key>
std::vector<Group> GroupsBy(std::size_t herds, Key key)
{
    std::vector<std::size_t> order(herds);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    std::vector<Group> groups;
    for (const std::size_t i : order) {
        if (groups.empty() || key(groups.back().first) != key(i))
            groups.push_back({i, 1});
        else
            ++groups.back().count;
    }
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.first < b.first; });
    return groups;
}

// P(sum >= k) and P(sum <= k - 1) of the herds' chances in Real, for every k:
// each group of equal chance one binomial factor, the factors joined in a
// balanced tree (poissonbinomial.h), so the work follows the distinct herd
// tests rather than the herds. chance(i) is herd i's chance, or its chance
// and complement (p, stay); done(herds) counts the herds summed so far.
template <class Real, class ChanceOf, class Done>
void RegisterTails(std::int32_t herds, const std::vector<Group>& groups, ChanceOf chance, Done done,
                   std::vector<Real>& upper, std::vector<Real>& lower)
{
    FactorTree<Real> tree;
    for (const Group& g : groups) {
        const auto c = chance(g.first);
        const auto [p, stay] = [&] {
            if constexpr (requires { c.stay; })
                return std::pair<Real, Real>{c.p, c.stay};
            else
                return std::pair<Real, Real>{c, 1 - c};
        }();
        if (g.count <= PoissonBinomial<Real>::kChain)
            for (std::int64_t i = 0; i < g.count; ++i) tree.AddHerd(p, stay);
        else
            tree.Push(PoissonBinomial<Real>::Binomial(g.count, p, stay));
        done(g.count);
    }
    std::move(tree).Sum().Tails(herds, upper, lower);
}

}  // namespace

namespace {

// SSe(k) = P(sum >= k) of the chances p_i and SSp(k) = P(sum <= k - 1) of
// the q_i, every k, in long double; the two sums on two threads where given.
// Each chance and its complement are sums of the herd test's own figures
// (HerdTest): p_i = P HSe + (1 - P)(1 - HSp) and 1 - p_i =
// P (1 - HSe) + (1 - P) HSp, q_i = 1 - HSp and 1 - q_i = HSp, never 1 minus a
// rounded HSp. An upper tail feels only the absolute error of the
// complements (a herd is negative in it at most as often as its 1 - p_i
// says), so 1 - HSe in extended precision serves; the chances themselves
// and, for the lower tail, 1 - q_i keep their relative precision.
struct Chance {
    long double p, stay;
};

// Herds summed so far of both sums' 2 H, reported from either thread.
class SumProgress {
public:
    SumProgress(const Control& control, std::size_t herds) : control_(control), total_(2 * static_cast<std::int64_t>(herds)) {}
    void operator()(std::int64_t herds)
    {
        if (!control_.progress) return;
        const std::lock_guard<std::mutex> guard(lock_);
        done_ += herds;
        control_.progress(done_, total_);
    }

private:
    const Control& control_;
    std::int64_t total_, done_ = 0;
    std::mutex lock_;
};

void LongDoubleTails(const std::vector<HerdTest>& herds, double prevalence, const Control& control,
                     std::vector<long double>& sens, std::vector<long double>& spec)
{
    const long double P = prevalence;
    const auto count = static_cast<std::int32_t>(herds.size());
    SumProgress progress(control, herds.size());
    const auto done = [&](std::int64_t n) { progress(n); };
    auto positive = [&](std::size_t i) {
        const HerdTest& h = herds[i];
        return Chance{P * h.sens + (1 - P) * h.falsePositive, P * (1 - h.sens) + (1 - P) * h.spec};
    };
    auto falsePositive = [&](std::size_t i) { return Chance{herds[i].falsePositive, herds[i].spec}; };
    std::vector<long double> unusedLower, unusedUpper;
    ForEachIndex(
        2, ThreadsOf(control.threads),
        [&](std::int64_t i) {
            if (i == 0) {
                const auto groups = GroupsBy(herds.size(), [&](std::size_t h) {
                    return std::tuple{herds[h].sens, herds[h].falsePositive, herds[h].spec};
                });
                RegisterTails<long double>(count, groups, positive, done, sens, unusedLower);
            } else {
                const auto groups = GroupsBy(herds.size(), [&](std::size_t h) {
                    return std::pair{herds[h].falsePositive, herds[h].spec};
                });
                RegisterTails<long double>(count, groups, falsePositive, done, unusedUpper, spec);
            }
        },
        [] { return false; });
}

// The same tail at one k in 50 digits on the inputs as decimals, for a near tie.
Precise50 PreciseTail(const std::vector<HerdTest>& herds, double prevalence, std::int32_t k, bool sens)
{
    std::vector<Precise50> upper, lower;
    const Precise50 p = DecimalOf(prevalence);
    const auto count = static_cast<std::int32_t>(herds.size());
    const auto none = [](std::int64_t) {};
    if (sens) {
        const auto groups = GroupsBy(herds.size(), [&](std::size_t i) { return std::pair{herds[i].hsens, herds[i].hspec}; });
        RegisterTails<Precise50>(
            count, groups,
            [&](std::size_t i) { return p * DecimalOf(herds[i].hsens) + (1 - p) * (1 - DecimalOf(herds[i].hspec)); },
            none, upper, lower);
        return upper[static_cast<std::size_t>(k)];
    }
    const auto groups = GroupsBy(herds.size(), [&](std::size_t i) { return herds[i].hspec; });
    RegisterTails<Precise50>(
        count, groups, [&](std::size_t i) { return 1 - DecimalOf(herds[i].hspec); }, none, upper, lower);
    return lower[static_cast<std::size_t>(k)];
}

}  // namespace

RegisterAnswer RegisterSurvey(const std::vector<HerdTest>& herds, double prevalence, const Targets& targets,
                              std::optional<std::int32_t> cut, const Control& control)
{
    std::vector<long double> sens, spec;
    LongDoubleTails(herds, prevalence, control, sens, spec);
    // Herds certain to be positive (p_i = 1) and herds that can be (q_i > 0),
    // for targets of 1.
    std::int32_t certain = 0, canFalse = 0;
    for (const HerdTest& h : herds) {
        certain += (h.spec == 0 && (prevalence == 0 || h.sens == 1)) || (prevalence == 1 && h.sens == 1);
        canFalse += h.falsePositive > 0;
    }
    const auto count = static_cast<std::int32_t>(herds.size());
    const auto rowAt = [&](std::int32_t k) {
        const auto i = static_cast<std::size_t>(k);
        SurveyRow row{count, k, static_cast<double>(sens[i]), static_cast<double>(spec[i]), false, false};
        row.sensMeets = Decide(sens[i], targets.sens, k <= certain, [&] { return PreciseTail(herds, prevalence, k, true); });
        row.specMeets =
            Decide(spec[i], targets.spec, k - 1 >= canFalse, [&] { return PreciseTail(herds, prevalence, k, false); });
        return row;
    };
    RegisterAnswer answer;
    answer.herds = count;
    if (cut) {
        answer.row = rowAt(*cut);
        answer.found = true;
        return answer;
    }
    // SSp grows with k: the smallest reaching k by bisection (k = H + 1: SSp 1).
    std::int32_t bad = 0, good = count + 1;
    while (good - bad > 1) {
        const std::int32_t mid = bad + (good - bad) / 2;
        (rowAt(mid).specMeets ? good : bad) = mid;
    }
    answer.row = rowAt(good);
    answer.found = answer.row.sensMeets && answer.row.specMeets;
    return answer;
}

}  // namespace pravex::survey
