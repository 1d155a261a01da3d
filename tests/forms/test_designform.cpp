// The design form: the entries as the command line and the window give them,
// read into the finder's inputs or the first wrong entry; each wording of a
// wrong entry once; M's placeholder.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "forms/designform.h"

namespace {

using namespace pravex::forms;
using pravex::design::DesignInputs;
using pravex::design::Model;

using Entries = std::vector<std::pair<const char*, const char*>>;

DesignForm FormOf(const Entries& entries)
{
    DesignForm form;
    for (const auto& [key, text] : entries) form.Set(key, text);
    return form;
}

// Entries the finder takes, and what it is given.
struct Taken {
    const char* name;
    Entries entries;
    DesignInputs expected;
};

DesignInputs Inputs(Model model, std::int32_t herd, const char* prevalenceText = "0.01")
{
    DesignInputs in;
    in.model = model;
    in.herd = herd;
    in.prevalenceText = prevalenceText;
    return in;
}

DesignInputs With(DesignInputs in, void (*change)(DesignInputs&))
{
    change(in);
    return in;
}

TEST(DesignForm, EntriesTakenAreTheFindersInputs)
{
    const Taken cases[] = {
        // The start texts are DesignInputs' defaults; without a herd the model is binomial.
        {"start texts", {}, Inputs(Model::Binomial, 0)},
        {"a herd makes the model exact", {{"herd", "2000"}}, Inputs(Model::Exact, 2000)},
        {"the largest herd and M", {{"herd", "1000000"}, {"max-sample", "1000000"}},
         With(Inputs(Model::Exact, 1'000'000), [](DesignInputs& in) { in.maxSample = 1'000'000; })},
        // The binomial design has no herd; one given goes with it to the report.
        {"a herd beside the binomial model", {{"model", "binomial"}, {"herd", "500"}}, Inputs(Model::Binomial, 500)},
        {"no herd beside the binomial model", {{"model", "binomial"}, {"herd", "0"}}, Inputs(Model::Binomial, 0)},
        {"hypergeometric", {{"model", "hypergeometric"}, {"herd", "120"}}, Inputs(Model::Hypergeometric, 120)},
        {"blanks around texts", {{"herd", " 2000 "}, {"sens", " 0.85"}, {"prevalence", "0.02  "}, {"model", " exact "}},
         With(Inputs(Model::Exact, 2000, "0.02"), [](DesignInputs& in) {
             in.sens = 0.85;
             in.prevalence = 0.02;
         })},
        // The exact model counts the infected from the decimals as typed.
        {"prevalence as typed", {{"herd", "10"}, {"prevalence", ".35"}},
         With(Inputs(Model::Exact, 10, ".35"), [](DesignInputs& in) { in.prevalence = 0.35; })},
        {"an empty M is the default", {{"herd", "2000"}, {"max-sample", "  "}}, Inputs(Model::Exact, 2000)},
        {"M up to the binomial limit", {{"max-sample", "100000"}},
         With(Inputs(Model::Binomial, 0), [](DesignInputs& in) { in.maxSample = 100'000; })},
        {"targets at their ends", {{"target-sens", "1"}, {"target-spec", "0"}},
         With(Inputs(Model::Binomial, 0), [](DesignInputs& in) {
             in.targetSens = 1;
             in.targetSpec = 0;
         })},
    };
    for (const Taken& c : cases) {
        const auto read = FormOf(c.entries).Read();
        ASSERT_TRUE(std::holds_alternative<DesignInputs>(read)) << c.name << ": " << std::get<FieldError>(read).key;
        const DesignInputs& in = std::get<DesignInputs>(read);
        const DesignInputs& e = c.expected;
        EXPECT_EQ(in.model, e.model) << c.name;
        EXPECT_EQ(in.herd, e.herd) << c.name;
        EXPECT_EQ(in.maxSample, e.maxSample) << c.name;
        EXPECT_EQ(in.prevalenceText, e.prevalenceText) << c.name;
        const std::pair<double, double> values[] = {{in.sens, e.sens}, {in.spec, e.spec},
                                                    {in.prevalence, e.prevalence}, {in.targetSens, e.targetSens},
                                                    {in.targetSpec, e.targetSpec}};
        for (const auto& [got, want] : values) EXPECT_EQ(got, want) << c.name;
    }
}

// "-0" is 0 itself, never a negative zero shown as "-0".
TEST(DesignForm, MinusZeroIsZero)
{
    const auto read = FormOf({{"sens", "-0"}}).Read();
    ASSERT_TRUE(std::holds_alternative<DesignInputs>(read));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<DesignInputs>(read).sens), 0u);
}

struct Refused {
    Entries entries;
    const char* key;
    Problem problem;
};

TEST(DesignForm, TheFirstWrongEntryIsTold)
{
    const Refused cases[] = {
        {{{"sens", "1.5"}}, "sens", Problem::OutOfRange},
        {{{"sens", "0.9-"}}, "sens", Problem::NotValid},
        {{{"sens", "   "}}, "sens", Problem::Empty},
        {{{"spec", "abc"}}, "spec", Problem::NotValid},
        {{{"spec", "+0.5"}}, "spec", Problem::NotValid},
        {{{"prevalence", "0.1x"}}, "prevalence", Problem::NotValid},
        {{{"prevalence", "1.5"}}, "prevalence", Problem::OutOfRange},
        {{{"prevalence", ""}}, "prevalence", Problem::Empty},
        {{{"target-sens", "-0.5"}}, "target-sens", Problem::OutOfRange},
        {{{"target-spec", "nan"}}, "target-spec", Problem::NotValid},
        {{{"target-spec", "inf"}}, "target-spec", Problem::OutOfRange},
        {{{"target-spec", "1e999"}}, "target-spec", Problem::OutOfRange},
        {{{"herd", "0"}}, "herd", Problem::OutOfRange},
        {{{"herd", "-5"}}, "herd", Problem::OutOfRange},
        {{{"herd", "1000001"}}, "herd", Problem::OutOfRange},
        {{{"herd", "12.5"}}, "herd", Problem::NotValid},
        {{{"herd", "1e6"}}, "herd", Problem::NotValid},
        {{{"herd", "99999999999999999999"}}, "herd", Problem::OutOfRange},
        {{{"model", "binomial"}, {"herd", "1000001"}}, "herd", Problem::OutOfRange},
        {{{"model", "binomial"}, {"herd", "abc"}}, "herd", Problem::NotValid},
        {{{"model", "exact"}}, "herd", Problem::Needed},
        {{{"model", "hypergeometric"}, {"herd", "  "}}, "herd", Problem::Needed},
        {{{"model", "poisson"}}, "model", Problem::NotOneOf},
        {{{"herd", "2000"}, {"max-sample", "2001"}}, "max-sample", Problem::OutOfRange},
        {{{"max-sample", "100001"}}, "max-sample", Problem::OutOfRange},
        {{{"max-sample", "0"}}, "max-sample", Problem::OutOfRange},
        {{{"max-sample", "2000.0"}}, "max-sample", Problem::NotValid},
        // In the order of the table: the model, the test, the herd, the prevalence, the targets, M.
        {{{"max-sample", "0"}, {"sens", "2"}}, "sens", Problem::OutOfRange},
        {{{"herd", "0"}, {"prevalence", "2"}}, "herd", Problem::OutOfRange},
        {{{"model", "poisson"}, {"spec", "2"}}, "model", Problem::NotOneOf},
    };
    for (const Refused& c : cases) {
        const auto read = FormOf(c.entries).Read();
        const std::string name = std::string(c.entries[0].first) + " '" + c.entries[0].second + "'";
        ASSERT_TRUE(std::holds_alternative<FieldError>(read)) << name;
        const FieldError& error = std::get<FieldError>(read);
        EXPECT_EQ(error.key, c.key) << name;
        EXPECT_EQ(error.problem, c.problem) << name;
    }
}

// Each kind of fault in its two wordings: the command line's and the window's.
TEST(DesignForm, EachFaultInBothWordings)
{
    struct Worded {
        Entries entries;
        const char* commandLine;
        const char* window;
    };
    const Worded cases[] = {
        {{{"herd", "0"}}, "--herd 0: out of range (1 to 1000000)",
         "Value is not within required range. Herd size takes a whole number from 1 to 1000000."},
        {{{"model", "binomial"}, {"herd", "1000001"}}, "--herd 1000001: out of range (0 to 1000000)",
         "Value is not within required range. Herd size takes a whole number from 0 to 1000000."},
        {{{"herd", "2000"}, {"max-sample", "2001"}}, "--max-sample 2001: out of range (1 to 2000, the herd size)",
         "Value is not within required range. Largest sample size M takes a whole number from 1 to 2000 (the herd "
         "size)."},
        {{{"sens", "1.5"}}, "--sens 1.5: out of range (0 to 1)",
         "Value is not within required range. Test sensitivity takes a number from 0 to 1."},
        {{{"spec", "abc"}}, "--spec abc: not a number",
         "Value is not valid for this field type. Test specificity takes a number from 0 to 1."},
        {{{"herd", "12.5"}}, "--herd 12.5: not a whole number",
         "Value is not valid for this field type. Herd size takes a whole number from 1 to 1000000."},
        {{{"max-sample", "2000.0"}}, "--max-sample 2000.0: not a whole number (write a whole number, like 2000)",
         "Value is not valid for this field type. Largest sample size M takes a whole number from 1 to 100000 (the "
         "binomial model's limit)."},
        {{{"target-sens", " "}}, "--target-sens  : empty value",
         "No value entered. Target herd sensitivity takes a number from 0 to 1."},
        {{{"model", "exact"}}, "--herd: the exact model needs a herd size",
         "No value entered. Herd size takes a whole number from 1 to 1000000."},
        {{{"model", "poisson"}}, "--model poisson: not one of binomial, hypergeometric, exact",
         "Value is not valid for this field type. Model takes one of binomial, hypergeometric, exact."},
    };
    for (const Worded& c : cases) {
        const auto read = FormOf(c.entries).Read();
        ASSERT_TRUE(std::holds_alternative<FieldError>(read)) << c.commandLine;
        const FieldError& error = std::get<FieldError>(read);
        const Field& field = FieldOf(DesignFields(), error.key);
        EXPECT_EQ(CommandLineText(field, error), c.commandLine);
        EXPECT_EQ(WindowText(field, error), c.window);
    }
}

// M's placeholder is the default the search takes for the entries on show.
TEST(DesignForm, LargestSampleSizePlaceholderIsItsDefault)
{
    const std::pair<Entries, const char*> cases[] = {
        {{{"herd", "500"}}, "default 500"},
        {{{"herd", "50000"}}, "default 10000"},
        {{}, "default 10000"},
        {{{"herd", "abc"}}, "default 10000"},
        {{{"herd", "500"}, {"model", "binomial"}}, "default 10000"},
        {{{"herd", "500"}, {"model", "hypergeometric"}}, "default 500"},
    };
    for (const auto& [entries, shown] : cases) EXPECT_EQ(FormOf(entries).Placeholder("max-sample"), shown);
    EXPECT_EQ(DesignForm().Placeholder("herd"), "");
}

// What the model does not read is named, so that the command line can say
// it is ignored.
TEST(DesignForm, EntriesTheModelIgnores)
{
    const DesignForm binomial = FormOf({{"model", "binomial"}, {"herd", "5"}});
    ASSERT_EQ(binomial.Ignored().size(), 1u);
    EXPECT_STREQ(binomial.Ignored()[0]->key, "herd");
    EXPECT_TRUE(FormOf({{"herd", "5"}}).Ignored().empty());
    EXPECT_TRUE(FormOf({{"model", "binomial"}}).Ignored().empty());
}

}  // namespace
