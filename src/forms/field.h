// The fields of a tool's form, without widgets: what each entry is called on
// the command line and in a window, what it takes, where it starts, and the
// one error type every form gives, with its two wordings.
//
// A form holds its entries as texts by key, reads them into its core's inputs
// or the first wrong entry, and is the one home of its tool's rules: the
// command line declares its options from the form's table and sets its texts,
// the window builds its fields from the table and shows the same verdict.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace pravex::forms {

enum class Kind {
    Count,       // a whole number
    Proportion,  // a number from 0 to 1
    Cost,        // a number, not below 0
    Choice,      // one of a few words
    File,        // a file's name
};

struct Field {
    const char* key;     // the form's name for the entry
    const char* option;  // the command line's: --option
    const char* title;   // the window's, in its messages ("Herd size")
    Kind kind;
    double low = 0;  // the range, both ends included but for an open low end
    double high = 0;
    bool lowOpen = false;   // above `low` (a herd prevalence above 0)
    bool highOpen = false;  // below `high` (alpha below 1)
    // The key of the field whose value bounds this one from above where the
    // form uses both (the herd bounds the sample); empty: `high` alone.
    const char* highField = "";
    const char* picture = "";     // the window's entry picture
    int decimals = -1;            // the most decimals a window's entry takes; -1 any
    std::string defaultText{};    // the start text; empty: no entry
    const char* valueName = "";   // the command line's name for the value ("N")
    std::string help{};           // the command line's words for the option
    const char* choices = "";     // Choice: the words it takes, ", " between
    // The window's tooltip: what the entry is, in the user's words, and what
    // it takes where another entry bounds it ("a whole number from 0 to the
    // sample size n"; empty: as the fixed bound gives it). See ToolTipText.
    std::string tip{};
    std::string tipTakes{};
};

// What the herd test's models are, in every form's tooltip on its model.
inline constexpr char kModelTip[] =
    "Model: binomial (sampling with replacement, or a herd so large that it makes no difference), "
    "hypergeometric (the report's model: sampling without replacement, the herd's test-positive animals "
    "counted from the apparent prevalence) or exact (sampling without replacement, the herd's infected "
    "animals counted from the design prevalence and each sampled animal tested).";

// A row of a form's tooltip column.
struct FieldTip {
    const char* key;
    const char* tip;
    std::string takes{};
};

// Sets each field's tooltip from the column; a field without a row, or a row
// without a field, is a programming error (std::logic_error).
void SetTips(std::span<Field> fields, std::span<const FieldTip> tips);

using FieldTable = std::span<const Field>;

// The field of that key; a key the table lacks is a programming error
// (std::logic_error).
const Field& FieldOf(FieldTable table, std::string_view key);

// The range an entry broke: its ends and, when another field set the high
// end, that field's name in the messages' words ("the herd size").
struct Bound {
    double low = 0;
    double high = 0;
    std::string by{};
    bool lowOpen = false;
    bool highOpen = false;
};

enum class Problem {
    Empty,      // nothing entered where the form needs a value
    NotValid,   // not a number (a whole number for a count)
    OutOfRange, // outside the bound
    Needed,     // not given, and another entry needs it (the model the herd)
    NotOneOf,   // a choice not among its words
    // The combinations a form refuses: an entry given beside one that makes
    // it unused (the herds beside a register), outside the modes that use it
    // (costs outside least cost), or without the entry it goes with (a
    // cut-point without a sample).
    NotUsedWith,
    BelongsTo,
    NeedsOther,
};

// What a combination ties the entry to, in each wording's own words: the
// command line names options ("--register"), the window plain words ("a
// register").
struct Company {
    std::string commandLine{};
    std::string window{};
};

// The first wrong entry of a form.
struct FieldError {
    std::string key{};
    Problem problem = Problem::NotValid;
    std::string text{};    // the entry as given
    Bound bound{};         // OutOfRange, Empty and NotValid: what the field takes
    std::string neededBy{};  // Needed: what needs the entry ("the exact model")
    // The combinations: what the entry is not used with, belongs to or
    // needs; Needed without `neededBy`: the alternatives, if any.
    Company with{};
};

// The command line's wording, without the program's name:
// "--herd 0: out of range (1 to 1000000)",
// "--max-sample 2001: out of range (1 to 2000, the herd size)",
// "--herd: the exact model needs a herd size", "--herds is needed",
// "--herds: not used with --register", "--herd-cut-point belongs to
// --herds-sampled or --register", "--cut-point needs --sample".
std::string CommandLineText(const Field& field, const FieldError& error);
// The window's: "Value is not within required range. Herd size takes a whole
// number from 1 to 1000000." (the input window's entry messages); the
// combinations name the field: "Cut-point: needs the sample".
std::string WindowText(const Field& field, const FieldError& error);
// What the field takes, as the window says it: "a whole number from 1 to
// 2000 (the herd size)", "a number from 0 to 1", "a number above 0, at most
// 1", "a number above 0, below 1", "one of binomial, exact".
std::string TakesText(const Field& field, const Bound& bound);

// The tooltip a window shows on the field: its tip, what it takes and its
// command-line option, a line each:
// "Reactors x: the animals of the sample that tested positive.
//  Takes a whole number from 0 to the sample size n.
//  Command line: --reactors x".
std::string ToolTipText(const Field& field);

// The command line's words beside a value: a given option's value that is
// blank, a count's that is not one.
inline constexpr char kEmptyValue[] = "empty value";
inline constexpr char kNotWholeNumber[] = "not a whole number";
// Why a text is not a whole number: kNotWholeNumber, and for a number written
// otherwise whose value is whole ("1e6", "2000.0") the way to write it:
// "not a whole number (write a whole number, like 1000000)".
std::string NotWholeNumberText(std::string_view text);
// The command line's note on a field given that is not read: "the binomial
// model does not use the herd size; --herd ignored".
std::string IgnoredText(const Field& field, const std::string& ignoredBy);

// The fixed bound of the table.
Bound FixedBound(const Field& field);

// A number as a range end or a start text: whole numbers in full (1000000),
// others as the shortest decimal that reads back (0.95).
std::string NumberText(double value);

// The entry's number within the bound, or a FieldError thrown: Empty for a
// blank text, NotValid for anything but a number (blanks around it trimmed;
// a count a whole number), OutOfRange outside the bound.
double ReadNumber(const Field& field, std::string_view text, const Bound& bound);
std::int64_t ReadCount(const Field& field, std::string_view text, const Bound& bound);

// The text without the blanks around it, as the entry fields trim them.
std::string_view Trimmed(std::string_view text);

// A form's texts by key, each starting at its field's start text.
class FormTexts {
public:
    explicit FormTexts(FieldTable table);
    FieldTable Table() const { return table_; }
    const std::string& Text(std::string_view key) const;
    void Set(std::string_view key, std::string text);
    // The text holds more than blanks.
    bool Given(std::string_view key) const { return !Trimmed(Text(key)).empty(); }

private:
    FieldTable table_;
    std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace pravex::forms
