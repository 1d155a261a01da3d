// What the Tools windows (Design, Interpret, Survey) share, without their
// widgets: the input model they start from and give to ("Use in report"),
// and the herd design the Design window has on show, which the Survey window
// may take. The input window holds it; no Tools window reads another's
// widgets.
#pragma once

#include <optional>
#include <utility>

#include "design/design.h"
#include "session/inputmodel.h"

namespace pravex {

// A herd design found: the inputs it answers and its (n, c).
struct ShownDesign {
    design::DesignInputs inputs;
    design::DesignRow design;
};

class ToolSession {
public:
    explicit ToolSession(InputModel& input) : input_(input) {}

    InputModel& Input() { return input_; }
    const InputModel& Input() const { return input_; }

    // The Design window's design on show; none while it shows none (or is
    // closed).
    const std::optional<ShownDesign>& Design() const { return design_; }
    void ShowDesign(std::optional<ShownDesign> design) { design_ = std::move(design); }

private:
    InputModel& input_;
    std::optional<ShownDesign> design_;
};

}  // namespace pravex
