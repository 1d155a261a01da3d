// The survey design by the design finder's own search: the exact model with
// the population's herds for the herd's animals.
#include <algorithm>

#include "survey/survey.h"

namespace pravex::survey {

namespace {

// The design finder's inputs for a survey. It forms the infected count as
// max(1, round(p N)) from p's shortest decimal; D / H as a double and that
// decimal each lie within one unit of the last place of D / H, so p N lies
// within 2^-51 D < 1/4 of D and rounds to D exactly, whatever decimal the
// user typed (the caller formed D from it). The exact model reads nothing
// else of p. Its sums read the herd test's figures as the herd test carries
// them (HSe, 1 - HSp and HSp in extended precision), as EvaluateSurvey does.
design::DesignInputs FinderInputs(const Population& pop, const HerdTest& test, const Targets& targets,
                                  std::int32_t maxHerds)
{
    design::DesignInputs in;
    in.model = design::Model::Exact;
    in.sens = test.hsens;
    in.spec = test.hspec;
    in.herd = pop.herds;
    in.prevalence = static_cast<double>(pop.infected) / pop.herds;
    in.targetSens = targets.sens;
    in.targetSpec = targets.spec;
    in.maxSample = maxHerds;
    in.rates = design::DesignInputs::Rates{test.sens, test.falsePositive, test.spec};
    return in;
}

SurveyRow RowOf(const design::DesignRow& r)
{
    return {r.sampleSize, r.cutPoint, r.hsens, r.hspec, r.meets, true};
}

}  // namespace

std::optional<SurveyDesign> DesignSurvey(const Population& pop, const HerdTest& test, const Targets& targets,
                                         std::int32_t maxHerds, const Control& control, bool smallestOnly)
{
    const design::DesignInputs in = FinderInputs(pop, test, targets, maxHerds);
    std::atomic<bool> stop{false};
    std::optional<design::DesignAnswer> first;
    design::DesignControl dc;
    dc.threads = control.threads;
    dc.cancel = smallestOnly ? &stop : control.cancel;
    dc.progress = [&](std::int64_t done, std::int64_t total) {
        if (Cancelled(control)) stop = true;
        TellProgress(control, done, total);
    };
    dc.firstAnswer = [&](const design::DesignAnswer& a) {
        first = a;
        if (smallestOnly) stop = true;
    };
    const auto answer = design::FindDesign(in, dc);
    SurveyDesign out;
    out.maxHerds = maxHerds;
    if (!answer && !(smallestOnly && first)) return std::nullopt;
    const design::DesignAnswer& a = answer ? *answer : *first;
    out.found = a.found;
    if (a.found) {
        out.design = RowOf(a.design);
        if (!smallestOnly) out.allLargerMeetFrom = a.allLargerMeetFrom;
    }
    return out;
}

std::optional<std::vector<SurveyRow>> SurveyChartRows(const Population& pop, const HerdTest& test,
                                                      const Targets& targets, std::int32_t last, bool runEnds,
                                                      const Control& control)
{
    const design::DesignInputs in = FinderInputs(pop, test, targets, last);
    design::DesignControl dc;
    static_cast<RunControl&>(dc) = control;
    const auto rows = runEnds ? design::DesignRunEnds(in, dc) : design::DesignTable(in, dc);
    if (!rows) return std::nullopt;
    std::vector<SurveyRow> out;
    out.reserve(rows->size());
    for (const design::DesignRow& r : *rows) out.push_back(RowOf(r));
    return out;
}

}  // namespace pravex::survey
