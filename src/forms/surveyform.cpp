#include "forms/surveyform.h"
#include "forms/modelword.h"

#include <array>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "design/design.h"
#include "probability/infectedcount.h"
#include "survey/survey.h"

namespace pravex::forms {

namespace {

constexpr char kPictureProportion[] = "##.######";
constexpr char kPictureCount[] = "9999999999";
constexpr char kPictureCost[] = "###############";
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
              "Herd size N (animals in a herd), 1 to " + NumberText(kHerd) +
                  " (the animal test; not with --register)"),
        Count(kSurveySample, "Sample size", kHerd, "n",
              "Sample size n (animals tested in a herd), 1 to N (with --cut-point)"),
        Count(kSurveyCut, "Cut-point", kHerd + 1, "c",
              "Cut-point c, the reactors at which a herd is positive, 1 to n + 1"),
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

namespace {

using design::Model;

// The animal test's entries, in the order a refusal names the first given.
constexpr const char* kAnimalKeys[] = {kSurveyHerdSize, kSurveySample, kSurveyCut, kSurveySens, kSurveySpec,
                                       kSurveyPrevalence, kSurveyModel, kSurveyTargetHerdSens,
                                       kSurveyTargetHerdSpec};
// What needs an entry, in the command line's words.
constexpr char kByEvaluation[] = "an evaluation (herds sampled)";
constexpr char kByLeastCost[] = "least cost";
constexpr char kBySampleGiven[] = "the sample";
constexpr char kByHerdSens[] = "the herd sensitivity";
constexpr char kByHerdSpec[] = "the herd specificity";

// The combinations' words, the command line's and the window's.
struct Words {
    const char* commandLine;
    const char* window;
};
constexpr Words kWithRegister{"--register", "a register"};
constexpr Words kWithRegisterSizes{"--register (each herd's size comes from the register)",
                                   "a register (each herd's size comes from the register)"};
constexpr Words kMaxHerdsModes{"the design and least cost (not --herds-sampled)",
                               "the design and least cost (not herds sampled)"};
constexpr Words kCostsModes{"least cost (the animal test without --sample or --herd-sens)",
                            "least cost (the animal test without a sample)"};
constexpr Words kHerdCutModes{"--herds-sampled or --register", "herds sampled or a register"};
constexpr Words kWithSample{"--sample", "the sample"};
constexpr Words kWithTypedTest{"--herd-sens and --herd-spec (they give the herd test)", "the herd test typed"};
constexpr Words kHerdTestAlternatives{
    "with --herd-spec; or the animal test: --herd-size, --sens, --spec, --prevalence, ...",
    "with the herd specificity; or the animal test"};

FieldError ErrorAt(std::string_view key, Problem problem, const std::string& text, std::string neededBy = {},
                   Words with = {"", ""})
{
    const Field& f = FieldOf(SurveyFields(), key);
    return FieldError{f.key, problem, text, FixedBound(f), std::move(neededBy), {with.commandLine, with.window}};
}

}  // namespace

SurveyForm::SurveyForm(EmptyEntries empties) : texts_(SurveyFields()), empties_(empties) {}

void SurveyForm::SetRegister(bool registered, std::optional<std::int64_t> herds)
{
    registered_ = registered;
    registerHerds_ = registered ? herds : std::nullopt;
}

// A register's herds each take the animal test.
bool SurveyForm::Typed() const
{
    if (typed_) return *typed_ && !registered_;
    return Given(kSurveyHerdSens) || Given(kSurveyHerdSpec);
}

bool SurveyForm::AnimalGiven() const
{
    for (const char* key : kAnimalKeys)
        if (Given(key)) return true;
    return false;
}

survey::Mode SurveyForm::Mode() const
{
    return SurveyMode({.registered = registered_,
                       .herdsSampled = Given(kSurveyHerdsSampled),
                       .costs = Given(kSurveyCostHerd) || Given(kSurveyCostAnimal),
                       .typed = Typed(),
                       .sample = Given(kSurveySample)});
}

// Exact where there is a herd size (a register's herds have theirs).
std::optional<Model> SurveyForm::ModelOf() const
{
    return ModelNamed(Trimmed(Text(kSurveyModel)),
                      Given(kSurveyHerdSize) || registered_ ? Model::Exact : Model::Binomial);
}

SurveyReading SurveyForm::Reading() const
{
    return {Mode(), Typed(), ModelOf().value_or(Model::Binomial), Given(kSurveySample)};
}

bool SurveyForm::Needs(std::string_view key) const
{
    return SurveyNeeds(key, Reading(), empties_ == EmptyEntries::AreNeeded);
}

void SurveyForm::DropUnused()
{
    const SurveyReading reading = Reading();
    for (const Field& f : SurveyFields())
        if (!SurveyUses(f.key, reading)) Set(f.key, {});
}

std::optional<FieldError> SurveyForm::EntryError(std::string_view key) const
{
    const Field& f = FieldOf(SurveyFields(), key);
    if (!Uses(key)) return std::nullopt;
    if (!Given(key)) return Needs(key) ? std::optional(ErrorAt(key, Problem::Needed, Text(key))) : std::nullopt;
    if (f.kind == Kind::Choice)
        return ModelOf() ? std::nullopt : std::optional(ErrorAt(key, Problem::NotOneOf, Text(key)));
    try {
        if (f.kind == Kind::Count)
            ReadCount(f, Text(key), FixedBound(f));
        else
            ReadNumber(f, Text(key), FixedBound(f));
    } catch (const FieldError& error) {
        return error;
    }
    return std::nullopt;
}

std::variant<survey::SurveyPlan, FieldError> SurveyForm::Read() const
{
    try {
        return ReadOrThrow();
    } catch (const FieldError& error) {
        return error;
    }
}

// The entries given where the mode does not read them, or without the
// entry they go with.
void SurveyForm::CheckCombinations() const
{
    const survey::Mode mode = Mode();
    const auto refuse = [this](const char* key, Problem problem, const Words& with) {
        throw ErrorAt(key, problem, Text(key), {}, with);
    };
    if (mode == survey::Mode::Register) {
        for (const char* key : {kSurveyHerds, kSurveyHerdsSampled, kSurveyMaxHerds, kSurveyHerdSens, kSurveyHerdSpec})
            if (Given(key)) refuse(key, Problem::NotUsedWith, kWithRegister);
        if (Given(kSurveyHerdSize)) refuse(kSurveyHerdSize, Problem::NotUsedWith, kWithRegisterSizes);
    }
    if (Given(kSurveyMaxHerds) && mode != survey::Mode::Design && mode != survey::Mode::LeastCost)
        refuse(kSurveyMaxHerds, Problem::BelongsTo, kMaxHerdsModes);
    for (const char* key : {kSurveyCostHerd, kSurveyCostAnimal})
        if (Given(key) && mode != survey::Mode::LeastCost) refuse(key, Problem::BelongsTo, kCostsModes);
    if (Typed()) {
        // Each of HSe and HSp needs the other.
        const std::tuple<const char*, const char*, const char*> pairs[] = {
            {kSurveyHerdSpec, kSurveyHerdSens, kByHerdSens}, {kSurveyHerdSens, kSurveyHerdSpec, kByHerdSpec}};
        for (const auto& [key, other, neededBy] : pairs)
            if (!Given(key) && Given(other)) throw ErrorAt(key, Problem::Needed, Text(key), neededBy);
    }
    if (Given(kSurveyCut) && !Given(kSurveySample)) refuse(kSurveyCut, Problem::NeedsOther, kWithSample);
    if (Needs(kSurveyCut) && !Given(kSurveyCut)) throw ErrorAt(kSurveyCut, Problem::Needed, Text(kSurveyCut), kBySampleGiven);
    if (Given(kSurveyHerdCut) && mode != survey::Mode::Evaluate && mode != survey::Mode::Register)
        refuse(kSurveyHerdCut, Problem::BelongsTo, kHerdCutModes);
    CheckNeeded();
}

// The herd test either way, and the population.
void SurveyForm::CheckNeeded() const
{
    if (Typed())
        for (const char* key : kAnimalKeys)
            if (Given(key)) throw ErrorAt(key, Problem::NotUsedWith, Text(key), {}, kWithTypedTest);
    if (!Typed() && !AnimalGiven() && Mode() != survey::Mode::Register)
        throw ErrorAt(kSurveyHerdSens, Problem::Needed, Text(kSurveyHerdSens), {}, kHerdTestAlternatives);
    for (const char* key : {kSurveyHerdPrevalence, kSurveyHerds})
        if (Needs(key) && !Given(key)) throw ErrorAt(key, Problem::Needed, Text(key));
}

double SurveyForm::Number(const char* key, const Bound* bound) const
{
    const Field& f = FieldOf(SurveyFields(), key);
    if (!Given(key)) throw ErrorAt(key, Problem::Needed, Text(key));
    return ReadNumber(f, Text(key), bound ? *bound : FixedBound(f));
}

std::int32_t SurveyForm::Whole(const char* key, const Bound& bound) const
{
    if (!Given(key)) throw ErrorAt(key, Problem::Needed, Text(key));
    return static_cast<std::int32_t>(ReadCount(FieldOf(SurveyFields(), key), Text(key), bound));
}

// An entry not given keeps the plan's default where the form takes
// defaults, and is needed where it does not.
void SurveyForm::ReadIfGiven(const char* key, double& to) const
{
    if (Given(key) || Needs(key)) to = Number(key);
}

survey::SurveyPlan SurveyForm::ReadOrThrow() const
{
    CheckCombinations();
    survey::SurveyPlan p;
    p.mode = Mode();
    ReadPopulation(p);
    if (Typed()) {
        p.source = survey::HerdSource::Given;
        p.given = {Number(kSurveyHerdSens), Number(kSurveyHerdSpec)};
        p.givenSensText = std::string(Trimmed(Text(kSurveyHerdSens)));
        p.givenSpecText = std::string(Trimmed(Text(kSurveyHerdSpec)));
    } else {
        ReadAnimalTest(p);
    }
    ReadIfGiven(kSurveyCostHerd, p.costs.herd);
    ReadIfGiven(kSurveyCostAnimal, p.costs.animal);
    return p;
}

// The population and the survey's own entries; the counts bounded by those
// read before them.
void SurveyForm::ReadPopulation(survey::SurveyPlan& p) const
{
    const bool registered = p.mode == survey::Mode::Register;
    if (!registered) p.pop.herds = Whole(kSurveyHerds, FixedBound(FieldOf(SurveyFields(), kSurveyHerds)));
    p.prevalence = Number(kSurveyHerdPrevalence);
    p.prevalenceText = std::string(Trimmed(Text(kSurveyHerdPrevalence)));
    if (!registered) {
        const auto infected = InfectedCount(p.prevalenceText, p.pop.herds);
        if (!infected) throw ErrorAt(kSurveyHerdPrevalence, Problem::NotValid, Text(kSurveyHerdPrevalence));
        p.pop.infected = static_cast<std::int32_t>(*infected);
        p.maxHerds = Given(kSurveyMaxHerds) ? Whole(kSurveyMaxHerds, SurveyBound(kSurveyMaxHerds, p)) : p.pop.herds;
    }
    ReadIfGiven(kSurveyTargetSens, p.targets.sens);
    ReadIfGiven(kSurveyTargetSpec, p.targets.spec);
    if (p.mode == survey::Mode::Evaluate) {
        p.herdsSampled = Whole(kSurveyHerdsSampled, SurveyBound(kSurveyHerdsSampled, p));
        if (!Given(kSurveyHerdCut))
            throw ErrorAt(kSurveyHerdCut, Problem::Needed, Text(kSurveyHerdCut), kByEvaluation);
        p.herdCut = Whole(kSurveyHerdCut, SurveyBound(kSurveyHerdCut, p));
    }
    // A register's own length bounds k once the file is read.
    if (registered && Given(kSurveyHerdCut))
        p.herdCut = Whole(kSurveyHerdCut, SurveyBound(kSurveyHerdCut, p, registerHerds_));
}

// The animal test and the herd it is used in.
void SurveyForm::ReadAnimalTest(survey::SurveyPlan& p) const
{
    survey::AnimalTest& a = p.animal;
    const std::optional<Model> model = ModelOf();
    if (!model) throw ErrorAt(kSurveyModel, Problem::NotOneOf, Text(kSurveyModel));
    a.model = *model;
    ReadIfGiven(kSurveySens, a.sens);
    ReadIfGiven(kSurveySpec, a.spec);
    ReadIfGiven(kSurveyPrevalence, a.prevalence);
    // The infected animals from the digits as typed.
    if (Given(kSurveyPrevalence)) a.prevalenceText = std::string(Trimmed(Text(kSurveyPrevalence)));
    ReadIfGiven(kSurveyTargetHerdSens, a.targetSens);
    ReadIfGiven(kSurveyTargetHerdSpec, a.targetSpec);
    const Field& herd = FieldOf(SurveyFields(), kSurveyHerdSize);
    if (Given(kSurveyHerdSize)) a.herd = Whole(kSurveyHerdSize, FixedBound(herd));
    if (Needs(kSurveyHerdSize) && !Given(kSurveyHerdSize))
        throw ErrorAt(kSurveyHerdSize, Problem::Needed, Text(kSurveyHerdSize),
                      p.mode == survey::Mode::LeastCost ? std::string(kByLeastCost)
                                                        : std::string("the ") + design::ModelName(a.model) + " model");
    p.source = p.mode == survey::Mode::LeastCost ? survey::HerdSource::LeastCost
               : Given(kSurveySample)            ? survey::HerdSource::Fixed
                                                 : survey::HerdSource::Finder;
    if (Given(kSurveySample)) p.sample = Whole(kSurveySample, SurveyBound(kSurveySample, p));
    if (Given(kSurveyCut)) p.cut = Whole(kSurveyCut, SurveyBound(kSurveyCut, p));
}

}  // namespace pravex::forms
