// A survey's answer in words and as CSV, the same bytes for the command line
// and the Survey window: the plan (each mode's inputs, with the texts the
// words repeat as typed), and what it answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "survey/registerfile.h"
#include "survey/survey.h"

namespace pravex::survey {

enum class Mode { Evaluate, Design, LeastCost, Register };

// Where a register's per-herd table is saved, as the words name it: the
// command line's option or the Survey window's button.
enum class HerdsTableAt { Option, Button };
inline constexpr char kHerdsOutOption[] = "--herds-out";
inline constexpr char kSaveHerdsButton[] = "Save herds as CSV";

// Where the herd test comes from.
enum class HerdSource { Given, Fixed, Finder, LeastCost };

struct SurveyPlan {
    Mode mode = Mode::Design;
    HerdSource source = HerdSource::Finder;
    Population pop;
    double prevalence = 0;       // P
    std::string prevalenceText;  // P as typed (trimmed)
    Targets targets;
    HerdTest given;
    std::string givenSensText, givenSpecText;  // HSe and HSp as typed (trimmed)
    AnimalTest animal;
    std::int32_t sample = 0, cut = 0;     // fixed (n, c); a register's cut 0 when not given
    std::int32_t herdsSampled = 0;        // m (evaluate)
    std::optional<std::int32_t> herdCut;  // k (evaluate, register)
    std::int32_t maxHerds = 0;
    Costs costs;
    bool table = false;  // least cost: the least cost for each n
    HerdsTableAt herdsTableAt = HerdsTableAt::Option;  // named in a register's words
};

inline constexpr char kAnswerHeader[] =
    "herds,infected_herds,herds_sampled,herd_cut_point,survey_sensitivity,survey_specificity,"
    "all_larger_meet_from,sample_size,cut_point,herd_sensitivity,herd_specificity,cost\n";
inline constexpr char kTableHeader[] =
    "sample_size,cut_point,herd_sensitivity,herd_specificity,herds_sampled,herd_cut_point,cost\n";
inline constexpr char kHerdsHeader[] =
    "herd_id,herd_size,sample_size,cut_point,herd_sensitivity,herd_specificity,note";

struct SurveyOutput {
    std::string text;   // the paragraph, wrapped (or the least-cost table)
    std::string csv;    // the CSV answer (or the least-cost table)
    // A register's per-herd table: Pravex's columns, then the register's
    // others, where one named like Pravex's is replaced by it (the words
    // name those).
    std::string herds;
    bool found = true;  // something meets (the exit status 0 rather than 3)
    // The figures behind the words, for charts.
    HerdTest herdTest;                       // the herd test used (evaluate, design)
    std::optional<SurveyRow> evaluated;      // evaluate
    std::optional<SurveyDesign> design;      // design
    std::optional<CostChoice> leastCost;     // least cost (none when nothing meets)
    std::vector<CostChoice> costTable;       // least cost with the table
    std::vector<HerdPlan> herdPlans;         // a register's, in its order
};

// The least cost for each n as CSV (kTableHeader and a row per n, empty
// fields where nothing meets): --table --format csv's bytes.
std::string CostTableCsv(const std::vector<CostChoice>& rows);

// std::nullopt only when cancelled. A register plan needs its register.
std::optional<SurveyOutput> AnswerSurvey(const SurveyPlan& plan, const HerdRegister* reg, const Control& control = {});

}  // namespace pravex::survey
