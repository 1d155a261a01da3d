// The rows of pravex_design(), pravex_interpret(), pravex_rounds() and
// pravex_survey(): each row's arguments set as the texts of its tool's form,
// read by the form (every range and message is the command line's), answered
// by the core and written by the core's CSV functions, as the tools write it.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "design/design.h"
#include "failure/failuretext.h"
#include "forms/designform.h"
#include "forms/interpretform.h"
#include "forms/surveyform.h"
#include "interpret/interpret.h"
#include "interpret/roundsfile.h"
#include "survey/registerfile.h"
#include "survey/surveyanswer.h"
#include "tools/toolrun.h"
#include "toolcall.h"
#include "cpus/cpus.h"

namespace pravex::r {

namespace {

// The arguments that are the R functions' own, not their forms' fields.
constexpr char kThreads[] = "threads";
constexpr char kTable[] = "table";
constexpr char kRounds[] = "rounds";
constexpr char kIntroduction[] = "introduction";
constexpr char kRegister[] = "register";

// A row refused in the command line's words, the options named as the R
// functions' arguments ("--herd-prevalence" as herd_prevalence).
struct Refusal {
    std::string message;
};

// The R argument of an option: underscores for dashes.
std::string ArgumentOf(std::string_view option)
{
    std::string name(option);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// Every "--option" of a text that holds no value as typed (what an entry is
// used with, a note) as its argument.
std::string ArgumentsNamed(std::string_view text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, 2, "--") != 0) {
            out += text[at++];
            continue;
        }
        std::size_t end = at + 2;
        while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
        out += ArgumentOf(text.substr(at + 2, end - at - 2));
        at = end;
    }
    return out;
}

// The message's leading "--option" as its argument: the rest, which may
// repeat the value as typed ("--spec --sens: not a number"), as it is.
std::string LeadingArgument(const std::string& message, std::string_view option)
{
    const std::string head = "--" + std::string(option);
    if (message.rfind(head, 0) != 0) return message;
    return ArgumentOf(option) + message.substr(head.size());
}

[[noreturn]] void Refuse(const forms::FieldTable table, forms::FieldError error)
{
    const forms::Field& field = forms::FieldOf(table, error.key);
    error.with.commandLine = ArgumentsNamed(error.with.commandLine);
    throw Refusal{LeadingArgument(forms::CommandLineText(field, error), field.option)};
}

// A refusal of the tools' shared option reading, for an argument that is
// the R function's own.
[[noreturn]] void Refuse(const tool::UsageError& e, std::string_view option)
{
    throw Refusal{LeadingArgument(e.message, option)};
}

// The entry's text into the form; an empty text or one of blanks alone is
// refused as the command line refuses an option given an empty value
// ("--sens: empty value", "--sens  : empty value").
template <class Form>
void SetText(Form& form, forms::FieldTable table, const RowEntry& entry)
{
    const forms::Field& field = forms::FieldOf(table, entry.key);
    if (entry.text.empty()) throw Refusal{ArgumentOf(field.option) + ": " + forms::kEmptyValue};
    if (forms::Trimmed(entry.text).empty())
        Refuse(table, {field.key, forms::Problem::Empty, entry.text, forms::FixedBound(field)});
    form.Set(field.key, entry.text);
}

// A form field the row must give, having no start text of its own.
void Need(const forms::FieldTable table, const std::string& text, const char* key)
{
    if (!forms::Trimmed(text).empty()) return;
    const forms::Field& field = forms::FieldOf(table, key);
    Refuse(table, {field.key, forms::Problem::Needed, text, forms::FixedBound(field)});
}

// "threads" as the tools read --threads (tool::ThreadsOf: 1 to
// tool::kMaxThreads); an empty text, which the tools take for "not given",
// is refused here as any other that is not a whole number.
unsigned ThreadsOf(const std::string& text)
{
    try {
        if (text.empty()) tool::Parse<std::int64_t>(kThreads, text);
        return tool::ThreadsOf(text);
    } catch (const tool::UsageError& e) {
        Refuse(e, kThreads);
    }
}

// The form's variant as its value, or the row refused with its first wrong entry.
template <class T>
T ReadOrRefuse(std::variant<T, forms::FieldError> read, forms::FieldTable table)
{
    if (const auto* error = std::get_if<forms::FieldError>(&read)) Refuse(table, *error);
    return std::get<T>(std::move(read));
}

// The notes the command line writes beside an answer on fields not read.
std::string IgnoredNotes(const std::vector<const forms::Field*>& ignored)
{
    std::string notes;
    for (const forms::Field* f : ignored)
        notes += "note: " + ArgumentsNamed(forms::IgnoredText(*f, "the binomial model")) + "\n";
    return notes;
}

// The row's answer, its refusal caught as the row's status.
template <class Body>
RowAnswer Answered(const Body& body)
{
    RowAnswer answer;
    try {
        body(answer);
    } catch (const Refusal& r) {
        answer.status = RowStatus::Refused;
        answer.message = r.message;
    } catch (const std::exception& e) {
        answer.status = RowStatus::Failed;
        answer.message = FailureText(e);
    }
    return answer;
}

void DesignBody(const RowEntries& entries, const std::atomic<bool>& cancel, RowAnswer& a)
{
    const forms::FieldTable table = forms::DesignFields();
    forms::DesignForm form;
    design::DesignControl control;
    bool rows = false;
    for (const RowEntry& e : entries) {
        if (e.key == kTable) rows = e.flag;
        else if (e.key == kThreads) control.threads = ThreadsOf(e.text);
        else SetText(form, table, e);
    }
    const design::DesignInputs in = ReadOrRefuse(form.Read(), table);
    a.notes = IgnoredNotes(form.Ignored());
    a.used = {{"model", design::ModelName(in.model)}, {"max_sample", std::to_string(design::EffectiveMaxSample(in))}};
    control.cancel = &cancel;
    bool found = true;
    if (rows) {
        const auto answer = design::DesignTable(in, control);
        if (!answer) return void(a.status = RowStatus::Cancelled);
        a.csv = design::DesignTableCsvHeader();
        found = false;
        for (const design::DesignRow& row : *answer) {
            a.csv += design::DesignTableCsvRow(row);
            found = found || row.meets;
        }
    } else {
        const auto answer = design::FindDesign(in, control);
        if (!answer) return void(a.status = RowStatus::Cancelled);
        a.csv = design::DesignCsv(*answer);
        found = answer->found;
    }
    a.status = found ? RowStatus::Answer : RowStatus::None;
}

void InterpretBody(const RowEntries& entries, RowAnswer& a)
{
    const forms::FieldTable table = forms::InterpretFields();
    forms::InterpretForm form;
    unsigned threads = ToolThreads();
    for (const RowEntry& e : entries) {
        if (e.key == kThreads) threads = ThreadsOf(e.text);
        else SetText(form, table, e);
    }
    for (const char* key : {forms::kInterpretSample, forms::kInterpretReactors, forms::kInterpretPrevalence})
        Need(table, form.Text(key), key);
    interpret::InterpretInputs in = ReadOrRefuse(form.Read(), table);
    a.notes = IgnoredNotes(form.Ignored());
    in.threads = threads;
    a.later = [in](RowAnswer& answer, const std::atomic<bool>& stop, bool alone) {
        interpret::InterpretInputs row = in;
        if (!alone) row.threads = 1;
        row.cancel = &stop;  // the search stops between its rounds; its answer is then not used
        try {
            answer.csv = interpret::InterpretCsv(row, interpret::Interpret(row));
        } catch (const interpret::InterpretCancelled&) {
        }
        if (stop) answer.status = RowStatus::Cancelled;
    };
}

void RoundsBody(const RowEntries& entries, RowAnswer& a)
{
    const forms::FieldTable table = forms::InterpretFields();
    const forms::Field& prior = forms::FieldOf(table, forms::kInterpretPriorFree);
    std::string priorText, introductionText, file;
    for (const RowEntry& e : entries) {
        if (e.key == kRounds) file = e.text;
        else if (e.key == kIntroduction) introductionText = e.text;
        else if (e.key == prior.key) priorText = e.text;
        else throw std::logic_error("no rounds argument " + e.key);
    }
    Need(table, priorText, prior.key);
    double priorFree = 0, introduction = 0;
    try {
        priorFree = forms::ReadNumber(prior, priorText, forms::FixedBound(prior));
        if (!introductionText.empty()) introduction = tool::Proportion(kIntroduction, introductionText);
    } catch (const forms::FieldError& error) {
        Refuse(table, error);
    } catch (const tool::UsageError& e) {
        Refuse(e, kIntroduction);
    }
    std::vector<interpret::Round> rounds;
    try {
        rounds = interpret::ReadRounds(file);
    } catch (const interpret::RoundsFileError& e) {
        a.status = RowStatus::Failed;
        a.message = file + ": " + e.what();
        return;
    }
    a.csv = interpret::RoundsCsv(interpret::Rounds(priorFree, introduction, rounds));
}

void SurveyBody(const RowEntries& entries, const std::atomic<bool>& cancel, RowAnswer& a)
{
    const forms::FieldTable table = forms::SurveyFields();
    forms::SurveyForm form;
    survey::Control control;
    std::string file;
    bool costTable = false;
    for (const RowEntry& e : entries) {
        if (e.key == kTable) costTable = e.flag;
        else if (e.key == kThreads) control.threads = ThreadsOf(e.text);
        else if (e.key == kRegister) file = e.text;
        else SetText(form, table, e);
    }
    form.SetRegister(!file.empty());
    survey::SurveyPlan plan = ReadOrRefuse(form.Read(), table);
    if (costTable && plan.mode != survey::Mode::LeastCost) throw Refusal{ArgumentsNamed(forms::kTableBelongsText)};
    plan.table = costTable;
    std::optional<survey::HerdRegister> reg;
    if (!file.empty()) {
        try {
            reg = survey::ReadRegister(file);
        } catch (const survey::RegisterError& e) {
            a.status = RowStatus::Failed;
            a.message = file + ": " + e.what();
            return;
        }
        // The register's herds bound the herd cut-point.
        form.SetRegister(true, static_cast<std::int64_t>(reg->sizes.size()));
        ReadOrRefuse(form.Read(), table);
    }
    if (plan.source != survey::HerdSource::Given) a.used = {{"model", design::ModelName(plan.animal.model)}};
    control.cancel = &cancel;
    const auto out = survey::AnswerSurvey(plan, reg ? &*reg : nullptr, control);
    if (!out) return void(a.status = RowStatus::Cancelled);
    a.csv = out->csv;
    a.herds = out->herds;
    a.status = out->found ? RowStatus::Answer : RowStatus::None;
}

}  // namespace

RowAnswer DesignRun(const RowEntries& entries, const std::atomic<bool>& cancel)
{
    return Answered([&](RowAnswer& a) { DesignBody(entries, cancel, a); });
}

RowAnswer InterpretRun(const RowEntries& entries, const std::atomic<bool>&)
{
    return Answered([&](RowAnswer& a) { InterpretBody(entries, a); });
}

RowAnswer RoundsRun(const RowEntries& entries, const std::atomic<bool>&)
{
    return Answered([&](RowAnswer& a) { RoundsBody(entries, a); });
}

RowAnswer SurveyRun(const RowEntries& entries, const std::atomic<bool>& cancel)
{
    return Answered([&](RowAnswer& a) { SurveyBody(entries, cancel, a); });
}

}  // namespace pravex::r
