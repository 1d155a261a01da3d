// The scenario file: exactly one 80-byte little-endian record, no header.
//
//   0 Sens   8 Spec  16 StartSam 20 StopSam 24 StepSam 28 PopSize
//  32..64 Prev1..Prev5 (8 bytes each)   72 StartCut  76 StopCut
// Reals are IEEE binary64, integers 32-bit two's complement; the 16-bit
// members are written sign-extended. The protocol is not part of the file.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "scenario/atomicfile.h"
#include "scenario/scenario.h"

namespace pravex {

inline constexpr std::size_t kScenarioRecordSize = 80;

struct ScenarioRecord {
    double Sens = 0, Spec = 0;
    std::int32_t StartSam = 0, StopSam = 0, StepSam = 0, PopSize = 0;
    std::array<double, kPrevalenceCount> Prev{};
    std::int32_t StartCut = 0, StopCut = 0;
};

std::array<unsigned char, kScenarioRecordSize> EncodeRecord(const ScenarioRecord& record);
ScenarioRecord DecodeRecord(const unsigned char* bytes);  // 80 bytes

// Reads the members (out-of-range entries read 0).
ScenarioRecord RecordFromScenario(const Scenario& scenario);
// Writes the members with the write semantics; the protocol stays.
void ApplyRecord(const ScenarioRecord& record, Scenario& scenario);

// A file error with the run time's code and message; a detail, where there is
// one, follows the message ("File access denied: it is a directory"). The
// cause, kept apart from the message, is the system's own words for what
// failed ("Permission denied"), or what a short file held.
class InOutError : public std::runtime_error {
public:
    explicit InOutError(int code, const std::string& detail = {}, std::string cause = {});
    int code() const { return code_; }
    const std::string& cause() const { return cause_; }
private:
    int code_;
    std::string cause_;
};

inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kFileAccessDenied = 5;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kReadBeyondEnd = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kInvalidNumericInput = 106;

std::string InOutMessage(int code);

// The first 80 bytes of the file; a shorter file is code 100. Only a regular
// file is read, and opening it never waits (a FIFO is refused, not waited on);
// a file of the kernel's /proc or /sys is refused before it is read.
ScenarioRecord LoadScenarioFile(const std::string& path);
// Writes the 80 bytes as AtomicFile saves; a failed or short write is code
// 101 and leaves any previous file as it was; a refused target is code 5
// (a link loop code 3, as on loading).
void SaveScenarioFile(const std::string& path, const ScenarioRecord& record, SaveOptions options = {});

}  // namespace pravex
