// The tools' answers as paragraphs: broken at blanks into lines of at most
// kParagraphWidth characters, as every tool prints them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pravex::design {

inline constexpr std::size_t kParagraphWidth = 78;

// The text's words (split at blanks and line ends) in lines of at most
// kParagraphWidth characters (a longer word stands alone), each line ended.
std::string Wrapped(const std::string& text);

// A count and its noun, the noun's own form for exactly one: "1 herd",
// "0 herds", "2 herds" (one, many given; "1 herd carries", "3 herds carry").
// Every text that words a count of herds, animals, reactors or rounds.
std::string Counted(std::int64_t n, std::string_view one, std::string_view many);

}  // namespace pravex::design
