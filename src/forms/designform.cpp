#include "forms/designform.h"
#include "forms/modelword.h"

#include <array>

namespace pravex::forms {

namespace {

using design::Model;

// Proportions take up to six decimals in a window; counts up to the herd's
// limit.
constexpr char kPictureProportion[] = "##.######";
constexpr char kPictureCount[] = "9999999999";
constexpr int kProportionDecimals = 6;  // the picture alone would take ".1234567"
constexpr char kHerdBound[] = "the herd size";
constexpr char kBinomialBound[] = "the binomial model's limit";
constexpr char kMaxSampleDefault[] = "default ";

Field Proportion(const char* key, const char* title, double start, const char* valueName, std::string help)
{
    return {.key = key, .option = key, .title = title, .kind = Kind::Proportion, .low = 0, .high = 1,
            .picture = kPictureProportion, .decimals = kProportionDecimals, .defaultText = NumberText(start),
            .valueName = valueName, .help = std::move(help)};
}

std::array<Field, 8> MakeDesignFields()
{
    const design::DesignInputs start;
    const std::string herdMax = std::to_string(design::kMaxHerd);
    const std::string sampleDefault = std::to_string(design::kDefaultMaxSample);
    std::array<Field, 8> fields{{
        {.key = kDesignModel, .option = kDesignModel, .title = "Model", .kind = Kind::Choice,
         .valueName = "binomial|hypergeometric|exact",
         .help = "exact (default with --herd), hypergeometric (the report's model) or binomial (default without --herd)",
         .choices = kModelChoices},
        Proportion(kDesignSens, "Test sensitivity", start.sens, "X",
                   "Sensitivity of the individual test, 0 to 1 (default " + NumberText(start.sens) + ")"),
        Proportion(kDesignSpec, "Test specificity", start.spec, "X",
                   "Specificity of the individual test, 0 to 1 (default " + NumberText(start.spec) + ")"),
        {.key = kDesignHerd, .option = kDesignHerd, .title = "Herd size", .kind = Kind::Count, .low = 1,
         .high = design::kMaxHerd, .picture = kPictureCount, .valueName = "N",
         .help = "Herd size N, 1 to " + herdMax + " (not used by the binomial model)"},
        Proportion(kDesignPrevalence, "Design prevalence", start.prevalence, "P",
                   "Design prevalence in an infected herd, 0 to 1 (default " + NumberText(start.prevalence) + ")"),
        Proportion(kDesignTargetSens, "Target herd sensitivity", start.targetSens, "X",
                   "Target herd sensitivity, 0 to 1 (default " + NumberText(start.targetSens) + ")"),
        Proportion(kDesignTargetSpec, "Target herd specificity", start.targetSpec, "X",
                   "Target herd specificity, 0 to 1 (default " + NumberText(start.targetSpec) + ")"),
        {.key = kDesignMaxSample, .option = kDesignMaxSample, .title = "Largest sample size M", .kind = Kind::Count,
         .low = 1, .high = design::kMaxSampleFinite, .highField = kDesignHerd, .picture = kPictureCount,
         .valueName = "M",
         .help = "Largest sample size M considered (default: the herd size N or " + sampleDefault + ", whichever is smaller; " +
                 sampleDefault + " binomial; at most " + std::to_string(design::kMaxSampleBinomial) + " binomial)"},
    }};
    const FieldTip tips[] = {
        {kDesignModel, kModelTip},
        {kDesignSens, "Test sensitivity Se: the share of infected animals that the individual test finds positive."},
        {kDesignSpec, "Test specificity Sp: the share of uninfected animals that the individual test finds negative."},
        {kDesignHerd, "Herd size N: the animals in the herd the sample is drawn from (the binomial model does not "
                      "use it)."},
        {kDesignPrevalence, "Design prevalence p*: the share of the animals taken to be infected in an infected "
                            "herd; the test is designed to find a herd infected at least that much."},
        {kDesignTargetSens, "Target herd sensitivity HSe: the least probability wanted that an infected herd (at "
                            "the design prevalence) is declared positive."},
        {kDesignTargetSpec, "Target herd specificity HSp: the least probability wanted that an uninfected herd is "
                            "declared negative."},
        {kDesignMaxSample, "Largest sample size M: the largest sample size n the search considers (empty: the "
                           "default shown). The answer says too from which sample size all larger meet both "
                           "targets (\"all larger meet from\").",
         "a whole number from 1 to the herd size N (binomial: to " + std::to_string(design::kMaxSampleBinomial) +
             ")"},
    };
    SetTips(fields, tips);
    return fields;
}

const char* KeyOf(design::InputField field)
{
    switch (field) {
    case design::InputField::Sens: return kDesignSens;
    case design::InputField::Spec: return kDesignSpec;
    case design::InputField::Herd: return kDesignHerd;
    case design::InputField::Prevalence: return kDesignPrevalence;
    case design::InputField::TargetSens: return kDesignTargetSens;
    case design::InputField::TargetSpec: return kDesignTargetSpec;
    case design::InputField::MaxSample: break;
    }
    return kDesignMaxSample;
}

std::string ModelWords(Model model) { return std::string("the ") + design::ModelName(model) + " model"; }

}  // namespace

FieldTable DesignFields()
{
    static const std::array<Field, 8> fields = MakeDesignFields();
    return fields;
}

DesignForm::DesignForm() : texts_(DesignFields()) {}

std::optional<Model> DesignForm::ModelOf() const
{
    return ModelNamed(Trimmed(Text(kDesignModel)), texts_.Given(kDesignHerd) ? Model::Exact : Model::Binomial);
}

bool DesignForm::Uses(std::string_view key) const
{
    return key != kDesignHerd || ModelOf() != Model::Binomial;
}

std::vector<const Field*> DesignForm::Ignored() const
{
    std::vector<const Field*> ignored;
    for (const Field& f : DesignFields())
        if (!Uses(f.key) && texts_.Given(f.key)) ignored.push_back(&f);
    return ignored;
}

std::string DesignForm::Placeholder(std::string_view key) const
{
    if (key != kDesignMaxSample) return {};
    design::DesignInputs probe;
    probe.model = ModelOf().value_or(Model::Binomial);
    try {
        if (Uses(kDesignHerd)) {
            const Field& herd = FieldOf(DesignFields(), kDesignHerd);
            probe.herd = static_cast<std::int32_t>(ReadCount(herd, Text(kDesignHerd), FixedBound(herd)));
        }
    } catch (const FieldError&) {
        probe.herd = 0;
    }
    if (probe.herd == 0) probe.model = Model::Binomial;
    return kMaxSampleDefault + std::to_string(design::EffectiveMaxSample(probe));
}

std::variant<design::DesignInputs, FieldError> DesignForm::Read() const
{
    try {
        return ReadOrThrow();
    } catch (const FieldError& error) {
        return error;
    }
}

design::DesignInputs DesignForm::ReadOrThrow() const
{
    const FieldTable table = DesignFields();
    auto proportion = [&](const char* key) {
        const Field& f = FieldOf(table, key);
        return ReadNumber(f, Text(key), FixedBound(f));
    };
    design::DesignInputs in;
    const std::optional<Model> model = ModelOf();
    if (!model) throw FieldError{kDesignModel, Problem::NotOneOf, Text(kDesignModel), {}, {}};
    in.model = *model;
    in.sens = proportion(kDesignSens);
    in.spec = proportion(kDesignSpec);
    const Field& herd = FieldOf(table, kDesignHerd);
    if (Uses(kDesignHerd) && !texts_.Given(kDesignHerd))
        throw FieldError{kDesignHerd, Problem::Needed, Text(kDesignHerd), FixedBound(herd), ModelWords(in.model)};
    // The binomial model's design has no herd, but one given goes with it to
    // the report (0: none).
    const Bound herdBound = Uses(kDesignHerd) ? FixedBound(herd) : Bound{0, herd.high, {}};
    if (texts_.Given(kDesignHerd))
        in.herd = static_cast<std::int32_t>(ReadCount(herd, Text(kDesignHerd), herdBound));
    in.prevalence = proportion(kDesignPrevalence);
    in.prevalenceText = std::string(Trimmed(Text(kDesignPrevalence)));  // the exact model counts its decimals
    in.targetSens = proportion(kDesignTargetSens);
    in.targetSpec = proportion(kDesignTargetSpec);
    const Field& m = FieldOf(table, kDesignMaxSample);
    Bound sample = in.model == Model::Binomial ? Bound{m.low, design::kMaxSampleBinomial, kBinomialBound}
                                               : Bound{m.low, static_cast<double>(in.herd), kHerdBound};
    if (texts_.Given(kDesignMaxSample))
        in.maxSample = static_cast<std::int32_t>(ReadCount(m, Text(kDesignMaxSample), sample));
    // The finder's own checks hold now but for a prevalence text it cannot
    // count its decimals from.
    if (const auto error = design::CheckInputs(in)) {
        const Field& wrong = FieldOf(table, KeyOf(error->field));
        const Problem problem = error->problem == design::InputProblem::NotANumber ? Problem::NotValid
                                                                                    : Problem::OutOfRange;
        throw FieldError{wrong.key, problem, Text(wrong.key), wrong.key == m.key ? sample : FixedBound(wrong), {}};
    }
    return in;
}

}  // namespace pravex::forms
