// The survey's fields: what pravex-survey's options and the Survey window's
// entries are called and take, and the bounds one entry sets another,
// written once for both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "forms/field.h"
#include "survey/surveyanswer.h"

namespace pravex::forms {

// The keys, each the command line's option name too.
inline constexpr char kSurveyHerds[] = "herds";
inline constexpr char kSurveyHerdPrevalence[] = "herd-prevalence";
inline constexpr char kSurveyTargetSens[] = "target-survey-sens";
inline constexpr char kSurveyTargetSpec[] = "target-survey-spec";
inline constexpr char kSurveyHerdsSampled[] = "herds-sampled";
inline constexpr char kSurveyHerdCut[] = "herd-cut-point";
inline constexpr char kSurveyMaxHerds[] = "max-herds";
inline constexpr char kSurveyHerdSens[] = "herd-sens";
inline constexpr char kSurveyHerdSpec[] = "herd-spec";
inline constexpr char kSurveyHerdSize[] = "herd-size";
inline constexpr char kSurveySample[] = "sample";
inline constexpr char kSurveyCut[] = "cut-point";
inline constexpr char kSurveySens[] = "sens";
inline constexpr char kSurveySpec[] = "spec";
inline constexpr char kSurveyPrevalence[] = "prevalence";
inline constexpr char kSurveyModel[] = "model";
inline constexpr char kSurveyTargetHerdSens[] = "target-herd-sens";
inline constexpr char kSurveyTargetHerdSpec[] = "target-herd-spec";
inline constexpr char kSurveyCostHerd[] = "cost-herd";
inline constexpr char kSurveyCostAnimal[] = "cost-animal";

// The least-cost table asked for in another mode: pravex-survey's --table
// and the R function's `table` (which names the options as its arguments).
inline constexpr char kTableBelongsText[] = "--table belongs to least cost (--cost-herd, --cost-animal)";

// The fields in the order of pravex-survey's options: the population and
// the survey, the herd test typed, the animal test, the costs.
FieldTable SurveyFields();

// What the entries ask for: a register gives the register; herds sampled,
// evaluate; a cost with the animal test (`typed` false: the herd test not
// typed) and no sample, least cost; otherwise the design.
struct SurveyAsked {
    bool registered = false;
    bool herdsSampled = false;
    bool costs = false;
    bool typed = false;
    bool sample = false;
};
survey::Mode SurveyMode(const SurveyAsked& asked);

// How the entries are read: the mode, whether the herd test is typed (HSe
// and HSp; otherwise from the animal test), the model, and whether a sample
// is given.
struct SurveyReading {
    survey::Mode mode = survey::Mode::Design;
    bool typed = false;
    design::Model model = design::Model::Binomial;
    bool sample = false;
};
// Whether the survey reads the entry: the herds, the herds sampled and the
// largest number of herds but in a register (whose herds are its own); the
// herd test typed or the animal test's entries, whichever gives the herd
// test (a register's herds each their own size); the rest always (the herd
// cut-point and the costs, whose use outside their modes is refused).
bool SurveyUses(std::string_view key, const SurveyReading& reading);
// Whether an entry the survey reads must be given, having no value of its
// own to stand for it: the herds, the herd prevalence, the herd cut-point of
// an evaluation, the typed herd test, the herd size where the model or least
// cost needs one, the cut-point with a sample; with `defaultsToo` also those
// the command line defaults (the survey's targets, the animal test's Se, Sp,
// p* and targets), whose window entries hold them.
bool SurveyNeeds(std::string_view key, const SurveyReading& reading, bool defaultsToo);

// The bound an entry keeps in the plan as read so far: the herds sampled
// and the largest number of herds at most the herds H; the herd cut-point
// at most the herds sampled + 1 (evaluate) or the register's herds + 1
// (`registerHerds`, when known); the sample at most the herd size (when
// given); the cut-point at most the sample size + 1; the table's own otherwise.
Bound SurveyBound(std::string_view key, const survey::SurveyPlan& plan,
                  std::optional<std::int64_t> registerHerds = std::nullopt);

// The first count of the plan beyond the bound another entry sets, for a
// plan whose entries were each read within the table's own bounds.
std::optional<FieldError> CheckSurveyBounds(const survey::SurveyPlan& plan,
                                            std::optional<std::int64_t> registerHerds = std::nullopt);

// What an empty entry stands for: on the command line an option not given
// takes its default (Se 0.9, the targets 0.95); a window's field shows every
// value, so that an empty one is needed.
enum class EmptyEntries { TakeDefaults, AreNeeded };

// The survey's form: its entries as texts, read into the plan of its mode or
// the first wrong entry, for pravex-survey and the Survey window. The
// register is a file its caller reads; the form is told whether there is one
// and, once read, its herds.
class SurveyForm {
public:
    explicit SurveyForm(EmptyEntries empties = EmptyEntries::TakeDefaults);

    const std::string& Text(std::string_view key) const { return texts_.Text(key); }
    void Set(std::string_view key, std::string text) { texts_.Set(key, std::move(text)); }
    bool Given(std::string_view key) const { return texts_.Given(key); }

    // A register read by the caller bounds the herd cut-point by its herds.
    void SetRegister(bool registered, std::optional<std::int64_t> herds = std::nullopt);
    // The window's choice of herd test (typed, or from the animal test);
    // without one, as on the command line, typed where HSe or HSp is given.
    void ChooseHerdTest(std::optional<bool> typed) { typed_ = typed; }

    survey::Mode Mode() const;
    // The mode, whether the herd test is typed, the model (binomial for a
    // word that names none) and whether a sample is given.
    SurveyReading Reading() const;
    bool Uses(std::string_view key) const { return SurveyUses(key, Reading()); }
    bool Needs(std::string_view key) const;
    // The entries the survey does not read emptied: a window's disabled
    // fields keep texts that are neither read nor refused.
    void DropUnused();
    // The entry alone: a value within the table's own bound, or given where
    // needed; nothing for an entry the survey does not read.
    std::optional<FieldError> EntryError(std::string_view key) const;

    // The plan (each mode's inputs, the texts the words repeat as typed), or
    // the first wrong entry: the combinations the modes refuse first, then
    // each value within its bound, in the order the survey reads them.
    std::variant<survey::SurveyPlan, FieldError> Read() const;

private:
    bool Typed() const;
    bool AnimalGiven() const;
    std::optional<design::Model> ModelOf() const;
    void CheckCombinations() const;
    void CheckNeeded() const;
    survey::SurveyPlan ReadOrThrow() const;
    void ReadPopulation(survey::SurveyPlan& plan) const;
    void ReadAnimalTest(survey::SurveyPlan& plan) const;
    double Number(const char* key, const Bound* bound = nullptr) const;
    std::int32_t Whole(const char* key, const Bound& bound) const;
    void ReadIfGiven(const char* key, double& to) const;

    FormTexts texts_;
    EmptyEntries empties_;
    bool registered_ = false;
    std::optional<std::int64_t> registerHerds_;
    std::optional<bool> typed_;
};

}  // namespace pravex::forms
