// The windows' folders under src/ui include one another only where a window
// opens the other (the input window: the output, About and Tools windows;
// the output window: the Chart window); what they share lives in common,
// which includes no window's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders each folder may include besides its own and common.
const std::set<std::pair<std::string, std::string>> kOpens = {
    {"input", "output"}, {"input", "about"}, {"input", "design"}, {"input", "interpret"},
    {"input", "survey"}, {"output", "chart"},
};

struct Include {
    std::string file;    // relative to src/ui
    std::string folder;  // the file's folder
    std::string target;  // the included header's folder under ui/
};

// The folder under ui/ of the header a line includes ("design" for
// `#include "ui/design/designjob.h"`); empty for any other line.
std::string IncludedUiFolder(const std::string& line)
{
    constexpr std::string_view kInclude = "#include \"ui/";
    const std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, kInclude.size(), kInclude) != 0) return {};
    const std::size_t from = at + kInclude.size();
    const std::size_t slash = line.find('/', from);
    return slash == std::string::npos ? std::string() : line.substr(from, slash - from);
}

// Every include of a header under "ui/" in the sources under `root`.
std::vector<Include> UiIncludes(const fs::path& root)
{
    std::vector<Include> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), root);
        if (relative.begin() == relative.end() || std::next(relative.begin()) == relative.end()) continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            const std::string target = IncludedUiFolder(line);
            if (!target.empty()) found.push_back({relative.string(), relative.begin()->string(), target});
        }
    }
    return found;
}

bool Allowed(const Include& i)
{
    if (i.target == i.folder) return true;
    if (i.target == "common") return true;
    return kOpens.count({i.folder, i.target}) > 0;
}

TEST(UiIncludes, OnlyIntoTheWindowsOpened)
{
    const std::vector<Include> includes = UiIncludes(PRAVEX_UI_SOURCES);
    ASSERT_FALSE(includes.empty()) << "no sources read under " << PRAVEX_UI_SOURCES;
    bool opensOutput = false;
    for (const Include& i : includes) {
        EXPECT_TRUE(Allowed(i)) << i.file << " includes ui/" << i.target;
        opensOutput |= i.folder == "input" && i.target == "output";
    }
    EXPECT_TRUE(opensOutput);  // the scan does see the includes between folders
}

// A line's include read as its folder, and the rule itself, on includes made
// up for them.
TEST(UiIncludes, FolderOfAnInclude)
{
    EXPECT_EQ(IncludedUiFolder("#include \"ui/design/designjob.h\""), "design");
    EXPECT_EQ(IncludedUiFolder("  #include \"ui/common/toolwindow.h\"  // shell"), "common");
    EXPECT_EQ(IncludedUiFolder("#include \"session/toolsession.h\""), "");
    EXPECT_EQ(IncludedUiFolder("// #include \"ui/input/pxinput.h\""), "");
    EXPECT_EQ(IncludedUiFolder("#include <QWidget>"), "");
}

TEST(UiIncludes, RuleTable)
{
    const struct {
        const char* folder;
        const char* target;
        bool allowed;
    } cases[] = {
        {"design", "design", true},  {"survey", "common", true},   {"input", "survey", true},
        {"output", "chart", true},   {"survey", "design", false},  {"design", "input", false},
        {"output", "input", false},  {"common", "output", false},  {"chart", "output", false},
        {"interpret", "input", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Allowed({"x.cpp", c.folder, c.target}), c.allowed) << c.folder << " -> " << c.target;
}

}  // namespace
