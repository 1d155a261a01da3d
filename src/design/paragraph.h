// The tools' answers as paragraphs: broken at blanks into lines of at most
// kParagraphWidth characters, as every tool prints them.
#pragma once

#include <cstddef>
#include <string>

namespace pravex::design {

inline constexpr std::size_t kParagraphWidth = 78;

// The text's words (split at blanks and line ends) in lines of at most
// kParagraphWidth characters (a longer word stands alone), each line ended.
std::string Wrapped(const std::string& text);

}  // namespace pravex::design
