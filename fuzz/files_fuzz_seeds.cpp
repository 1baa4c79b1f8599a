// Writes the seed corpus of the files fuzz target into the folder given:
// game paths (relative, absolute, climbing, with backslashes), ini texts
// (comments, quotes, repeated keys and sections, a byte-order mark) and
// high-score files (a full table, a cut one, an overlong name).
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/files_fuzz_checks.h"

namespace {

void WriteSeed(const std::string& folder, const std::string& name, char selector, const std::string& body)
{
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fputc(selector, file);
    std::fwrite(body.data(), 1, body.size(), file);
    std::fclose(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<std::string> paths = {"save.dat", "a/../b", "../../etc/passwd", "/x/game2/f",
                                            "sub\\dir\\f.ini", "./././x", "/", "..", "a//b/", "\\\\server\\share"};
    for (size_t i = 0; i < paths.size(); ++i)
        WriteSeed(folder, "path" + std::to_string(i), 0, paths[i]);
    const std::vector<std::string> inis = {
        "[s]\nk=v\n",
        "; c\n# c\r\n[a]\r\nx = 1 ; note\r\ny=\"q ; q\" tail\r\n[b]\nz='it\"s'\n",
        "k0=lost\n[s]\nk=1\nk=2\n[s]\nk=3\nnoequals\nnext=4\n",
        "\xEF\xBB\xBF[bom]\n=empty\nv=\"open\n",
        "[unclosed\nk=v\n[]\n=\n",
    };
    for (size_t i = 0; i < inis.size(); ++i)
        WriteSeed(folder, "ini" + std::to_string(i), 1, inis[i]);
    HighScore_Clear();
    HighScore_Add("ann", 30);
    HighScore_Add("a name of some length", 20);
    const std::vector<uint8_t> table = HighScore_Serialise();
    const std::string full(table.begin(), table.end());
    WriteSeed(folder, "scores0", 2, full);
    WriteSeed(folder, "scores1", 2, full.substr(0, 40));
    std::string overlong = full;
    overlong[8] = static_cast<char>(0x2C);
    overlong[9] = 0x01;
    WriteSeed(folder, "scores2", 2, overlong);
    return 0;
}
