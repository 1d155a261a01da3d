// libFuzzer target: the rounds CSV's reader on any bytes. It returns rounds
// or refuses with its own error naming a line of the text; every round it
// returns holds two probabilities, and the rounds written back as a plain
// CSV read back bit for bit; the rounds' table from them keeps every
// probability within 0 to 1; within tight bounds the same rounds are read,
// or none.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#include "fuzzsupport.h"
#include "interpret/roundsfile.h"

namespace {

using namespace pravex::fuzz;
using namespace pravex::interpret;

std::string Shortest(double x)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

bool Probability(double x) { return x >= 0 && x <= 1; }

// In 0 to 1, or none where the rounds have no prior (after an impossible round).
bool ProbabilityOrNone(const std::optional<double>& x) { return !x || Probability(*x); }

constexpr std::size_t kTightRecords = 3, kTightLineBytes = 40;

Tally readBack("texts read as rounds and written back");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Round> rounds;
    try {
        rounds = ParseRounds(text);
    } catch (const RoundsFileError& e) {
        Require(std::strncmp(e.what(), "line ", 5) == 0, "a refusal does not name its line");
        return 0;
    }
    std::string again = std::string(kSensColumn) + "," + kSpecColumn + "\n";
    for (const Round& r : rounds) {
        Require(Probability(r.herdSensitivity) && Probability(r.herdSpecificity), "a round outside 0 to 1");
        again += Shortest(r.herdSensitivity) + "," + Shortest(r.herdSpecificity) + "\n";
    }
    const std::vector<Round> back = ParseRounds(again);
    Require(back.size() == rounds.size(), "the rounds written back are not as many");
    for (std::size_t i = 0; i < rounds.size(); ++i)
        Require(std::memcmp(&back[i].herdSensitivity, &rounds[i].herdSensitivity, sizeof(double)) == 0 &&
                    std::memcmp(&back[i].herdSpecificity, &rounds[i].herdSpecificity, sizeof(double)) == 0, "a round written back reads otherwise");
    for (const RoundRow& row : Rounds(0.5, 0.01, rounds))
        Require(ProbabilityOrNone(row.priorFree) && ProbabilityOrNone(row.probabilityFree), "a round's figure outside 0 to 1");
    // Within tight bounds the same rounds, or a refusal.
    try {
        const std::vector<Round> bounded = ParseRounds(text, pravex::csv::Limits{kTightRecords, kTightLineBytes});
        Require(bounded.size() == rounds.size() && bounded.size() <= kTightRecords, "tight bounds change the rounds");
    } catch (const RoundsFileError&) {
    }
    readBack.Add();
    return 0;
}
