/*
 * Holds the rules of the input fields and applies them to a scenario whose values are kept as
 * text. One table gives each field its type, range and default; ParseEntry judges a text against
 * its row, and the reads, the list of refused fields and the error messages build on that verdict.
 * Writes go the other way, formatting a number into the text that later reads parse again.
 * CheckScenario then compares the values as read, so a refused field takes part as 0.
 */
#include "scenario/scenario.h"

#include <charconv>
#include <limits>

#include "numberfields/numberfields.h"
#include "probability/probability.h"

namespace pravex {

namespace {

// Field() uses a FieldId as the index into this table, so the rows must stand in the order of the
// enum. A row out of place would give a field another one's range and default.
constexpr std::array<FieldSpec, kFieldCount> kFields{{
    {FieldId::Sens, "Sens", FieldKind::Real, kPictureReal, 0.0, 1.0, 0.5},
    {FieldId::Spec, "Spec", FieldKind::Real, kPictureReal, 0.0, 1.0, 0.95},
    {FieldId::StartSam, "StartSam", FieldKind::Integer, kPictureInteger, 1, kLargestSampleSize, 10},
    {FieldId::StopSam, "StopSam", FieldKind::Integer, kPictureInteger, 1, kLargestSampleSize, 80},
    {FieldId::StepSam, "StepSam", FieldKind::Integer, kPictureInteger, 1, 100, 10},
    {FieldId::PopSize, "PopSize", FieldKind::Integer, kPictureInteger, 1, kLargestHerd, 90},
    {FieldId::Prev1, "Prev1", FieldKind::Real, kPictureReal, 0.0, 1.0, 0.01},
    {FieldId::Prev2, "Prev2", FieldKind::Real, kPictureReal, 0.0, 1.0, 0.02},
    {FieldId::Prev3, "Prev3", FieldKind::Real, kPictureReal, 0.0, 1.0, 0.03},
    {FieldId::Prev4, "Prev4", FieldKind::Real, kPictureReal, 0.0, 1.0, 0.04},
    {FieldId::Prev5, "Prev5", FieldKind::Real, kPictureReal, 0.0, 1.0, 0.05},
    {FieldId::StartCut, "StartCut", FieldKind::LongInt, kPictureLongInt, 1, 10000, 1},
    {FieldId::StopCut, "StopCut", FieldKind::LongInt, kPictureLongInt, 1, 10000, 10},
}};


// Cuts blanks only, so a tab stays and makes the text invalid. The result is a view into the
// caller's characters and must not outlive them.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// At least one digit is required, so "-" and "." fail, while ".5" and "5." pass for reals. A plus
// sign, an exponent and words such as "inf" are refused here, before from_chars() could accept
// some of them.
bool IsNumberText(std::string_view t, bool allowPoint)
{
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    bool digit = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') {
            digit = true;
        } else if (t[i] == '.' && allowPoint && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

// A decimal text beyond the doubles' range: too large for any field, or too
// small to be told from 0 (as strtod reads them).
double BeyondDoubles(std::string_view t)
{
    // A nonzero digit before the point means the number was too large: 1 followed by 400 zeros
    // gives infinity. Without a point, find() returns npos, which lies beyond every digit. A first
    // nonzero digit after the point means too small. The sign is dropped, since infinity fails the
    // range check either way.
    const std::size_t nonzero = t.find_first_of("123456789");
    return nonzero < t.find('.') ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace

const std::array<FieldSpec, kFieldCount>& Fields() { return kFields; }

const std::array<FieldId, kFieldCount>& DefaultWriteOrder()
{
    static constexpr std::array<FieldId, kFieldCount> order{
        FieldId::Sens, FieldId::Spec, FieldId::StartSam, FieldId::StepSam, FieldId::StopSam,
        FieldId::PopSize, FieldId::Prev1, FieldId::Prev2, FieldId::Prev3, FieldId::Prev4,
        FieldId::Prev5, FieldId::StartCut, FieldId::StopCut};
    return order;
}

// The index is not checked; id must be one of the enum's members.
const FieldSpec& Field(FieldId id) { return kFields[static_cast<std::size_t>(id)]; }

bool PictureAccepts(char pictureChar, char c)
{
    const bool digit = c >= '0' && c <= '9';
    switch (pictureChar) {
    case '#': return digit || c == ' ' || c == '-' || c == '.';
    case 'i': return digit || c == ' ' || c == '-';
    case '9': return digit || c == ' ';
    default: return false;
    }
}

EntryValue ParseEntry(const FieldSpec& spec, std::string_view text)
{
    // The status starts as NotValid, so the early return for malformed text needs no assignment.
    EntryValue result;
    const std::string t(Trimmed(text));
    double value = 0.0;
    if (!t.empty()) {
        if (!IsNumberText(t, spec.kind == FieldKind::Real)) return result;
        // std::from_chars reads "0.5" in every locale, where strtod follows
        // LC_NUMERIC; it gives the nearest double to the decimal text.
        if (spec.kind == FieldKind::Real) {
            // On an overflow or underflow from_chars() leaves value unchanged, which would pass
            // for a typed 0. The replacement lets the range check below decide.
            if (std::from_chars(t.data(), t.data() + t.size(), value).ec == std::errc::result_out_of_range)
                value = BeyondDoubles(t);
            // Minus zero compares equal to 0, so this assignment also drops its sign.
            if (value == 0) value = 0.0;  // "-0" is the number 0
        } else {
            long long v = 0;
            const bool tooLong = std::from_chars(t.data(), t.data() + t.size(), v).ec == std::errc::result_out_of_range;
            // The limits of the type are tested apart from those of the field, so the later cast
            // to 32 bits holds even for a FieldSpec with a wide range. In a 16-bit field 40000
            // stops here.
            const long long typeLow = spec.kind == FieldKind::Integer ? std::numeric_limits<std::int16_t>::min()
                                                                      : std::numeric_limits<std::int32_t>::min();
            const long long typeHigh = spec.kind == FieldKind::Integer ? std::numeric_limits<std::int16_t>::max()
                                                                       : std::numeric_limits<std::int32_t>::max();
            if (tooLong || v < typeLow || v > typeHigh) {
                result.status = EntryStatus::NotInRange;
                return result;
            }
            value = static_cast<double>(v);
        }
    }
    // Blank text arrives here as 0: valid for Sens, whose range starts at 0, but NotInRange for
    // StartSam, which starts at 1. The negated form would refuse a NaN too.
    if (!(value >= spec.low && value <= spec.high)) {
        result.status = EntryStatus::NotInRange;
        return result;
    }
    result.status = EntryStatus::Valid;
    // Only the member that matches the kind is filled; the other keeps its 0.
    if (spec.kind == FieldKind::Real)
        result.real = value;
    else
        result.integer = static_cast<std::int32_t>(value);
    return result;
}

const char* EntryMessage(EntryStatus status)
{
    switch (status) {
    case EntryStatus::NotValid: return kMessageNotValid;
    case EntryStatus::NotInRange: return kMessageNotInRange;
    case EntryStatus::Valid: break;
    }
    return "";
}

namespace {

// The fields' captions, in the order of FieldId; the sample sizes' captions
// ("Start", "Stop", "Step") named in full, as they stand without their page.
constexpr std::array<const char*, kFieldCount> kFieldTitles{
    "Sensitivity",  "Specificity",  "Start sample size", "Stop sample size", "Sample size step",
    "Population size", "Prevalence 1", "Prevalence 2", "Prevalence 3", "Prevalence 4",
    "Prevalence 5", "Start cut-point", "Stop cut-point"};

// Fifteen significant digits are within what a double keeps of a decimal number.
constexpr int kRangeDigits = 15;

// A range end as a person writes it: 0, 1, 10000.
std::string RangeEnd(double value)
{
    return GeneralText(value, kRangeDigits);  // whole numbers in full: 1000000, not 1e+06
}

}  // namespace

// Indexed like the field table, so the captions have to follow any change in the order of FieldId.
const char* FieldTitle(FieldId id) { return kFieldTitles[static_cast<std::size_t>(id)]; }

std::string FieldRangeText(FieldId id) { return FieldRangeText(Field(id)); }

std::string FieldRangeText(const FieldSpec& spec)
{
    const char* kind = spec.kind == FieldKind::Real ? "a number from " : "a whole number from ";
    return kind + RangeEnd(spec.low) + " to " + RangeEnd(spec.high);
}

std::string EntryErrorMessage(FieldId id, EntryStatus status)
{
    return EntryErrorMessage(FieldTitle(id), Field(id), status);
}

std::string EntryErrorMessage(const char* title, const FieldSpec& spec, EntryStatus status)
{
    return std::string(EntryMessage(status)) + ". " + title + " takes " + FieldRangeText(spec) + ".";
}

// Asks ParseEntry for the status, because a read returning 0 cannot tell a refused text from a
// valid zero.
std::vector<FieldId> RefusedFields(const Scenario& scenario)
{
    std::vector<FieldId> refused;
    for (const FieldSpec& spec : Fields())
        if (ParseEntry(spec, scenario.Text(spec.id)).status != EntryStatus::Valid) refused.push_back(spec.id);
    return refused;
}

InputPage FieldPage(FieldId id)
{
    switch (id) {
    case FieldId::Sens:
    case FieldId::Spec: return InputPage::Tests;
    case FieldId::StartSam:
    case FieldId::StopSam:
    case FieldId::StepSam:
    case FieldId::PopSize: return InputPage::Sampling;
    case FieldId::StartCut:
    case FieldId::StopCut: return InputPage::CutPoints;
    // The five prevalences end up here, and so would a new FieldId without a case of its own.
    default: return InputPage::Prevalence;
    }
}

std::string FormatEntryReal(double value) { return FormatFixed(value, 0, 3); }

std::string FormatEntryInteger(const FieldSpec& spec, std::int64_t value)
{
    // Keeps the low 16 bits and reads them as signed: 70000 becomes 4464 and 40000 becomes -25536.
    if (spec.kind == FieldKind::Integer) return std::to_string(static_cast<std::int16_t>(value & 0xFFFF));
    return std::to_string(static_cast<std::int32_t>(value));
}

Scenario::Scenario() { WriteDefaults(); }

void Scenario::WriteDefaults()
{
    // The defaults pass through the same formatting as any other write, so the texts look as if
    // they had been written into the fields.
    for (FieldId id : DefaultWriteOrder()) {
        const FieldSpec& spec = Field(id);
        if (spec.kind == FieldKind::Real)
            WriteReal(id, spec.defaultValue);
        else
            WriteInt(id, static_cast<std::int64_t>(spec.defaultValue));
    }
    Distributions = static_cast<int>(SamplingProtocol::WithoutReplacement);
}

// The 0 for a refused text looks like a real 0; a caller that must know the difference uses
// ParseEntry.
double ReadEntryReal(const FieldSpec& spec, std::string_view text)
{
    const EntryValue v = ParseEntry(spec, text);
    return v.status == EntryStatus::Valid ? v.real : 0.0;
}

std::int32_t ReadEntryInt(const FieldSpec& spec, std::string_view text)
{
    const EntryValue v = ParseEntry(spec, text);
    return v.status == EntryStatus::Valid ? v.integer : 0;
}

// The text is parsed anew on each call, so a SetText() shows in the next read and there is no
// stored number to keep in step.
double Scenario::ReadReal(FieldId id) const { return ReadEntryReal(Field(id), Text(id)); }

std::int32_t Scenario::ReadInt(FieldId id) const { return ReadEntryInt(Field(id), Text(id)); }

// Digits after the third decimal are lost: 0.12345 reads back as 0.123. No range is checked on
// writing, so 1.5 in Sens is shown but reads as 0.
void Scenario::WriteReal(FieldId id, double value) { SetText(id, FormatEntryReal(value)); }

void Scenario::WriteInt(FieldId id, std::int64_t value) { SetText(id, FormatEntryInteger(Field(id), value)); }

double ApparentPrevalence(const Scenario& scenario, double x)
{
    return ApparentPrevalence(scenario.Sens(), scenario.Spec(), x);
}

// The tests are independent and none ends the function early. With the defaults, cut-points 1 to
// 10, samples 10 to 80 in steps of 10 and a population of 90, the list is empty.
std::vector<CheckFailure> CheckScenario(const Scenario& s)
{
    std::vector<CheckFailure> failures;
    if (s.StartCut() > s.StopCut())
        failures.push_back({"Start cut point is bigger than stop cut point!", InputPage::CutPoints, FieldId::StopCut});
    if (s.StopCut() > s.StopSam())
        failures.push_back({"Stop cut point is bigger than sample size!", InputPage::CutPoints, FieldId::StopCut});
    if (s.StartSam() > s.StopSam())
        failures.push_back({"Start sample size is bigger than stop sample size!", InputPage::Sampling, FieldId::StopSam});
    // Without replacement a sample cannot hold more than the population does; equal sizes pass.
    if (s.StopSam() > s.PopSize() && s.Distributions == static_cast<int>(SamplingProtocol::WithoutReplacement))
        failures.push_back({"Sample size will be larger than population size!", InputPage::Sampling, FieldId::PopSize});
    // The field's range starts at 1, so this is reached only when the step's text was refused and
    // reads as 0.
    if (s.StepSam() < 1)
        failures.push_back({"Step sample size must be at least 1!", InputPage::Sampling, FieldId::StepSam});
    return failures;
}

}  // namespace pravex
