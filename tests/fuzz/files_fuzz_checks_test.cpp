// The files fuzz target's checks over a fixed set of inputs, so that the
// ordinary test run holds the properties the fuzzer looks for: the seeds'
// kinds of input and a few thousand deterministic mutations of them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/files_fuzz_checks.h"

namespace {

std::string Mutate(std::string text, std::mt19937& random)
{
    static const char kPieces[] = "[]=;#\"'\r\n\\/. aZ\x00\xEF\xBB\xBF";
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
        const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        const char piece = kPieces[random() % (sizeof kPieces - 1)];
        switch (random() % 3) {
        case 0:
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), piece);
            break;
        case 1:
            if (at < text.size())
                text.erase(at, 1);
            break;
        default:
            if (at < text.size())
                text[at] = static_cast<char>(random());
            break;
        }
    }
    return text;
}

TEST(FilesFuzzChecks, HoldOnSeedsAndTheirMutations)
{
    const std::vector<std::string> paths = {"save.dat", "a/../b", "../../etc/passwd", "/x/game2/f", "sub\\f.ini", "..",
                                            "/", FilesFuzz_Setup().game + "x", FilesFuzz_Setup().area + "y",
                                            FilesFuzz_Setup().grant + "/z"};
    const std::vector<std::string> inis = {"[s]\nk=v\n", "; c\r\n[a]\r\nx = 1 ; n\r\ny=\"q ; q\" t\r\n[b]\nz='it\"s'\n",
                                           "k0=lost\n[s]\nk=1\nk=2\n[s]\nk=3\nnoequals\nnext=4\n",
                                           "\xEF\xBB\xBF[bom]\n=empty\nv=\"open\n", "[s]\nv=a\"b'c\n"};
    HighScore_Clear();
    HighScore_Add("ann", 30);
    const std::vector<uint8_t> table = HighScore_Serialise();
    const std::string scores(table.begin(), table.end());
    std::mt19937 random(20231217);
    for (int round = 0; round < 3000; ++round) {
        const std::string path = Mutate(paths[round % paths.size()], random);
        EXPECT_TRUE(FilesFuzz_CheckPath(path)) << path;
        const std::string ini = Mutate(inis[round % inis.size()], random);
        EXPECT_TRUE(FilesFuzz_CheckIni(ini)) << ini;
        const std::string image = Mutate(scores, random);
        EXPECT_TRUE(FilesFuzz_CheckHighScores(image));
    }
}

} // namespace
