// The interpretation's form: a result's entries read into the
// interpretation's inputs or the first wrong entry, and the wordings of the
// bounds one entry sets another.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "forms/interpretform.h"

namespace {

using namespace pravex::forms;
using pravex::design::Model;
using pravex::interpret::InterpretInputs;

using Entries = std::vector<std::pair<const char*, const char*>>;

// 20 animals, no reactors, p* 0.1: the entries every case starts from.
InterpretForm FormOf(const Entries& entries)
{
    InterpretForm form;
    form.Set(kInterpretSample, "20");
    form.Set(kInterpretReactors, "0");
    form.Set(kInterpretPrevalence, "0.1");
    for (const auto& [key, text] : entries) form.Set(key, text);
    return form;
}

TEST(InterpretForm, EntriesTakenAreTheInterpretationsInputs)
{
    struct Taken {
        Entries entries;
        Model model;
        std::int32_t herd, sample, reactors, cutPoint;
        double alpha;
        std::optional<double> prior;
    };
    const Taken cases[] = {
        // The start texts: the defaults of pravex-interpret.
        {{}, Model::Binomial, 0, 20, 0, 0, 0.05, std::nullopt},
        {{{"herd", "2000"}}, Model::Exact, 2000, 20, 0, 0, 0.05, std::nullopt},
        {{{"herd", "20"}, {"model", "hypergeometric"}, {"reactors", "20"}}, Model::Hypergeometric, 20, 20, 20, 0, 0.05,
         std::nullopt},
        // The binomial model has no herd: one given is checked and left out.
        {{{"herd", "500"}, {"model", "binomial"}}, Model::Binomial, 0, 20, 0, 0, 0.05, std::nullopt},
        {{{"sample", "100000"}}, Model::Binomial, 0, 100'000, 0, 0, 0.05, std::nullopt},
        {{{"cut-point", "21"}, {"alpha", "0.2"}, {"prior-free", "0.5"}}, Model::Binomial, 0, 20, 0, 21, 0.2, 0.5},
        {{{"cut-point", "  "}, {"prior-free", ""}}, Model::Binomial, 0, 20, 0, 0, 0.05, std::nullopt},
    };
    for (const Taken& c : cases) {
        const auto read = FormOf(c.entries).Read();
        ASSERT_TRUE(std::holds_alternative<InterpretInputs>(read)) << std::get<FieldError>(read).key;
        const InterpretInputs& in = std::get<InterpretInputs>(read);
        EXPECT_EQ(in.model, c.model);
        EXPECT_EQ(in.herd, c.herd);
        EXPECT_EQ(in.sample, c.sample);
        EXPECT_EQ(in.reactors, c.reactors);
        EXPECT_EQ(in.cutPoint, c.cutPoint);
        EXPECT_EQ(in.alpha, c.alpha);
        EXPECT_EQ(in.priorFree, c.prior);
        EXPECT_EQ(in.sens, 0.9);  // interpret::kDefaultSens
        EXPECT_EQ(in.spec, 0.99);
        EXPECT_EQ(in.prevalenceText, "0.1");
    }
}

TEST(InterpretForm, TheFirstWrongEntryIsTold)
{
    const std::pair<Entries, std::pair<const char*, Problem>> cases[] = {
        {{{"model", "poisson"}}, {"model", Problem::NotOneOf}},
        {{{"model", "exact"}}, {"herd", Problem::Needed}},
        {{{"herd", "0"}}, {"herd", Problem::OutOfRange}},
        {{{"herd", "1000001"}, {"model", "binomial"}}, {"herd", Problem::OutOfRange}},
        {{{"herd", "abc"}, {"model", "binomial"}}, {"herd", Problem::NotValid}},
        {{{"sample", "0"}}, {"sample", Problem::OutOfRange}},
        {{{"sample", ""}}, {"sample", Problem::Empty}},
        {{{"herd", "10"}}, {"sample", Problem::OutOfRange}},
        {{{"sample", "100001"}}, {"sample", Problem::OutOfRange}},
        {{{"reactors", "21"}}, {"reactors", Problem::OutOfRange}},
        {{{"reactors", "-1"}}, {"reactors", Problem::OutOfRange}},
        {{{"sens", "1.5"}}, {"sens", Problem::OutOfRange}},
        {{{"sens", " "}}, {"sens", Problem::Empty}},
        {{{"spec", "x"}}, {"spec", Problem::NotValid}},
        {{{"prevalence", "0"}}, {"prevalence", Problem::OutOfRange}},
        {{{"prevalence", "1.5"}}, {"prevalence", Problem::OutOfRange}},
        {{{"prevalence", "abc"}}, {"prevalence", Problem::NotValid}},
        {{{"prevalence", ""}}, {"prevalence", Problem::Empty}},
        {{{"alpha", "0"}}, {"alpha", Problem::OutOfRange}},
        {{{"alpha", "1"}}, {"alpha", Problem::OutOfRange}},
        {{{"cut-point", "0"}}, {"cut-point", Problem::OutOfRange}},
        {{{"cut-point", "22"}}, {"cut-point", Problem::OutOfRange}},
        {{{"prior-free", "2"}}, {"prior-free", Problem::OutOfRange}},
        // In the order of the table.
        {{{"prior-free", "2"}, {"reactors", "30"}}, {"reactors", Problem::OutOfRange}},
    };
    for (const auto& [entries, expected] : cases) {
        const auto read = FormOf(entries).Read();
        const std::string name = std::string(entries[0].first) + " '" + entries[0].second + "'";
        ASSERT_TRUE(std::holds_alternative<FieldError>(read)) << name;
        EXPECT_EQ(std::get<FieldError>(read).key, expected.first) << name;
        EXPECT_EQ(std::get<FieldError>(read).problem, expected.second) << name;
    }
}

// The bounds the interpretation adds to the design's wordings: one entry's
// bound set by another, and ends that are not included.
TEST(InterpretForm, BoundsInBothWordings)
{
    const std::pair<Entries, std::pair<const char*, const char*>> cases[] = {
        {{{"reactors", "21"}},
         {"--reactors 21: out of range (0 to 20, the sample size)",
          "Value is not within required range. Reactors takes a whole number from 0 to 20 (the sample size)."}},
        {{{"herd", "10"}},
         {"--sample 20: out of range (1 to 10, the herd size)",
          "Value is not within required range. Sample size takes a whole number from 1 to 10 (the herd size)."}},
        {{{"cut-point", "22"}},
         {"--cut-point 22: out of range (1 to 21, the sample size + 1)",
          "Value is not within required range. Cut-point takes a whole number from 1 to 21 (the sample size + 1)."}},
        {{{"alpha", "1"}},
         {"--alpha 1: out of range (above 0, below 1)",
          "Value is not within required range. Alpha takes a number above 0, below 1."}},
        {{{"prevalence", ""}},
         {"--prevalence : empty value", "No value entered. Design prevalence takes a number above 0, at most 1."}},
    };
    for (const auto& [entries, wordings] : cases) {
        const auto read = FormOf(entries).Read();
        ASSERT_TRUE(std::holds_alternative<FieldError>(read)) << wordings.first;
        const FieldError& error = std::get<FieldError>(read);
        const Field& field = FieldOf(InterpretFields(), error.key);
        EXPECT_EQ(CommandLineText(field, error), wordings.first);
        EXPECT_EQ(WindowText(field, error), wordings.second);
    }
}

TEST(InterpretForm, TheBinomialModelIgnoresTheHerd)
{
    ASSERT_EQ(FormOf({{"herd", "5"}, {"model", "binomial"}}).Ignored().size(), 1u);
    EXPECT_TRUE(FormOf({{"herd", "5"}}).Ignored().empty());
}

}  // namespace
