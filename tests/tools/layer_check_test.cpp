// scripts/check_layers.py run on a two-folder tree ("high" may include "low")
// with one change per case: the build relies on its exit status and the
// developer on its messages, so both are checked.
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kLayers = "# low is the base, high sits on it.\n"
                            "low:\n"
                            "high: low\n";

const char* const kDoc = "# Fixture\n"
                         "\n"
                         "## Folders\n"
                         "\n"
                         "| folder | owns | may include |\n"
                         "|---|---|---|\n"
                         "| `low/` | the base | nothing but the C++ library |\n"
                         "| `high/` | the top | `low/` |\n"
                         "\n"
                         "## Next\n";

struct LayerCase {
    const char* name;
    // Files added to (or replacing files of) the clean tree.
    std::vector<std::pair<std::string, std::string>> changes;
    const char* options;
    int exitCode;
    // The whole output, but for the count that ends a failing run.
    std::vector<std::string> output;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const LayerCase& test, std::ostream* out) { *out << test.name; }

std::map<std::string, std::string> CleanTree()
{
    return {
        {"docs/layers.txt", kLayers},
        {"docs/ARCHITECTURE.md", kDoc},
        {"low/a.h", "#pragma once\n#include <vector>\n"},
        {"high/b.h", "#pragma once\n#include \"low/a.h\"\n"},
        {"high/b.cpp", "#include \"b.h\"\n#include \"low/a.h\"\n"},
        // Never scanned: build output, and folders the layers file does not reach.
        {"low/build-debug/z.cpp", "#include \"high/b.h\"\n"},
        {"other/y.cpp", "#include \"high/b.h\"\n"},
    };
}

const LayerCase kCases[] = {
    {"Clean", {}, "", 0, {"layers: 3 files, 3 includes checked, all within their layers"}},
    {"UpwardInclude",
     {{"low/c.cpp", "// Reaches up a layer.\n#include <cstdio>\n#include \"high/b.h\"\n"}},
     "",
     1,
     {"low/c.cpp:3: includes \"high/b.h\" (folder high), which folder low may not include"}},
    // Only high/ui is listed: high's own files, and includes of them, have no layer.
    {"FolderNotListed",
     {{"docs/layers.txt", "low:\nhigh/ui: low\n"},
      {"high/ui/u.cpp", "#include \"low/a.h\"\n#include \"high/b.h\"\n"}},
     "--no-doc",
     1,
     {"high/b.cpp: folder not in the layers file", "high/b.h: folder not in the layers file",
      "high/ui/u.cpp:2: includes \"high/b.h\", whose folder is not in the layers file"}},
    {"LayersNameUnknownFolder",
     {{"docs/layers.txt", "low:\nhigh: low middle\n"}},
     "--no-doc",
     1,
     {"docs/layers.txt:2: high names middle, a folder not in the layers file"}},
    {"DocDisagrees",
     {{"docs/ARCHITECTURE.md", "## Folders\n\n| folder | may include |\n|---|---|\n"
                               "| `low` | `high/` |\n| `high/` | `low/` |\n"}},
     "",
     1,
     {"docs/ARCHITECTURE.md:5: the \"may include\" of low disagrees with the layers file: "
      "the table lists high but the layers file does not"}},
    {"DocMissesRow",
     {{"docs/ARCHITECTURE.md", "## Folders\n\n| folder | may include |\n|---|---|\n| `high/` | `low/` |\n"}},
     "",
     1,
     {"docs/ARCHITECTURE.md:3: the folder table has no row for low"}},
    {"DocWithoutTable",
     {{"docs/ARCHITECTURE.md", "## Folders\n\n| folder | may call |\n|---|---|\n| `low/` | |\n"}},
     "",
     1,
     {"docs/ARCHITECTURE.md: no table under \"## Folders\" whose last column is \"may include\""}},
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

struct CheckerRun {
    int status;  // as pclose gives it
    std::string output;
};

CheckerRun RunChecker(const std::string& root, const std::string& options)
{
    const std::string command = std::string("python3 '") + KAVO_SOURCE_DIR + "/scripts/check_layers.py' --root '" +
                                root + "' " + options + " 2>&1";
    CheckerRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, got);
    run.status = pclose(pipe);
    return run;
}

class LayerCheck : public testing::TestWithParam<LayerCase> {};

TEST_P(LayerCheck, ReportsEachProblemWithItsPlace)
{
    const LayerCase& test = GetParam();
    TempFolder tree;
    std::map<std::string, std::string> files = CleanTree();
    for (const auto& [path, contents] : test.changes)
        files[path] = contents;
    for (const auto& [path, contents] : files) {
        std::filesystem::create_directories(std::filesystem::path(tree.File(path)).parent_path());
        tree.Write(path, contents);
    }

    const CheckerRun run = RunChecker(tree.Path(), test.options);
    const std::string& output = run.output;
    ASSERT_NE(run.status, -1) << "the checker could not be started";
    ASSERT_TRUE(WIFEXITED(run.status)) << output;
    EXPECT_EQ(WEXITSTATUS(run.status), test.exitCode) << output;
    std::vector<std::string> lines = Lines(output);
    if (test.exitCode != 0) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("layers: ", 0), 0u) << output;
        lines.pop_back();
    }
    EXPECT_EQ(lines, test.output);
}

// The checker on the project's own tree: every include within its layer
// and the architecture document's table agreeing with the layers file.
TEST(LayerCheckSource, TheProjectTreeKeepsItsLayers)
{
    const CheckerRun run = RunChecker(KAVO_SOURCE_DIR, "");
    ASSERT_NE(run.status, -1) << "the checker could not be started";
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_EQ(run.output.rfind("layers: ", 0), 0u) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Trees, LayerCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LayerCase>& info) { return info.param.name; });

}  // namespace
