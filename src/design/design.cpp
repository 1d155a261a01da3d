#include "design/design.h"
#include "numberfields/decimals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <thread>

#include "design/evaluator.h"
#include "probability/infectedcount.h"
#include "probability/probability.h"

namespace pravex::design {

namespace {

bool IsProportion(double x) { return x >= 0 && x <= 1; }  // false for NaN

// d = max(1, round-half-even(p N)) from p's decimal text; the text must be a
// decimal (CheckInputs), else p's shortest decimal stands in.
std::int32_t InfectedOf(const DesignInputs& in)
{
    std::optional<std::int64_t> d;
    if (!in.prevalenceText.empty()) d = InfectedCount(in.prevalenceText, in.herd);
    if (!d) d = InfectedCount(ShortestDecimal(in.prevalence), in.herd);
    return static_cast<std::int32_t>(d.value_or(1));
}

// The decimal text, when given, is a number and names the same double.
bool TextMatches(const DesignInputs& in)
{
    if (in.prevalenceText.empty()) return true;
    if (!ParseDecimal(in.prevalenceText)) return false;
    double read = 0;
    const char* first = in.prevalenceText.data();
    const char* last = first + in.prevalenceText.size();
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, read);
    return ec == std::errc() && end == last && read == in.prevalence;
}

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
    if (!TextMatches(in)) return InputError{InputField::Prevalence, InputProblem::NotANumber};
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
        f.infected = InfectedOf(in);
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

HerdTails EvaluateTails(const DesignInputs& in, std::int32_t n, std::int32_t cut)
{
    const DesignEvaluator evaluator(in);
    return {evaluator.Hse(n, cut), evaluator.Hsp(n, cut), evaluator.MissHsp(n, cut)};
}

}  // namespace pravex::design
