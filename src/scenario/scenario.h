// The scenario: the thirteen numeric inputs of one computation and the
// sampling protocol, with the semantics of the entry fields that hold them.
//
// Each member is held as the text its entry field shows. A read yields the
// number that text shows when it is a valid number of the field's type within
// the field's range, and 0 otherwise; a write formats the value as the field
// shows it (reals with three decimals, 16-bit members cut to their low 16 bits).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pravex {

enum class SamplingProtocol : int { WithReplacement = 0, WithoutReplacement = 1 };

// The members in the order of the scenario file.
enum class FieldId : int {
    Sens, Spec, StartSam, StopSam, StepSam, PopSize,
    Prev1, Prev2, Prev3, Prev4, Prev5, StartCut, StopCut
};
constexpr int kFieldCount = 13;

// The largest herd and sample size the entry fields take: the report's
// engines rely on them (the fast engine's plain x87 chains, the rows' width).
inline constexpr int kLargestHerd = 10000;
inline constexpr int kLargestSampleSize = 10000;

// The within-herd prevalences: one HSENS column each.
inline constexpr int kPrevalenceCount = 5;

// The field of the k-th prevalence, k from 1 to kPrevalenceCount.
constexpr FieldId PrevalenceField(int k) { return static_cast<FieldId>(static_cast<int>(FieldId::Prev1) + k - 1); }
static_assert(PrevalenceField(kPrevalenceCount) == FieldId::Prev5);

enum class FieldKind {
    Real,     // 64-bit double
    Integer,  // 16-bit signed integer
    LongInt,  // 32-bit signed integer
};

struct FieldSpec {
    FieldId id;
    const char* name;     // the entry field's name
    FieldKind kind;
    const char* picture;  // one character per position
    double low;           // range, both ends included
    double high;
    double defaultValue;
};

const std::array<FieldSpec, kFieldCount>& Fields();
const FieldSpec& Field(FieldId id);
// The order in which a new input window writes the defaults into its fields
// (not the file's order: the step comes before the stop sample size).
const std::array<FieldId, kFieldCount>& DefaultWriteOrder();

inline constexpr const char kPictureReal[] = "##.###";
inline constexpr const char kPictureInteger[] = "iiiiiiiiii";
inline constexpr const char kPictureLongInt[] = "9999999999";

inline constexpr const char kMessageNotInRange[] = "Value is not within required range";
inline constexpr const char kMessageNotValid[] = "Value is not valid for this field type";

// Whether a picture position accepts the character: '#' a digit, blank, minus
// or decimal point; 'i' a digit, blank or minus; '9' a digit or blank.
bool PictureAccepts(char pictureChar, char c);

enum class EntryStatus { Valid, NotValid, NotInRange };

struct EntryValue {
    EntryStatus status = EntryStatus::NotValid;
    double real = 0.0;        // Real fields
    std::int32_t integer = 0; // Integer and LongInt fields
};

// How an entry field judges its text: an all-blank text is 0; otherwise a
// number of the field's type (optional minus, digits, for reals one decimal
// point), surrounded by blanks at most.
EntryValue ParseEntry(const FieldSpec& spec, std::string_view text);

// What a member's text reads as: the number it shows when it is valid and in
// range, 0 otherwise. The scenario and the entry fields both read so.
double ReadEntryReal(const FieldSpec& spec, std::string_view text);
std::int32_t ReadEntryInt(const FieldSpec& spec, std::string_view text);

// The message an entry field shows for a status other than Valid.
const char* EntryMessage(EntryStatus status);

// The field's name as its caption shows it to the user ("Start cut-point").
const char* FieldTitle(FieldId id);
// What the field takes: "a number from 0 to 1", "a whole number from 1 to 100".
std::string FieldRangeText(FieldId id);
// The entry message, then the field's name and what it takes: "Value is not
// within required range. Sensitivity takes a number from 0 to 1."
std::string EntryErrorMessage(FieldId id, EntryStatus status);
// The same for a field of another window with these entry rules and title.
std::string FieldRangeText(const FieldSpec& spec);
std::string EntryErrorMessage(const char* title, const FieldSpec& spec, EntryStatus status);

// The text a field shows after a write.
std::string FormatEntryReal(double value);                           // three decimals
std::string FormatEntryInteger(const FieldSpec& spec, std::int64_t value);  // 16-bit: low 16 bits

class Scenario {
public:
    Scenario();  // every member at its default, protocol WithoutReplacement

    const std::string& Text(FieldId id) const { return texts_[static_cast<std::size_t>(id)]; }
    void SetText(FieldId id, std::string text) { texts_[static_cast<std::size_t>(id)] = std::move(text); }

    double ReadReal(FieldId id) const;        // 0.0 unless valid and in range
    std::int32_t ReadInt(FieldId id) const;   // 0 unless valid and in range
    void WriteReal(FieldId id, double value);
    void WriteInt(FieldId id, std::int64_t value);

    // The protocol radio group's item index: 0 with replacement, any other
    // value without.
    int Distributions = static_cast<int>(SamplingProtocol::WithoutReplacement);

    double Sens() const { return ReadReal(FieldId::Sens); }
    double Spec() const { return ReadReal(FieldId::Spec); }
    std::int32_t StartSam() const { return ReadInt(FieldId::StartSam); }
    std::int32_t StopSam() const { return ReadInt(FieldId::StopSam); }
    std::int32_t StepSam() const { return ReadInt(FieldId::StepSam); }
    std::int32_t PopSize() const { return ReadInt(FieldId::PopSize); }
    double Prev(int k) const { return ReadReal(PrevalenceField(k)); }  // k from 1
    std::int32_t StartCut() const { return ReadInt(FieldId::StartCut); }
    std::int32_t StopCut() const { return ReadInt(FieldId::StopCut); }

    // Every member written with its default, in the input window's order.
    void WriteDefaults();

private:
    std::array<std::string, kFieldCount> texts_;
};

// The members whose text their entry field refuses, in the file's order:
// each of them reads as 0.
std::vector<FieldId> RefusedFields(const Scenario& scenario);

// Se*x + (1 - Sp)*(1 - x) with the scenario's sensitivity and specificity:
// both products and the differences in extended precision, the sum stored
// once as a double.
double ApparentPrevalence(const Scenario& scenario, double x);

// The input window's pages, in the notebook's order; their captions are the
// window's texts.
enum class InputPage : int { Tests, Sampling, Prevalence, CutPoints, About };
inline constexpr int kInputPageCount = 5;

// The page that holds the member's field.
InputPage FieldPage(FieldId id);

struct CheckFailure {
    std::string message;
    InputPage page;    // the notebook page to show
    FieldId focus;     // field to focus
};

// The consistency checks, always all of them, in order; each failure once.
std::vector<CheckFailure> CheckScenario(const Scenario& scenario);

}  // namespace pravex
