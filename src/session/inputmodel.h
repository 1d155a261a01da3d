// The input window's scenario without its widgets: the thirteen texts and
// the protocol as the user entered them, the fields whose entry is refused,
// the consistency checks, and load and save, each giving an outcome for the
// window to show. Whoever sets a whole scenario (a load, the Design window's
// "Use in report") sets it here; the input window shows it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scenario/scenario.h"

namespace pravex {

// The text of a failure that is no std::exception.
inline constexpr char kUnknownFailure[] = "Unknown error";

// Why a file was not read or written: the run time's message and, where
// it is known, the cause in the system's words.
struct FileFailure {
    std::string message;
    std::string cause;
};

struct LoadOutcome {
    bool loaded = false;
    FileFailure failure;                // when it was not
    std::vector<FieldId> outOfRange;    // loaded values outside their field's range
};

struct SaveOutcome {
    bool saved = false;
    FileFailure failure;  // when it was not
};

class InputModel {
public:
    const Scenario& Current() const { return scenario_; }

    // The window's own edits: nothing is shown back.
    void SetText(FieldId id, std::string text) { scenario_.SetText(id, std::move(text)); }
    void SetProtocol(int protocol) { scenario_.Distributions = protocol; }

    // A whole scenario set from elsewhere, texts and protocol; the window
    // shows it, on `page` where one is given.
    void Use(const Scenario& scenario, std::optional<InputPage> page = std::nullopt);
    // Told of every scenario set by Use or a load, with the page to show.
    std::function<void(const Scenario&, std::optional<InputPage> page)> Shown;

    // The fields whose entry is out of range or not a number, in field order.
    std::vector<FieldId> EntryErrors() const { return RefusedFields(scenario_); }
    // The consistency checks' failures, in the order they are shown.
    std::vector<CheckFailure> Checks() const { return CheckScenario(scenario_); }

    // Reads the file whole before anything changes: a failed load changes
    // nothing. The protocol stays as it is. `path` in the file system's
    // encoding; `name` the file's name as the window shows it.
    LoadOutcome Load(const std::string& path, const std::string& name);
    // Writes the texts (a refused entry as 0) and the protocol.
    SaveOutcome Save(const std::string& path, const std::string& name);

    // The name of the file last loaded or saved ("herd.PVX"); empty before.
    const std::string& ScenarioName() const { return name_; }

private:
    Scenario scenario_;
    std::string name_;
};

}  // namespace pravex
