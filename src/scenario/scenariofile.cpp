#include "scenario/scenariofile.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

#include "filekind/filekind.h"
#include "scenario/atomicfile.h"

static_assert(std::endian::native == std::endian::little, "the scenario record is little-endian");

namespace pravex {

namespace {

constexpr std::size_t kPrevOffset = 32;  // the first prevalence; the cut-points follow the last
static_assert(kPrevOffset + 8 * kPrevalenceCount == 72);

template <typename T>
void Put(unsigned char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

template <typename T>
T Get(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The run time's code for a failed open or create.
int CodeForErrno(int error, bool creating)
{
    switch (error) {
    case ENOENT: return creating ? kInvalidFilename : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR:
    case EINVAL:
    case ELOOP: return kInvalidFilename;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return kFileAccessDenied;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    default: return error;
    }
}

}  // namespace

std::array<unsigned char, kScenarioRecordSize> EncodeRecord(const ScenarioRecord& r)
{
    std::array<unsigned char, kScenarioRecordSize> b{};
    Put(&b[0], r.Sens);
    Put(&b[8], r.Spec);
    Put(&b[16], r.StartSam);
    Put(&b[20], r.StopSam);
    Put(&b[24], r.StepSam);
    Put(&b[28], r.PopSize);
    for (std::size_t i = 0; i < r.Prev.size(); ++i) Put(&b[kPrevOffset + 8 * i], r.Prev[i]);
    Put(&b[72], r.StartCut);
    Put(&b[76], r.StopCut);
    return b;
}

ScenarioRecord DecodeRecord(const unsigned char* b)
{
    ScenarioRecord r;
    r.Sens = Get<double>(b + 0);
    r.Spec = Get<double>(b + 8);
    r.StartSam = Get<std::int32_t>(b + 16);
    r.StopSam = Get<std::int32_t>(b + 20);
    r.StepSam = Get<std::int32_t>(b + 24);
    r.PopSize = Get<std::int32_t>(b + 28);
    for (std::size_t i = 0; i < r.Prev.size(); ++i) r.Prev[i] = Get<double>(b + kPrevOffset + 8 * i);
    r.StartCut = Get<std::int32_t>(b + 72);
    r.StopCut = Get<std::int32_t>(b + 76);
    return r;
}

ScenarioRecord RecordFromScenario(const Scenario& s)
{
    ScenarioRecord r;
    r.Sens = s.Sens();
    r.Spec = s.Spec();
    r.StartSam = s.StartSam();
    r.StopSam = s.StopSam();
    r.StepSam = s.StepSam();
    r.PopSize = s.PopSize();
    for (int k = 1; k <= kPrevalenceCount; ++k) r.Prev[static_cast<std::size_t>(k - 1)] = s.Prev(k);
    r.StartCut = s.StartCut();
    r.StopCut = s.StopCut();
    return r;
}

void ApplyRecord(const ScenarioRecord& r, Scenario& s)
{
    s.WriteReal(FieldId::Sens, r.Sens);
    s.WriteReal(FieldId::Spec, r.Spec);
    s.WriteInt(FieldId::StartSam, r.StartSam);
    s.WriteInt(FieldId::StopSam, r.StopSam);
    s.WriteInt(FieldId::StepSam, r.StepSam);
    s.WriteInt(FieldId::PopSize, r.PopSize);
    for (int k = 1; k <= kPrevalenceCount; ++k) s.WriteReal(PrevalenceField(k), r.Prev[static_cast<std::size_t>(k - 1)]);
    s.WriteInt(FieldId::StartCut, r.StartCut);
    s.WriteInt(FieldId::StopCut, r.StopCut);
}

InOutError::InOutError(int code, const std::string& detail, std::string cause)
    : std::runtime_error(detail.empty() ? InOutMessage(code) : InOutMessage(code) + ": " + detail), code_(code),
      cause_(std::move(cause))
{
}

std::string InOutMessage(int code)
{
    switch (code) {
    case kFileNotFound: return "File not found";
    case kInvalidFilename: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kFileAccessDenied: return kFileAccessDeniedText;
    case kInvalidDrive: return "Invalid drive";
    case kReadBeyondEnd: return "Read beyond end of file";
    case kDiskFull: return "Disk full";
    case kInvalidNumericInput: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
    }
}

namespace {

constexpr char kReadOnlyCause[] = "the file is read-only";

// The run time's error for a failed open or create, with the system's words.
InOutError SystemError(int error, bool creating)
{
    return InOutError(CodeForErrno(error, creating), {}, std::strerror(error));
}

std::string ShortFileCause(std::size_t got)
{
    return "the file holds " + std::to_string(got) + " bytes, a scenario " + std::to_string(kScenarioRecordSize);
}

// Only a regular file, opened without waiting: a FIFO, a device or a kernel
// file is refused before a byte of it is read.
int OpenRegularForReading(const std::string& path)
{
    try {
        return OpenForReading(path, PipeRule::Refuse);
    } catch (const FileOpenError& e) {
        if (e.refused()) throw InOutError(kFileAccessDenied, e.what());
        throw SystemError(e.error(), false);
    }
}

}  // namespace

ScenarioRecord LoadScenarioFile(const std::string& path)
{
    const int fd = OpenRegularForReading(path);
    unsigned char bytes[kScenarioRecordSize];
    std::size_t got = 0;
    int error = 0;
    while (got < kScenarioRecordSize) {
        const ssize_t n = ::read(fd, bytes + got, kScenarioRecordSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (error != 0) throw SystemError(error, false);
    if (got < kScenarioRecordSize) throw InOutError(kReadBeyondEnd, {}, ShortFileCause(got));
    return DecodeRecord(bytes);
}

void SaveScenarioFile(const std::string& path, const ScenarioRecord& record, SaveOptions options)
{
    using Refusal = AtomicFileError::Refusal;
    const auto bytes = EncodeRecord(record);
    try {
        WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            options);
    } catch (const AtomicFileError& e) {
        switch (e.refusal()) {
        case Refusal::ReadOnly: throw InOutError(kFileAccessDenied, {}, kReadOnlyCause);
        case Refusal::LinkLoop: throw InOutError(kInvalidFilename, {}, std::strerror(ELOOP));
        case Refusal::Kind:
        case Refusal::NoReader: throw InOutError(kFileAccessDenied, e.Reason());
        case Refusal::None: break;
        }
        if (e.stage() == AtomicFileError::Stage::Write) throw InOutError(kDiskFull, {}, std::strerror(e.error()));
        throw SystemError(e.error(), true);
    }
}

}  // namespace pravex
