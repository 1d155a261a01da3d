#include "forms/interpretform.h"
#include "forms/modelword.h"

#include <array>

namespace pravex::forms {

namespace {

using design::Model;

constexpr char kPictureProportion[] = "##.######";
constexpr char kPictureCount[] = "9999999999";
constexpr int kProportionDecimals = 6;
// What sets a bound, in the messages' words.
constexpr char kByHerd[] = "the herd size";
constexpr char kByBinomial[] = "the binomial model's limit";
constexpr char kBySample[] = "the sample size";
constexpr char kBySamplePlusOne[] = "the sample size + 1";

Field Proportion(const char* key, const char* title, std::string start, const char* valueName, std::string help)
{
    return {.key = key, .option = key, .title = title, .kind = Kind::Proportion, .low = 0, .high = 1,
            .picture = kPictureProportion, .decimals = kProportionDecimals, .defaultText = std::move(start),
            .valueName = valueName, .help = std::move(help)};
}

Field Count(const char* key, const char* title, double low, double high, const char* valueName, std::string help)
{
    return {.key = key, .option = key, .title = title, .kind = Kind::Count, .low = low, .high = high,
            .picture = kPictureCount, .valueName = valueName, .help = std::move(help)};
}

// The tooltip column.
std::span<const FieldTip> InterpretTips()
{
    static const std::string binomial = NumberText(interpret::kMaxSampleBinomial);
    static const FieldTip tips[] = {
        {kInterpretModel, kModelTip},
        {kInterpretHerd, "Herd size N: the animals in the herd the sample was drawn from (the binomial model does "
                         "not use it)."},
        {kInterpretSample, "Sample size n: the animals tested.",
         "a whole number from 1 to the herd size N (binomial: to " + binomial + ")"},
        {kInterpretReactors, "Reactors x: the animals of the sample that tested positive.",
         "a whole number from 0 to the sample size n"},
        {kInterpretSens, "Test sensitivity Se: the share of infected animals that the individual test finds positive."},
        {kInterpretSpec, "Test specificity Sp: the share of uninfected animals that the individual test finds "
                         "negative."},
        {kInterpretPrevalence, "Design prevalence p*: the least share of infected animals an infected herd is "
                               "taken to hold; the herd is shown free of infection at that level."},
        {kInterpretAlpha, "Alpha: the risk accepted of calling an infected herd free. The herd is shown free when, "
                          "were it infected at the design prevalence, so few reactors would have a probability "
                          "below alpha."},
        {kInterpretCutPoint, "Cut-point c: the reactors at which the herd reads positive; it sets the herd "
                             "sensitivity HSe and specificity HSp of the reading (empty: x + 1, the result read as "
                             "negative).",
         "a whole number from 1 to the sample size n + 1"},
        {kInterpretPriorFree, "Prior probability that the herd is free: what was believed before this test (from "
                              "earlier rounds or the herd's history); with it the answer gives the probability that "
                              "the herd is free after the result (empty: none)."},
    };
    return tips;
}

std::array<Field, 10> MakeInterpretFields()
{
    constexpr double kHerd = interpret::kMaxHerd;
    Field prevalence = Proportion(kInterpretPrevalence, "Design prevalence", "", "P",
                                  "Design prevalence in an infected herd, above 0, at most 1");
    prevalence.lowOpen = true;
    Field alpha = Proportion(kInterpretAlpha, "Alpha", NumberText(interpret::kDefaultAlpha), "A",
                             "Level at which the herd is shown free, above 0, below 1 (default " +
                                 NumberText(interpret::kDefaultAlpha) + ")");
    alpha.lowOpen = alpha.highOpen = true;
    std::array<Field, 10> fields{{
        {.key = kInterpretModel, .option = kInterpretModel, .title = "Model", .kind = Kind::Choice,
         .valueName = "binomial|hypergeometric|exact",
         .help = "exact (default with --herd), hypergeometric (the report's model) or binomial (default without --herd)",
         .choices = kModelChoices},
        Count(kInterpretHerd, "Herd size", 1, kHerd, "N",
              "Herd size N, 1 to " + NumberText(kHerd) + " (not used by the binomial model)"),
        Count(kInterpretSample, "Sample size", 1, kHerd, "n",
              "Sample size n (animals tested), 1 to N (1 to " + NumberText(interpret::kMaxSampleBinomial) +
                  " binomial)"),
        Count(kInterpretReactors, "Reactors", 0, kHerd, "x", "Reactors found x, 0 to n"),
        Proportion(kInterpretSens, "Test sensitivity", NumberText(interpret::kDefaultSens), "X",
                   "Sensitivity of the individual test, 0 to 1 (default " + NumberText(interpret::kDefaultSens) + ")"),
        Proportion(kInterpretSpec, "Test specificity", NumberText(interpret::kDefaultSpec), "X",
                   "Specificity of the individual test, 0 to 1 (default " + NumberText(interpret::kDefaultSpec) + ")"),
        prevalence,
        alpha,
        Count(kInterpretCutPoint, "Cut-point", 1, kHerd + 1, "c",
              "Cut-point c, the reactors at which the herd reads positive, 1 to n + 1 (default x + 1: the result "
              "read as negative)"),
        Proportion(kInterpretPriorFree, "Prior probability that the herd is free", "", "PI",
                   "Prior probability that the herd is free, 0 to 1"),
    }};
    SetTips(fields, InterpretTips());
    return fields;
}

Bound UpTo(const Field& field, double high, const char* by) { return {field.low, high, by}; }

std::string ModelWords(Model model) { return std::string("the ") + design::ModelName(model) + " model"; }

const char* KeyOf(interpret::Field field)
{
    using interpret::Field;
    switch (field) {
    case Field::Herd: return kInterpretHerd;
    case Field::Sample: return kInterpretSample;
    case Field::Reactors: return kInterpretReactors;
    case Field::Sens: return kInterpretSens;
    case Field::Spec: return kInterpretSpec;
    case Field::Prevalence: return kInterpretPrevalence;
    case Field::Alpha: return kInterpretAlpha;
    case Field::CutPoint: return kInterpretCutPoint;
    case Field::PriorFree: break;
    }
    return kInterpretPriorFree;
}

}  // namespace

FieldTable InterpretFields()
{
    static const std::array<Field, 10> fields = MakeInterpretFields();
    return fields;
}

InterpretForm::InterpretForm() : texts_(InterpretFields()) {}

std::optional<Model> InterpretForm::ModelOf() const
{
    return ModelNamed(Trimmed(Text(kInterpretModel)), texts_.Given(kInterpretHerd) ? Model::Exact : Model::Binomial);
}

std::vector<const Field*> InterpretForm::Ignored() const
{
    std::vector<const Field*> ignored;
    if (ModelOf() == Model::Binomial && texts_.Given(kInterpretHerd))
        ignored.push_back(&FieldOf(InterpretFields(), kInterpretHerd));
    return ignored;
}

std::variant<interpret::InterpretInputs, FieldError> InterpretForm::Read() const
{
    try {
        return ReadOrThrow();
    } catch (const FieldError& error) {
        return error;
    }
}

interpret::InterpretInputs InterpretForm::ReadOrThrow() const
{
    const FieldTable table = InterpretFields();
    const auto field = [&](const char* key) -> const Field& { return FieldOf(table, key); };
    const auto count = [&](const char* key, const Bound& bound) {
        return static_cast<std::int32_t>(ReadCount(field(key), Text(key), bound));
    };
    const auto number = [&](const char* key) { return ReadNumber(field(key), Text(key), FixedBound(field(key))); };
    interpret::InterpretInputs in;
    const std::optional<Model> model = ModelOf();
    if (!model) throw FieldError{kInterpretModel, Problem::NotOneOf, Text(kInterpretModel), {}, {}};
    in.model = *model;
    const Field& herd = field(kInterpretHerd);
    const bool finite = in.model != Model::Binomial;
    if (finite && !texts_.Given(kInterpretHerd))
        throw FieldError{herd.key, Problem::Needed, Text(herd.key), FixedBound(herd), ModelWords(in.model)};
    // The binomial model has no herd: one given is checked and left out.
    if (texts_.Given(kInterpretHerd)) {
        const std::int32_t n = count(kInterpretHerd, finite ? FixedBound(herd) : Bound{0, herd.high, {}});
        in.herd = finite ? n : 0;
    }
    const Field& sample = field(kInterpretSample);
    in.sample = count(kInterpretSample, finite ? UpTo(sample, in.herd, kByHerd)
                                               : UpTo(sample, interpret::kMaxSampleBinomial, kByBinomial));
    in.reactors = count(kInterpretReactors, UpTo(field(kInterpretReactors), in.sample, kBySample));
    in.sens = number(kInterpretSens);
    in.spec = number(kInterpretSpec);
    number(kInterpretPrevalence);
    in.prevalenceText = std::string(Trimmed(Text(kInterpretPrevalence)));  // the exact model counts its decimals
    in.alpha = number(kInterpretAlpha);
    if (texts_.Given(kInterpretCutPoint))
        in.cutPoint = count(kInterpretCutPoint, UpTo(field(kInterpretCutPoint), in.sample + 1.0, kBySamplePlusOne));
    if (texts_.Given(kInterpretPriorFree)) in.priorFree = number(kInterpretPriorFree);
    // The interpretation's own checks hold now but for a prevalence whose
    // decimals it cannot read.
    if (const auto error = interpret::CheckInputs(in)) {
        const Field& wrong = field(KeyOf(error->field));
        throw FieldError{wrong.key, Problem::NotValid, Text(wrong.key), FixedBound(wrong), {}};
    }
    return in;
}

}  // namespace pravex::forms
