// The survey's fields: what pravex-survey's options and the Survey window's
// entries are called and take, and the bounds one entry sets another,
// written once for both.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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

}  // namespace pravex::forms
