// The model entry every form has: the words it takes and the model a word
// names, the same in pravex-design, pravex-interpret, pravex-survey and
// their windows.
#pragma once

#include <optional>
#include <string_view>

#include "design/design.h"

namespace pravex::forms {

inline constexpr char kModelChoices[] = "binomial, hypergeometric, exact";

// The model the trimmed word names (design::ModelName's words); `unnamed`
// where nothing is typed, none for any other word.
inline std::optional<design::Model> ModelNamed(std::string_view word, design::Model unnamed)
{
    if (word.empty()) return unnamed;
    for (design::Model m : {design::Model::Binomial, design::Model::Hypergeometric, design::Model::Exact})
        if (word == design::ModelName(m)) return m;
    return std::nullopt;
}

}  // namespace pravex::forms
