#include "forms/surveyform.h"

#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include "design/design.h"
#include "survey/survey.h"

namespace pravex::forms {

namespace {

constexpr char kPictureProportion[] = "##.######";
constexpr char kPictureCount[] = "9999999999";
constexpr char kPictureCost[] = "###############";
constexpr char kModelChoices[] = "binomial, hypergeometric, exact";
// What sets a bound, in the messages' words.
constexpr char kByHerds[] = "the herds H";
constexpr char kByHerdsSampled[] = "the herds sampled + 1";
constexpr char kByRegister[] = "the register's herds + 1";
constexpr char kByHerdSize[] = "the herd size";
constexpr char kBySample[] = "the sample size + 1";

Field Proportion(const char* key, const char* title, const char* valueName, const char* help)
{
    return {.key = key, .option = key, .title = title, .kind = Kind::Proportion, .low = 0, .high = 1,
            .picture = kPictureProportion, .valueName = valueName, .help = help};
}

Field Count(const char* key, const char* title, double high, const char* valueName, std::string help)
{
    return {.key = key, .option = key, .title = title, .kind = Kind::Count, .low = 1, .high = high,
            .picture = kPictureCount, .valueName = valueName, .help = std::move(help)};
}

// The costs' help says the limit as people write it.
static_assert(survey::kMaxCost == 1e9);
Field Cost(const char* key, const char* title, const char* help)
{
    return {.key = key, .option = key, .title = title, .kind = Kind::Cost, .low = 0, .high = survey::kMaxCost,
            .picture = kPictureCost, .valueName = "X", .help = help};
}

// The tooltip column.
std::span<const FieldTip> SurveyTips()
{
    static const FieldTip tips[] = {
        {kSurveyHerds, "Herds H: the herds in the population surveyed."},
        {kSurveyHerdPrevalence, "Herd prevalence P*: the share of the herds taken to be infected in an infected "
                                "population; the survey is designed to find a population infected at least that "
                                "much."},
        {kSurveyHerdsSampled, "Herds sampled m: evaluates a survey of that many herds (empty: the survey is "
                              "designed).",
         "a whole number from 1 to the herds H"},
        {kSurveyHerdCut, "Herd cut-point k: the positive herds at which the population is declared positive "
                         "(with herds sampled or a register; empty: from the targets).",
         "a whole number from 1 to the herds sampled m + 1"},
        {kSurveyMaxHerds, "Largest number of herds: the most herds the design considers (empty: every herd). The "
                          "answer says too from which number of herds all larger meet both targets (\"all larger "
                          "meet from\").",
         "a whole number from 1 to the herds H"},
        {kSurveyHerdSens, "Herd sensitivity HSe: the probability that the herd test declares an infected herd "
                          "positive (the herd test typed)."},
        {kSurveyHerdSpec, "Herd specificity HSp: the probability that the herd test declares an uninfected herd "
                          "negative (the herd test typed)."},
        {kSurveyHerdSize, "Herd size N: the animals in each herd (the herd test from the animal test; a register "
                          "gives each herd's own)."},
        {kSurveySample, "Sample size n: the animals tested in each herd (empty: designed from the target herd "
                        "sensitivity and specificity).",
         "a whole number from 1 to the herd size N"},
        {kSurveyCut, "Cut-point c: the reactors at which a herd is declared positive (with the sample size n).",
         "a whole number from 1 to the sample size n + 1"},
        {kSurveySens, "Test sensitivity Se: the share of infected animals that the animal test finds positive."},
        {kSurveySpec, "Test specificity Sp: the share of uninfected animals that the animal test finds negative."},
        {kSurveyPrevalence, "Design prevalence p*: the share of the animals taken to be infected in an infected "
                            "herd."},
        {kSurveyModel, kModelTip},
        {kSurveyTargetHerdSens, "Target herd sensitivity: the least herd sensitivity HSe wanted of the herd test "
                                "designed from the animal test."},
        {kSurveyTargetHerdSpec, "Target herd specificity: the least herd specificity HSp wanted of the herd test "
                                "designed from the animal test."},
        {kSurveyTargetSens, "Target survey sensitivity SSe: the least probability wanted that an infected "
                            "population is declared positive."},
        {kSurveyTargetSpec, "Target survey specificity SSp: the least probability wanted that an uninfected "
                            "population is declared free."},
        {kSurveyCostHerd, "Cost per herd: what sampling one herd costs (the visit); with a cost the survey of least "
                          "cost is sought."},
        {kSurveyCostAnimal, "Cost per animal: what testing one animal costs; with a cost the survey of least cost "
                            "is sought."},
    };
    return tips;
}

std::array<Field, 20> MakeSurveyFields()
{
    constexpr double kHerds = survey::kMaxHerds;
    constexpr double kHerd = design::kMaxHerd;
    Field prevalence = Proportion(kSurveyHerdPrevalence, "Herd prevalence", "P",
                                  "Design herd prevalence, above 0, at most 1");
    prevalence.lowOpen = true;
    std::array<Field, 20> fields{{
        Count(kSurveyHerds, "Herds H", kHerds, "H", "Herds H in the population, 1 to " + NumberText(kHerds)),
        prevalence,
        Count(kSurveyHerdsSampled, "Herds sampled", kHerds, "m", "Evaluate: herds sampled m, 1 to H"),
        Count(kSurveyHerdCut, "Herd cut-point", kHerds + 1, "k",
              "Evaluate or register: herd cut-point k, the positive herds at which the population is positive"),
        Count(kSurveyMaxHerds, "Largest number of herds", kHerds, "M",
              "Design, least cost: largest number of herds considered, 1 to H (default H)"),
        Proportion(kSurveyHerdSens, "Herd sensitivity", "X",
                   "Herd sensitivity HSe of the herd test, 0 to 1 (with --herd-spec)"),
        Proportion(kSurveyHerdSpec, "Herd specificity", "X",
                   "Herd specificity HSp of the herd test, 0 to 1 (with --herd-sens)"),
        Count(kSurveyHerdSize, "Herd size", kHerd, "N",
              "Herd size N (animals in a herd), 1 to " + NumberText(kHerd) + " (the animal test; not with --register)"),
        Count(kSurveySample, "Sample size", kHerd, "n", "Sample size n (animals tested in a herd), 1 to N (with --cut-point)"),
        Count(kSurveyCut, "Cut-point", kHerd + 1, "c", "Cut-point c, the reactors at which a herd is positive, 1 to n + 1"),
        Proportion(kSurveySens, "Test sensitivity", "X", "Sensitivity of the animal test, 0 to 1 (default 0.9)"),
        Proportion(kSurveySpec, "Test specificity", "X", "Specificity of the animal test, 0 to 1 (default 0.99)"),
        Proportion(kSurveyPrevalence, "Design prevalence", "P",
                   "Design prevalence within an infected herd, 0 to 1 (default 0.01)"),
        {.key = kSurveyModel, .option = kSurveyModel, .title = "Model", .kind = Kind::Choice,
         .valueName = "binomial|hypergeometric|exact",
         .help = "exact (default with a herd size), hypergeometric or binomial", .choices = kModelChoices},
        Proportion(kSurveyTargetHerdSens, "Target herd sensitivity", "X",
                   "Target herd sensitivity of the herd design (default 0.95)"),
        Proportion(kSurveyTargetHerdSpec, "Target herd specificity", "X",
                   "Target herd specificity of the herd design (default 0.95)"),
        Proportion(kSurveyTargetSens, "Target survey sensitivity", "X", "Target survey sensitivity (default 0.95)"),
        Proportion(kSurveyTargetSpec, "Target survey specificity", "X", "Target survey specificity (default 0.95)"),
        Cost(kSurveyCostHerd, "Cost per herd", "Least cost: cost per herd sampled, 0 to 1e9"),
        Cost(kSurveyCostAnimal, "Cost per animal", "Least cost: cost per animal tested, 0 to 1e9"),
    }};
    SetTips(fields, SurveyTips());
    return fields;
}

Bound UpTo(const Field& field, std::int64_t high, const char* by)
{
    return {field.low, static_cast<double>(high), by};
}

}  // namespace

FieldTable SurveyFields()
{
    static const std::array<Field, 20> fields = MakeSurveyFields();
    return fields;
}

survey::Mode SurveyMode(const SurveyAsked& a)
{
    if (a.registered) return survey::Mode::Register;
    if (a.herdsSampled) return survey::Mode::Evaluate;
    if (a.costs && !a.typed && !a.sample) return survey::Mode::LeastCost;
    return survey::Mode::Design;
}

namespace {

bool AnimalEntry(std::string_view key)
{
    for (const char* k : {kSurveyHerdSize, kSurveySample, kSurveyCut, kSurveySens, kSurveySpec, kSurveyPrevalence,
                          kSurveyModel, kSurveyTargetHerdSens, kSurveyTargetHerdSpec})
        if (key == k) return true;
    return false;
}

bool IsKey(std::string_view key, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

}  // namespace

bool SurveyUses(std::string_view key, const SurveyReading& r)
{
    const bool registered = r.mode == survey::Mode::Register;
    if (IsKey(key, {kSurveyHerds, kSurveyHerdsSampled, kSurveyMaxHerds})) return !registered;
    if (IsKey(key, {kSurveyHerdSens, kSurveyHerdSpec})) return r.typed;
    if (key == kSurveyHerdSize) return !r.typed && !registered;
    if (AnimalEntry(key)) return !r.typed;
    return true;
}

bool SurveyNeeds(std::string_view key, const SurveyReading& r, bool defaultsToo)
{
    if (!SurveyUses(key, r)) return false;
    const bool animal = !r.typed && r.mode != survey::Mode::Register;
    if (IsKey(key, {kSurveyHerds, kSurveyHerdPrevalence, kSurveyHerdSens, kSurveyHerdSpec})) return true;
    if (key == kSurveyHerdCut) return r.mode == survey::Mode::Evaluate;
    if (key == kSurveyHerdSize)
        return animal && (r.model != design::Model::Binomial || r.mode == survey::Mode::LeastCost);
    if (key == kSurveyCut) return animal && r.sample;
    return defaultsToo && IsKey(key, {kSurveyTargetSens, kSurveyTargetSpec, kSurveySens, kSurveySpec,
                                      kSurveyPrevalence, kSurveyTargetHerdSens, kSurveyTargetHerdSpec});
}

Bound SurveyBound(std::string_view key, const survey::SurveyPlan& p, std::optional<std::int64_t> registerHerds)
{
    const Field& f = FieldOf(SurveyFields(), key);
    if (key == kSurveyHerdsSampled || key == kSurveyMaxHerds) return UpTo(f, p.pop.herds, kByHerds);
    if (key == kSurveyHerdCut && p.mode == survey::Mode::Evaluate)
        return UpTo(f, std::int64_t{p.herdsSampled} + 1, kByHerdsSampled);
    if (key == kSurveyHerdCut && registerHerds) return UpTo(f, *registerHerds + 1, kByRegister);
    if (key == kSurveySample && p.animal.herd > 0) return UpTo(f, p.animal.herd, kByHerdSize);
    if (key == kSurveyCut) return UpTo(f, std::int64_t{p.sample} + 1, kBySample);
    return FixedBound(f);
}

std::optional<FieldError> CheckSurveyBounds(const survey::SurveyPlan& p, std::optional<std::int64_t> registerHerds)
{
    const bool registered = p.mode == survey::Mode::Register;
    const bool animal = p.source != survey::HerdSource::Given;
    const std::pair<const char*, std::optional<std::int64_t>> counts[] = {
        {kSurveyHerdsSampled, p.mode == survey::Mode::Evaluate ? std::optional<std::int64_t>(p.herdsSampled) : std::nullopt},
        {kSurveyHerdCut, p.herdCut},
        {kSurveyMaxHerds, registered ? std::nullopt : std::optional<std::int64_t>(p.maxHerds)},
        {kSurveySample, animal && p.sample > 0 ? std::optional<std::int64_t>(p.sample) : std::nullopt},
        {kSurveyCut, animal && p.cut > 0 ? std::optional<std::int64_t>(p.cut) : std::nullopt},
    };
    for (const auto& [key, value] : counts) {
        if (!value) continue;
        const Bound bound = SurveyBound(key, p, registerHerds);
        if (static_cast<double>(*value) > bound.high)
            return FieldError{key, Problem::OutOfRange, std::to_string(*value), bound, {}};
    }
    return std::nullopt;
}

}  // namespace pravex::forms
