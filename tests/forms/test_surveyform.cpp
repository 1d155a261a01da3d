// The survey's fields: the bounds one entry sets another, and how a count
// beyond them is worded on the command line and in the window.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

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

}  // namespace
