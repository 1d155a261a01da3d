// The survey's fields: the bounds one entry sets another, and how a count
// beyond them is worded on the command line and in the window.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "forms/surveyform.h"

namespace {

using namespace pravex::forms;
using pravex::survey::HerdSource;
using pravex::survey::Mode;
using pravex::survey::SurveyPlan;

// 100 herds, the design of a herd test typed.
SurveyPlan Plan(Mode mode)
{
    SurveyPlan p;
    p.mode = mode;
    p.pop.herds = 100;
    p.maxHerds = 100;
    p.source = HerdSource::Given;
    return p;
}

SurveyPlan Animal(Mode mode, std::int32_t herd, std::int32_t sample, std::int32_t cut)
{
    SurveyPlan p = Plan(mode);
    p.source = HerdSource::Fixed;
    p.animal.herd = herd;
    p.sample = sample;
    p.cut = cut;
    return p;
}

TEST(SurveyForm, CountsBeyondTheBoundAnotherEntrySets)
{
    struct Case {
        const char* name;
        SurveyPlan plan;
        std::optional<std::int64_t> registerHerds;
        const char* key;  // nullptr: every count within its bound
        const char* commandLine;
        const char* window;
    };
    SurveyPlan evaluate = Plan(Mode::Evaluate);
    evaluate.herdsSampled = 10;
    evaluate.herdCut = 11;  // m + 1: never positive, but allowed
    SurveyPlan sampledBeyond = evaluate;
    sampledBeyond.herdsSampled = 101;
    SurveyPlan cutBeyond = evaluate;
    cutBeyond.herdCut = 12;
    SurveyPlan maxBeyond = Plan(Mode::Design);
    maxBeyond.maxHerds = 101;
    SurveyPlan registered = Plan(Mode::Register);
    registered.herdCut = 3;
    const Case cases[] = {
        {"within", evaluate, std::nullopt, nullptr, "", ""},
        {"herds sampled", sampledBeyond, std::nullopt, kSurveyHerdsSampled,
         "--herds-sampled 101: out of range (1 to 100, the herds H)",
         "Value is not within required range. Herds sampled takes a whole number from 1 to 100 (the herds H)."},
        {"herd cut-point", cutBeyond, std::nullopt, kSurveyHerdCut,
         "--herd-cut-point 12: out of range (1 to 11, the herds sampled + 1)",
         "Value is not within required range. Herd cut-point takes a whole number from 1 to 11 (the herds sampled "
         "+ 1)."},
        {"largest number of herds", maxBeyond, std::nullopt, kSurveyMaxHerds,
         "--max-herds 101: out of range (1 to 100, the herds H)",
         "Value is not within required range. Largest number of herds takes a whole number from 1 to 100 (the "
         "herds H)."},
        {"a register of 2 herds", registered, 2, nullptr, "", ""},
        {"a register of 1 herd", registered, 1, kSurveyHerdCut,
         "--herd-cut-point 3: out of range (1 to 2, the register's herds + 1)",
         "Value is not within required range. Herd cut-point takes a whole number from 1 to 2 (the register's herds "
         "+ 1)."},
        {"a register not yet read", registered, std::nullopt, nullptr, "", ""},
        {"sample", Animal(Mode::Design, 50, 51, 1), std::nullopt, kSurveySample,
         "--sample 51: out of range (1 to 50, the herd size)",
         "Value is not within required range. Sample size takes a whole number from 1 to 50 (the herd size)."},
        {"sample without a herd", Animal(Mode::Design, 0, 5000, 1), std::nullopt, nullptr, "", ""},
        {"cut-point", Animal(Mode::Design, 50, 20, 22), std::nullopt, kSurveyCut,
         "--cut-point 22: out of range (1 to 21, the sample size + 1)",
         "Value is not within required range. Cut-point takes a whole number from 1 to 21 (the sample size + 1)."},
        {"the whole herd, never positive", Animal(Mode::Design, 50, 50, 51), std::nullopt, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        const std::optional<FieldError> error = CheckSurveyBounds(c.plan, c.registerHerds);
        if (!c.key) {
            EXPECT_FALSE(error) << c.name << ": " << error->key;
            continue;
        }
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->key, c.key) << c.name;
        const Field& field = FieldOf(SurveyFields(), error->key);
        EXPECT_EQ(CommandLineText(field, *error), c.commandLine) << c.name;
        EXPECT_EQ(WindowText(field, *error), c.window) << c.name;
    }
}

// The table's own bounds: a herd prevalence above 0, costs up to 1e9.
TEST(SurveyForm, EntriesReadWithinTheTablesBounds)
{
    const FieldTable fields = SurveyFields();
    const Field& prevalence = FieldOf(fields, kSurveyHerdPrevalence);
    EXPECT_EQ(ReadNumber(prevalence, "1", FixedBound(prevalence)), 1.0);
    try {
        ReadNumber(prevalence, "0", FixedBound(prevalence));
        ADD_FAILURE() << "a herd prevalence of 0 taken";
    } catch (const FieldError& e) {
        EXPECT_EQ(CommandLineText(prevalence, e), "--herd-prevalence 0: out of range (above 0, at most 1)");
        EXPECT_EQ(WindowText(prevalence, e),
                  "Value is not within required range. Herd prevalence takes a number above 0, at most 1.");
    }
    const Field& cost = FieldOf(fields, kSurveyCostAnimal);
    EXPECT_EQ(ReadNumber(cost, "1e9", FixedBound(cost)), 1e9);
    EXPECT_THROW(ReadNumber(cost, "1000000001", FixedBound(cost)), FieldError);
    const Field& herds = FieldOf(fields, kSurveyHerds);
    EXPECT_EQ(ReadCount(herds, "1000000", FixedBound(herds)), 1'000'000);
    EXPECT_THROW(ReadCount(herds, "1000001", FixedBound(herds)), FieldError);
    EXPECT_THROW(ReadCount(herds, "0", FixedBound(herds)), FieldError);
}

// The mode follows from what the entries ask for, on the command line and
// in the window alike.
TEST(SurveyForm, TheModeFollowsFromTheEntries)
{
    const std::pair<SurveyAsked, Mode> cases[] = {
        {{}, Mode::Design},
        {{.typed = true}, Mode::Design},
        {{.registered = true, .herdsSampled = true, .costs = true}, Mode::Register},
        {{.herdsSampled = true, .costs = true}, Mode::Evaluate},
        {{.costs = true}, Mode::LeastCost},
        {{.costs = true, .typed = true}, Mode::Design},   // costs then refused: no animal test
        {{.costs = true, .sample = true}, Mode::Design},  // costs then refused: the sample is fixed
    };
    for (const auto& [asked, mode] : cases) EXPECT_EQ(SurveyMode(asked), mode);
}

// Which entries each way of reading uses and needs: the window judges the
// entries so and the command line refuses the options missing so.
TEST(SurveyForm, EntriesEachModeUsesAndNeeds)
{
    using pravex::design::Model;
    struct Case {
        const char* name;
        SurveyReading reading;
        const char* key;
        bool uses, needs, needsWithDefaults;
    };
    const SurveyReading typed{Mode::Design, true, Model::Binomial, false};
    const SurveyReading exact{Mode::Design, false, Model::Exact, false};
    const SurveyReading binomial{Mode::Design, false, Model::Binomial, false};
    const SurveyReading sampled{Mode::Design, false, Model::Binomial, true};
    const SurveyReading leastCost{Mode::LeastCost, false, Model::Binomial, false};
    const SurveyReading evaluate{Mode::Evaluate, true, Model::Binomial, false};
    const SurveyReading registered{Mode::Register, false, Model::Exact, false};
    const Case cases[] = {
        {"herds", typed, kSurveyHerds, true, true, true},
        {"a register's herds", registered, kSurveyHerds, false, false, false},
        {"a register's herds sampled", registered, kSurveyHerdsSampled, false, false, false},
        {"a register's herd prevalence", registered, kSurveyHerdPrevalence, true, true, true},
        {"the survey's target", typed, kSurveyTargetSens, true, false, true},
        {"the typed herd test", typed, kSurveyHerdSens, true, true, true},
        {"the typed herd test beside the animal test", exact, kSurveyHerdSpec, false, false, false},
        {"the animal test beside the typed herd test", typed, kSurveySens, false, false, false},
        {"the animal test's Se", exact, kSurveySens, true, false, true},
        {"the exact model's herd", exact, kSurveyHerdSize, true, true, true},
        {"the binomial model's herd", binomial, kSurveyHerdSize, true, false, false},
        {"least cost's herd", leastCost, kSurveyHerdSize, true, true, true},
        {"a register's herd sizes", registered, kSurveyHerdSize, false, false, false},
        {"the cut-point without a sample", binomial, kSurveyCut, true, false, false},
        {"the cut-point with a sample", sampled, kSurveyCut, true, true, true},
        {"the herd cut-point of an evaluation", evaluate, kSurveyHerdCut, true, true, true},
        {"the herd cut-point of a design", typed, kSurveyHerdCut, true, false, false},
        {"costs", typed, kSurveyCostHerd, true, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SurveyUses(c.key, c.reading), c.uses) << c.name;
        EXPECT_EQ(SurveyNeeds(c.key, c.reading, false), c.needs) << c.name;
        EXPECT_EQ(SurveyNeeds(c.key, c.reading, true), c.needsWithDefaults) << c.name;
    }
}

// What a plan holds, in the few words the cases below compare: the mode,
// where the herd test comes from, and each mode's inputs.
std::string Summary(const SurveyPlan& p)
{
    static const char* const kModes[] = {"evaluate", "design", "least cost", "register"};
    static const char* const kSources[] = {"typed", "fixed", "finder", "least cost"};
    std::ostringstream out;
    out << kModes[static_cast<int>(p.mode)] << ", " << kSources[static_cast<int>(p.source)] << ": H " << p.pop.herds
        << " d " << p.pop.infected << " P " << p.prevalenceText << " max " << p.maxHerds << " targets "
        << p.targets.sens << "/" << p.targets.spec;
    if (p.mode == Mode::Evaluate) out << " m " << p.herdsSampled;
    if (p.herdCut) out << " k " << *p.herdCut;
    if (p.source == HerdSource::Given) {
        out << " HSe " << p.givenSensText << " HSp " << p.givenSpecText;
    } else {
        const pravex::survey::AnimalTest& a = p.animal;
        out << "; " << pravex::design::ModelName(a.model) << " N " << a.herd << " Se " << a.sens << " Sp " << a.spec
            << " p " << a.prevalence << " '" << a.prevalenceText << "' herd targets " << a.targetSens << "/"
            << a.targetSpec;
        if (p.source == HerdSource::Fixed) out << " n " << p.sample << " c " << p.cut;
    }
    if (p.mode == Mode::LeastCost) out << " costs " << p.costs.herd << "/" << p.costs.animal;
    return out.str();
}

using Entries = std::vector<std::pair<const char*, const char*>>;

// The entries of a survey, as the command line gives them (empties take the
// defaults) or as a window does (every value shown, the herd test chosen
// from a list, the fields it does not use dropped).
struct Entered {
    Entries entries;
    bool registered = false;
    std::optional<std::int64_t> registerHerds{};
    EmptyEntries empties = EmptyEntries::TakeDefaults;
    std::optional<bool> typed{};  // the window's list
};

SurveyForm FormOf(const Entered& e)
{
    SurveyForm form(e.empties);
    for (const auto& [key, text] : e.entries) form.Set(key, text);
    form.SetRegister(e.registered, e.registerHerds);
    form.ChooseHerdTest(e.typed);
    if (e.typed) form.DropUnused();
    return form;
}

Entries With(Entries entries, const Entries& more)
{
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

const Entries kTyped = {{kSurveyHerds, "1000"}, {kSurveyHerdPrevalence, "0.02"}, {kSurveyHerdSens, "0.95"},
                        {kSurveyHerdSpec, "0.99"}};
const Entries kAnimal = {{kSurveyHerds, "100"}, {kSurveyHerdPrevalence, "0.1"}, {kSurveyHerdSize, "50"}};
// A window's every entry of the animal test, the targets and the Se, Sp, p*.
const Entries kWindow = {{kSurveyHerds, "100"},          {kSurveyHerdPrevalence, "0.1"},
                         {kSurveyTargetSens, "0.9"},     {kSurveyTargetSpec, "0.8"},
                         {kSurveyHerdSens, "0.7"},       {kSurveyHerdSpec, "0.6"},
                         {kSurveyHerdSize, "50"},        {kSurveySens, "0.5"},
                         {kSurveySpec, "0.4"},           {kSurveyPrevalence, "0.3"},
                         {kSurveyModel, "hypergeometric"}, {kSurveyTargetHerdSens, "0.2"},
                         {kSurveyTargetHerdSpec, "0.1"}};

// Each mode's plan from the entries that ask for it.
TEST(SurveyForm, EntriesReadIntoEachModesPlan)
{
    struct Case {
        const char* name;
        Entered entered;
        const char* plan;
    };
    const Case cases[] = {
        // d = 0.02 x 1000 = 20 herds; the largest number of herds H.
        {"design, the herd test typed", {kTyped},
         "design, typed: H 1000 d 20 P 0.02 max 1000 targets 0.95/0.95 HSe 0.95 HSp 0.99"},
        {"evaluate", {With(kTyped, {{kSurveyHerdsSampled, "300"}, {kSurveyHerdCut, "5"}})},
         "evaluate, typed: H 1000 d 20 P 0.02 max 1000 targets 0.95/0.95 m 300 k 5 HSe 0.95 HSp 0.99"},
        // 0.35 x 10 = 3.5 exactly as typed: half to even gives 4 (the double
        // product 3.4999999999999996 would give 3); blanks around it trimmed.
        {"infected herds from the decimal as typed",
         {{{kSurveyHerds, "10"}, {kSurveyHerdPrevalence, " 0.35 "}, {kSurveyHerdSens, "0.9"},
           {kSurveyHerdSpec, "0.9"}, {kSurveyMaxHerds, "7"}, {kSurveyTargetSpec, "0.5"}}},
         "design, typed: H 10 d 4 P 0.35 max 7 targets 0.95/0.5 HSe 0.9 HSp 0.9"},
        // Without a herd size the model is binomial; the animal test's
        // defaults stand for the options not given.
        {"design, the herd test from the finder, binomial",
         {{{kSurveyHerds, "100"}, {kSurveyHerdPrevalence, "0.1"}, {kSurveySens, "0.8"}}},
         "design, finder: H 100 d 10 P 0.1 max 100 targets 0.95/0.95; binomial N 0 Se 0.8 Sp 0.99 p 0.01 '' herd "
         "targets 0.95/0.95"},
        {"design, a fixed sample", {With(kAnimal, {{kSurveySample, "40"}, {kSurveyCut, "2"},
                                                    {kSurveyModel, " hypergeometric"}, {kSurveyPrevalence, "0.2"}})},
         "design, fixed: H 100 d 10 P 0.1 max 100 targets 0.95/0.95; hypergeometric N 50 Se 0.9 Sp 0.99 p 0.2 '0.2' "
         "herd targets 0.95/0.95 n 40 c 2"},
        {"least cost, exact with a herd size", {With(kAnimal, {{kSurveyCostHerd, "100"}, {kSurveyCostAnimal, "2"}})},
         "least cost, least cost: H 100 d 10 P 0.1 max 100 targets 0.95/0.95; exact N 50 Se 0.9 Sp 0.99 p 0.01 '' "
         "herd targets 0.95/0.95 costs 100/2"},
        {"a register, its herds each their own size",
         {{{kSurveyHerdPrevalence, "0.2"}, {kSurveyHerdCut, "2"}}, true, 1},
         "register, finder: H 0 d 0 P 0.2 max 0 targets 0.95/0.95 k 2; exact N 0 Se 0.9 Sp 0.99 p 0.01 '' herd "
         "targets 0.95/0.95"},
        {"a register not yet read bounds k by the table alone",
         {{{kSurveyHerdPrevalence, "0.2"}, {kSurveyHerdCut, "7"}}, true},
         "register, finder: H 0 d 0 P 0.2 max 0 targets 0.95/0.95 k 7; exact N 0 Se 0.9 Sp 0.99 p 0.01 '' herd "
         "targets 0.95/0.95"},
        // The window's list chooses the herd test; the other's fields are
        // not read, nor refused.
        {"the window's typed herd test", {kWindow, false, {}, EmptyEntries::AreNeeded, true},
         "design, typed: H 100 d 10 P 0.1 max 100 targets 0.9/0.8 HSe 0.7 HSp 0.6"},
        {"the window's animal test", {kWindow, false, {}, EmptyEntries::AreNeeded, false},
         "design, finder: H 100 d 10 P 0.1 max 100 targets 0.9/0.8; hypergeometric N 50 Se 0.5 Sp 0.4 p 0.3 '0.3' "
         "herd targets 0.2/0.1"},
        {"the window's register takes the animal test", {kWindow, true, 3, EmptyEntries::AreNeeded, true},
         "register, finder: H 0 d 0 P 0.1 max 0 targets 0.9/0.8; hypergeometric N 0 Se 0.5 Sp 0.4 p 0.3 '0.3' "
         "herd targets 0.2/0.1"},
    };
    for (const Case& c : cases) {
        const auto read = FormOf(c.entered).Read();
        if (const auto* error = std::get_if<FieldError>(&read)) {
            ADD_FAILURE() << c.name << ": " << CommandLineText(FieldOf(SurveyFields(), error->key), *error);
            continue;
        }
        EXPECT_EQ(Summary(std::get<SurveyPlan>(read)), c.plan) << c.name;
    }
}

// The first wrong entry: every combination the modes refuse, the needed
// entries, and a value beyond the bound another sets; each wording of a
// kind in both words once (nullptr: not compared again).
TEST(SurveyForm, WrongEntriesAndTheirWordings)
{
    struct Case {
        const char* name;
        Entered entered;
        const char* key;
        Problem problem;
        const char* commandLine;
        const char* window;
    };
    const Entries reg = {{kSurveyHerdPrevalence, "0.1"}};
    const Entries two = {{kSurveyHerds, "100"}, {kSurveyHerdPrevalence, "0.1"}};
    const Case cases[] = {
        {"herds with a register", {With(reg, {{kSurveyHerds, "5"}}), true}, kSurveyHerds, Problem::NotUsedWith,
         "--herds: not used with --register", "Herds H: not used with a register"},
        {"herds sampled with a register", {With(reg, {{kSurveyHerdsSampled, "5"}}), true}, kSurveyHerdsSampled,
         Problem::NotUsedWith, "--herds-sampled: not used with --register", nullptr},
        {"the largest number of herds with a register", {With(reg, {{kSurveyMaxHerds, "5"}}), true}, kSurveyMaxHerds,
         Problem::NotUsedWith, "--max-herds: not used with --register", nullptr},
        {"the typed herd test with a register",
         {With(reg, {{kSurveyHerdSens, "0.9"}, {kSurveyHerdSpec, "0.9"}}), true}, kSurveyHerdSens,
         Problem::NotUsedWith, "--herd-sens: not used with --register", nullptr},
        {"a herd size with a register", {With(reg, {{kSurveyHerdSize, "100"}}), true}, kSurveyHerdSize,
         Problem::NotUsedWith, "--herd-size: not used with --register (each herd's size comes from the register)",
         nullptr},
        {"the largest number of herds in an evaluation",
         {With(kTyped, {{kSurveyHerdsSampled, "10"}, {kSurveyHerdCut, "2"}, {kSurveyMaxHerds, "50"}})},
         kSurveyMaxHerds, Problem::BelongsTo, "--max-herds belongs to the design and least cost (not --herds-sampled)",
         "Largest number of herds: belongs to the design and least cost (not herds sampled)"},
        {"a cost with the herd test typed", {With(kTyped, {{kSurveyCostHerd, "3"}})}, kSurveyCostHerd,
         Problem::BelongsTo, "--cost-herd belongs to least cost (the animal test without --sample or --herd-sens)",
         nullptr},
        {"a cost with a fixed sample",
         {With(kAnimal, {{kSurveySample, "5"}, {kSurveyCut, "1"}, {kSurveyCostAnimal, "3"}})}, kSurveyCostAnimal,
         Problem::BelongsTo, nullptr, "Cost per animal: belongs to least cost (the animal test without a sample)"},
        {"a herd cut-point in the design", {With(kTyped, {{kSurveyHerdCut, "2"}})}, kSurveyHerdCut,
         Problem::BelongsTo, "--herd-cut-point belongs to --herds-sampled or --register", nullptr},
        {"herd sensitivity without the specificity", {With(two, {{kSurveyHerdSens, "0.9"}})}, kSurveyHerdSpec,
         Problem::Needed, "--herd-spec: the herd sensitivity needs a herd specificity",
         "No value entered. Herd specificity takes a number from 0 to 1."},
        {"herd specificity without the sensitivity", {With(two, {{kSurveyHerdSpec, "0.9"}})}, kSurveyHerdSens,
         Problem::Needed, "--herd-sens: the herd specificity needs a herd sensitivity", nullptr},
        {"a cut-point without a sample", {With(kAnimal, {{kSurveyCut, "2"}})}, kSurveyCut, Problem::NeedsOther,
         "--cut-point needs --sample", "Cut-point: needs the sample"},
        {"a sample without a cut-point", {With(kAnimal, {{kSurveySample, "5"}})}, kSurveyCut, Problem::Needed,
         "--cut-point: the sample needs a cut-point", "No value entered. Cut-point takes a whole number from 1 to 1000001."},
        {"the animal test beside the typed herd test", {With(kTyped, {{kSurveyPrevalence, "0.1"}})},
         kSurveyPrevalence, Problem::NotUsedWith,
         "--prevalence: not used with --herd-sens and --herd-spec (they give the herd test)",
         "Design prevalence: not used with the herd test typed"},
        {"no herd test", {two}, kSurveyHerdSens, Problem::Needed,
         "--herd-sens is needed (with --herd-spec; or the animal test: --herd-size, --sens, --spec, --prevalence, "
         "...)",
         nullptr},
        {"no herd prevalence", {{{kSurveyHerds, "100"}, {kSurveySens, "0.9"}}}, kSurveyHerdPrevalence,
         Problem::Needed, "--herd-prevalence is needed", nullptr},
        {"no herds", {{{kSurveyHerdPrevalence, "0.1"}, {kSurveySens, "0.9"}}}, kSurveyHerds, Problem::Needed,
         "--herds is needed", "No value entered. Herds H takes a whole number from 1 to 1000000."},
        {"an evaluation without its herd cut-point", {With(kTyped, {{kSurveyHerdsSampled, "10"}})}, kSurveyHerdCut,
         Problem::Needed, "--herd-cut-point: an evaluation (herds sampled) needs a herd cut-point", nullptr},
        {"the exact model without a herd", {With(two, {{kSurveyModel, "exact"}})}, kSurveyHerdSize, Problem::Needed,
         "--herd-size: the exact model needs a herd size", nullptr},
        {"least cost without a herd", {With(two, {{kSurveySens, "0.9"}, {kSurveyCostHerd, "1"}})}, kSurveyHerdSize, Problem::Needed,
         "--herd-size: least cost needs a herd size", nullptr},
        {"a model not among the words", {With(kAnimal, {{kSurveyModel, "poisson"}})}, kSurveyModel,
         Problem::NotOneOf, "--model poisson: not one of binomial, hypergeometric, exact",
         "Value is not valid for this field type. Model takes one of binomial, hypergeometric, exact."},
        {"herds not a whole number", {With(kTyped, {{kSurveyHerds, "1e6"}})}, kSurveyHerds, Problem::NotValid,
         "--herds 1e6: not a whole number (write a whole number, like 1000000)", nullptr},
        {"herds sampled beyond the herds", {With(kTyped, {{kSurveyHerdsSampled, "1001"}, {kSurveyHerdCut, "1"}})},
         kSurveyHerdsSampled, Problem::OutOfRange, "--herds-sampled 1001: out of range (1 to 1000, the herds H)",
         nullptr},
        {"a sample beyond the herd", {With(kAnimal, {{kSurveySample, "51"}, {kSurveyCut, "1"}})}, kSurveySample,
         Problem::OutOfRange, "--sample 51: out of range (1 to 50, the herd size)", nullptr},
        {"a herd cut-point beyond the register's herds + 1",
         {{{kSurveyHerdPrevalence, "0.2"}, {kSurveyHerdCut, "3"}}, true, 1}, kSurveyHerdCut, Problem::OutOfRange,
         "--herd-cut-point 3: out of range (1 to 2, the register's herds + 1)", nullptr},
        // A window's field shows every value: an empty one is needed where
        // the command line takes its default.
        {"the window's empty Se", {With(kWindow, {{kSurveySens, " "}}), false, {}, EmptyEntries::AreNeeded, false},
         kSurveySens, Problem::Needed, nullptr, "No value entered. Test sensitivity takes a number from 0 to 1."},
        {"the window's empty target", {kTyped, false, {}, EmptyEntries::AreNeeded, true}, kSurveyTargetSens,
         Problem::Needed, nullptr, "No value entered. Target survey sensitivity takes a number from 0 to 1."},
    };
    for (const Case& c : cases) {
        const auto read = FormOf(c.entered).Read();
        const auto* error = std::get_if<FieldError>(&read);
        if (!error) {
            ADD_FAILURE() << c.name << ": read " << Summary(std::get<SurveyPlan>(read));
            continue;
        }
        EXPECT_EQ(error->key, c.key) << c.name;
        EXPECT_EQ(error->problem, c.problem) << c.name;
        const Field& field = FieldOf(SurveyFields(), error->key);
        if (c.commandLine) {
            EXPECT_EQ(CommandLineText(field, *error), c.commandLine) << c.name;
        }
        if (c.window) {
            EXPECT_EQ(WindowText(field, *error), c.window) << c.name;
        }
    }
}

// Each entry alone, as the window marks its fields: nothing for one the
// survey does not read, whatever it holds.
TEST(SurveyForm, EachEntryAloneAsTheWindowMarksIt)
{
    SurveyForm form(EmptyEntries::AreNeeded);
    for (const auto& [key, text] : kWindow) form.Set(key, text);
    form.ChooseHerdTest(false);
    form.Set(kSurveyHerdSens, "2");   // the typed test's, not read
    form.Set(kSurveySample, "5000");  // beyond the herd, but within the table's own bound
    form.Set(kSurveyCut, "x");
    form.Set(kSurveySpec, "");
    EXPECT_FALSE(form.EntryError(kSurveyHerdSens));
    EXPECT_FALSE(form.EntryError(kSurveySample));
    EXPECT_FALSE(form.EntryError(kSurveySens));
    const std::optional<FieldError> cut = form.EntryError(kSurveyCut);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->problem, Problem::NotValid);
    const std::optional<FieldError> spec = form.EntryError(kSurveySpec);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->problem, Problem::Needed);
    form.Set(kSurveyModel, "poisson");
    ASSERT_TRUE(form.EntryError(kSurveyModel));
    EXPECT_EQ(form.EntryError(kSurveyModel)->problem, Problem::NotOneOf);
}

// The same entries, every value given, as the command line reads them and
// as the window does (the herd test from its list, an empty field needed):
// one verdict, the same plan or the same wrong entry and kind of fault.
TEST(SurveyForm, CommandLineAndWindowGiveOneVerdict)
{
    const Entries survey = {{kSurveyHerds, "100"}, {kSurveyHerdPrevalence, "0.1"}, {kSurveyTargetSens, "0.9"},
                            {kSurveyTargetSpec, "0.9"}};
    const Entries typed = With(survey, {{kSurveyHerdSens, "0.9"}, {kSurveyHerdSpec, "0.95"}});
    const Entries animal = With(survey, {{kSurveyHerdSize, "50"}, {kSurveySens, "0.9"}, {kSurveySpec, "0.99"},
                                         {kSurveyPrevalence, "0.2"}, {kSurveyModel, "exact"},
                                         {kSurveyTargetHerdSens, "0.9"}, {kSurveyTargetHerdSpec, "0.9"}});
    struct Case {
        const char* name;
        Entries entries;
        bool registered = false;
        const char* key = nullptr;  // nullptr: a plan
    };
    Entries registerEntries;
    for (const auto& entry : animal)
        if (std::string(entry.first) != kSurveyHerds && std::string(entry.first) != kSurveyHerdSize)
            registerEntries.push_back(entry);
    const Case cases[] = {
        {"design, typed", typed},
        {"evaluate", With(typed, {{kSurveyHerdsSampled, "10"}, {kSurveyHerdCut, "2"}})},
        {"a herd cut-point in the design", With(typed, {{kSurveyHerdCut, "2"}}), false, kSurveyHerdCut},
        {"an evaluation without its herd cut-point", With(typed, {{kSurveyHerdsSampled, "10"}}), false,
         kSurveyHerdCut},
        {"the largest number of herds in an evaluation",
         With(typed, {{kSurveyHerdsSampled, "10"}, {kSurveyHerdCut, "2"}, {kSurveyMaxHerds, "50"}}), false,
         kSurveyMaxHerds},
        {"a cost with the herd test typed", With(typed, {{kSurveyCostHerd, "1"}}), false, kSurveyCostHerd},
        {"herds sampled beyond the herds", With(typed, {{kSurveyHerdsSampled, "101"}, {kSurveyHerdCut, "2"}}), false,
         kSurveyHerdsSampled},
        {"no herds", With(typed, {{kSurveyHerds, ""}}), false, kSurveyHerds},
        {"design, the animal test", animal},
        {"least cost", With(animal, {{kSurveyCostHerd, "10"}, {kSurveyCostAnimal, "1"}})},
        {"a sample without a cut-point", With(animal, {{kSurveySample, "5"}}), false, kSurveyCut},
        {"a cut-point without a sample", With(animal, {{kSurveyCut, "2"}}), false, kSurveyCut},
        {"a sample beyond the herd", With(animal, {{kSurveySample, "51"}, {kSurveyCut, "1"}}), false, kSurveySample},
        {"a cost with a fixed sample", With(animal, {{kSurveySample, "5"}, {kSurveyCut, "1"}, {kSurveyCostHerd, "1"}}),
         false, kSurveyCostHerd},
        {"the exact model without a herd", With(animal, {{kSurveyHerdSize, ""}}), false, kSurveyHerdSize},
        {"a register", registerEntries, true},
        {"a herd cut-point beyond the register's herds + 1", With(registerEntries, {{kSurveyHerdCut, "5"}}), true,
         kSurveyHerdCut},
    };
    for (const Case& c : cases) {
        bool herdTestTyped = false;
        for (const auto& [key, text] : c.entries)
            herdTestTyped = herdTestTyped || std::string(key) == kSurveyHerdSens;
        const auto commandLine = FormOf({c.entries, c.registered, 3}).Read();
        const auto window = FormOf({c.entries, c.registered, 3, EmptyEntries::AreNeeded, herdTestTyped}).Read();
        const auto* lineError = std::get_if<FieldError>(&commandLine);
        const auto* windowError = std::get_if<FieldError>(&window);
        ASSERT_EQ(lineError != nullptr, windowError != nullptr) << c.name;
        if (!c.key) {
            if (lineError) {
                ADD_FAILURE() << c.name << ": " << CommandLineText(FieldOf(SurveyFields(), lineError->key), *lineError);
                continue;
            }
            EXPECT_EQ(Summary(std::get<SurveyPlan>(commandLine)), Summary(std::get<SurveyPlan>(window))) << c.name;
            continue;
        }
        ASSERT_TRUE(lineError) << c.name;
        EXPECT_EQ(lineError->key, c.key) << c.name;
        EXPECT_EQ(windowError->key, c.key) << c.name;
        EXPECT_EQ(lineError->problem, windowError->problem) << c.name;
    }
}

}  // namespace
