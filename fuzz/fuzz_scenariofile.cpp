// libFuzzer target: the scenario file's reader on any bytes.
//
// Every file of at least 80 bytes loads, and a shorter one is refused as
// short; the record saved again holds the same 80 bytes; Load Info, Save Info
// and Load Info again keep every field that loaded in range (one that did
// not is saved as 0, as Save Info warns), and a second round changes nothing. For a small valid scenario the
// reference report, the fast engine (one and three threads) and the
// predicted size agree. A byte after the record picks the protocol.
#include <cstdint>
#include <cstring>

#include "report/engine/fastreport.h"
#include "fuzzsupport.h"
#include "scenario/scenariofile.h"
#include "report/section.h"

namespace {

using namespace pravex;
using namespace pravex::fuzz;

// Reports above this many lines are left to the unit tests: the reference
// is slow.
constexpr std::uint64_t kMaxFuzzedLines = 400;
constexpr Count kMaxFuzzedSample = 400;

// Whether b's fields hold a's values: all of a's fields by their texts, or
// those that a holds in range by the values they read as ("-0.000", from a
// stored -1e-9, reads as 0 and comes back as "0.000").
bool SameFields(const Scenario& a, const Scenario& b, bool inRangeOnly)
{
    for (const FieldSpec& spec : Fields()) {
        const EntryValue x = ParseEntry(spec, a.Text(spec.id)), y = ParseEntry(spec, b.Text(spec.id));
        if (!inRangeOnly && a.Text(spec.id) != b.Text(spec.id)) return false;
        if (!inRangeOnly || x.status != EntryStatus::Valid) continue;
        if (y.status != EntryStatus::Valid || std::memcmp(&x.real, &y.real, sizeof x.real) != 0 || x.integer != y.integer)
            return false;
    }
    return true;
}

// Save Info, then Load Info: the fields as they come back.
Scenario SavedAndLoaded(const Scenario& scenario, const std::string& path)
{
    SaveScenarioFile(path, RecordFromScenario(scenario));
    Scenario loaded;
    loaded.Distributions = scenario.Distributions;
    ApplyRecord(LoadScenarioFile(path), loaded);
    return loaded;
}

std::string FastText(const Scenario& scenario, unsigned threads)
{
    BoundedReportLines lines(std::size_t{1} << 30);
    FastReportOptions options;
    options.threads = threads;
    BuildReportFast(ResolvePlan(scenario), lines, options);
    return lines.Text();
}

Tally loads("files loaded and saved again"), reports("small valid scenarios: reference, fast engine and size compared");

void CheckReports(const Scenario& scenario)
{
    if (!CheckScenario(scenario).empty()) return;
    const ReportSize predicted = PredictReportSize(ResolvePlan(scenario));
    if (predicted.lines > kMaxFuzzedLines || scenario.StopSam() > kMaxFuzzedSample) return;
    const std::string reference = ReferenceText(scenario);
    Require(FastText(scenario, 1) == reference, "the fast engine differs from the reference");
    Require(FastText(scenario, 3) == reference, "the fast engine on three threads differs from the reference");
    Require(predicted.bytes == reference.size(), "the predicted size is not the report's");
    std::uint64_t lines = 0;
    for (std::size_t at = 0; (at = reference.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    Require(predicted.lines == lines, "the predicted line count is not the report's");
    reports.Add();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string in = Folder().File("in.PVX"), saved = Folder().File("saved.PVX");
    WriteBytes(in, data, size);
    ScenarioRecord record;
    try {
        record = LoadScenarioFile(in);
    } catch (const InOutError& e) {
        Require(size < kScenarioRecordSize && e.code() == kReadBeyondEnd, "a file of 80 bytes or more is refused");
        return 0;
    }
    Require(size >= kScenarioRecordSize, "a short file loads");
    loads.Add();
    Require(std::memcmp(EncodeRecord(record).data(), data, kScenarioRecordSize) == 0, "the record's bytes change");
    SaveScenarioFile(saved, record);
    Require(ReadBytes(saved) == std::string(reinterpret_cast<const char*>(data), kScenarioRecordSize),
            "the saved file is not the record's 80 bytes");

    // Load Info, Save Info, Load Info.
    Scenario loaded;
    if (size > kScenarioRecordSize) loaded.Distributions = data[kScenarioRecordSize] % 2;
    ApplyRecord(record, loaded);
    const Scenario again = SavedAndLoaded(loaded, saved);
    Require(SameFields(loaded, again, true), "a field loaded in range changes when saved and loaded");
    Require(SameFields(again, SavedAndLoaded(again, saved), false), "a second save and load changes a field");

    CheckReports(loaded);
    return 0;
}
