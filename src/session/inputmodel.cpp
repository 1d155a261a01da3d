#include "session/inputmodel.h"

#include <exception>

#include "scenario/scenariofile.h"

namespace pravex {

namespace {

// The exception being handled; call it only inside a catch block.
FileFailure CurrentFailure()
{
    try {
        throw;
    } catch (const InOutError& e) {
        return {e.what(), e.cause()};
    } catch (const std::exception& e) {
        return {e.what(), {}};
    } catch (...) {
        return {kUnknownFailure, {}};
    }
}

}  // namespace

void InputModel::Use(const Scenario& scenario, std::optional<InputPage> page)
{
    scenario_ = scenario;
    if (Shown) Shown(scenario_, page);
}

LoadOutcome InputModel::Load(const std::string& path, const std::string& name)
{
    LoadOutcome outcome;
    ScenarioRecord record;
    try {
        record = LoadScenarioFile(path);
    } catch (...) {
        outcome.failure = CurrentFailure();
        return outcome;
    }
    Scenario loaded = scenario_;
    ApplyRecord(record, loaded);
    name_ = name;
    Use(loaded);
    outcome.loaded = true;
    outcome.outOfRange = EntryErrors();
    return outcome;
}

SaveOutcome InputModel::Save(const std::string& path, const std::string& name)
{
    SaveOutcome outcome;
    try {
        SaveScenarioFile(path, RecordFromScenario(scenario_));
    } catch (...) {
        outcome.failure = CurrentFailure();
        return outcome;
    }
    name_ = name;
    outcome.saved = true;
    return outcome;
}

}  // namespace pravex
