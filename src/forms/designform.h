// The design finder's form: its entries as texts, read into the finder's
// inputs or the first wrong entry, for pravex-design and the Design window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "design/design.h"
#include "forms/field.h"

namespace pravex::forms {

// The keys, each the command line's option name too.
inline constexpr char kDesignModel[] = "model";
inline constexpr char kDesignSens[] = "sens";
inline constexpr char kDesignSpec[] = "spec";
inline constexpr char kDesignHerd[] = "herd";
inline constexpr char kDesignPrevalence[] = "prevalence";
inline constexpr char kDesignTargetSens[] = "target-sens";
inline constexpr char kDesignTargetSpec[] = "target-spec";
inline constexpr char kDesignMaxSample[] = "max-sample";

// The fields in the order they are read (the first wrong one is told): the
// model, the test, the herd, the design prevalence, the targets, M.
FieldTable DesignFields();

class DesignForm {
public:
    DesignForm();  // every entry at its start text

    const std::string& Text(std::string_view key) const { return texts_.Text(key); }
    void Set(std::string_view key, std::string text) { texts_.Set(key, std::move(text)); }

    // The model chosen; without a choice, exact where a herd size is given
    // and binomial otherwise. Nothing for a word that names no model.
    std::optional<design::Model> ModelOf() const;
    // Whether the model's design reads the entry: the binomial model's has no
    // herd (one given, 0 to the largest, goes with the design to the report).
    bool Uses(std::string_view key) const;
    // The fields given that the model's design does not read.
    std::vector<const Field*> Ignored() const;
    // What an empty entry stands for, as its field shows it: M's "default
    // 2000" (the herd's size or 10000 whichever is smaller, 10000 while no
    // herd is given); empty for every other entry.
    std::string Placeholder(std::string_view key) const;

    // The inputs, which pass design::CheckInputs, or the first wrong entry.
    std::variant<design::DesignInputs, FieldError> Read() const;

private:
    design::DesignInputs ReadOrThrow() const;
    FormTexts texts_;
};

}  // namespace pravex::forms
