#include "design.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "evaluator.h"
#include "probability.h"

namespace pravex::design {

namespace {

bool IsProportion(double x) { return x >= 0 && x <= 1; }  // false for NaN

}  // namespace

std::string ProblemText(const InputError& error)
{
    switch (error.problem) {
    case InputProblem::NotANumber:
        return "not a number";
    case InputProblem::AboveHerd:
        return "above the herd size";
    case InputProblem::HerdNeeded:
        return "the model needs a herd size";
    case InputProblem::OutOfRange:
        break;
    }
    switch (error.field) {
    case InputField::Herd:
        return "out of range (1 to " + std::to_string(kMaxHerd) + ")";
    case InputField::MaxSample:
        return "out of range (1 to " + std::to_string(kMaxSampleBinomial) + " for the binomial model)";
    default:
        return "out of range (0 to 1)";
    }
}

std::optional<InputError> CheckInputs(const DesignInputs& in)
{
    const std::pair<InputField, double> proportions[] = {
        {InputField::Sens, in.sens},
        {InputField::Spec, in.spec},
        {InputField::Prevalence, in.prevalence},
        {InputField::TargetSens, in.targetSens},
        {InputField::TargetSpec, in.targetSpec},
    };
    for (const auto& [field, value] : proportions) {
        if (std::isnan(value)) return InputError{field, InputProblem::NotANumber};
        if (!IsProportion(value)) return InputError{field, InputProblem::OutOfRange};
    }
    const bool finite = in.model != Model::Binomial;
    if (finite && in.herd == 0) return InputError{InputField::Herd, InputProblem::HerdNeeded};
    if (finite && (in.herd < 1 || in.herd > kMaxHerd)) return InputError{InputField::Herd, InputProblem::OutOfRange};
    if (in.maxSample < 0 || (!finite && in.maxSample > kMaxSampleBinomial))
        return InputError{InputField::MaxSample, InputProblem::OutOfRange};
    if (finite && in.maxSample > in.herd) return InputError{InputField::MaxSample, InputProblem::AboveHerd};
    return std::nullopt;
}

std::int32_t EffectiveMaxSample(const DesignInputs& in)
{
    if (in.maxSample > 0) return in.maxSample;
    if (in.model == Model::Binomial) return kDefaultMaxSample;
    return std::min(in.herd, kDefaultMaxSample);
}

HerdFigures FiguresOf(const DesignInputs& in)
{
    HerdFigures f;
    f.apparentPrevalence = ApparentPrevalence(in.sens, in.spec, in.prevalence);
    f.falsePositive = ApparentPrevalence(in.sens, in.spec, 0.0);
    if (in.model != Model::Binomial) {
        f.infected = std::max(1, WholeCount(in.prevalence, in.herd));
        f.positives = WholeCount(f.apparentPrevalence, in.herd);
        f.freePositives = WholeCount(f.falsePositive, in.herd);
    }
    return f;
}

HerdProbabilities EvaluateDesign(const DesignInputs& in, std::int32_t n, std::int32_t cut)
{
    const DesignEvaluator evaluator(in);
    return {static_cast<double>(evaluator.Hse(n, cut)), static_cast<double>(evaluator.Hsp(n, cut))};
}

}  // namespace pravex::design
