// The interpretation's form: a result's entries as texts, read into the
// interpretation's inputs or the first wrong entry, for pravex-interpret and
// the Interpret window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "forms/field.h"
#include "interpret/interpret.h"

namespace pravex::forms {

// The keys, each the command line's option name too.
inline constexpr char kInterpretModel[] = "model";
inline constexpr char kInterpretHerd[] = "herd";
inline constexpr char kInterpretSample[] = "sample";
inline constexpr char kInterpretReactors[] = "reactors";
inline constexpr char kInterpretSens[] = "sens";
inline constexpr char kInterpretSpec[] = "spec";
inline constexpr char kInterpretPrevalence[] = "prevalence";
inline constexpr char kInterpretAlpha[] = "alpha";
inline constexpr char kInterpretCutPoint[] = "cut-point";
inline constexpr char kInterpretPriorFree[] = "prior-free";

// The fields in the order they are read (the first wrong one is told): the
// model, the herd, the sample and its reactors, the test, p*, alpha, the
// cut-point, the prior.
FieldTable InterpretFields();

class InterpretForm {
public:
    InterpretForm();  // every entry at its start text

    const std::string& Text(std::string_view key) const { return texts_.Text(key); }
    void Set(std::string_view key, std::string text) { texts_.Set(key, std::move(text)); }

    // The model chosen; without a choice, exact where a herd size is given
    // and binomial otherwise. Nothing for a word that names no model.
    std::optional<design::Model> ModelOf() const;
    // The fields given that the model does not read (the binomial model's
    // herd, which is still checked: 0 to the largest).
    std::vector<const Field*> Ignored() const;

    // The inputs, which pass interpret::CheckInputs, or the first wrong
    // entry. An empty cut-point is x + 1, an empty prior none; every other
    // entry is needed.
    std::variant<interpret::InterpretInputs, FieldError> Read() const;

private:
    interpret::InterpretInputs ReadOrThrow() const;
    FormTexts texts_;
};

}  // namespace pravex::forms
