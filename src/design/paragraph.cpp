#include "design/paragraph.h"

namespace pravex::design {

std::string Wrapped(const std::string& text)
{
    std::string out, line, word;
    auto flushWord = [&] {
        if (word.empty()) return;
        if (!line.empty() && line.size() + 1 + word.size() > kParagraphWidth) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char ch : text) {
        if (ch == ' ' || ch == '\n') flushWord();
        else word += ch;
    }
    flushWord();
    return out + line + "\n";
}

std::string Counted(std::int64_t n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace pravex::design
