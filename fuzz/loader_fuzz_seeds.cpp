// Writes the seed corpus of the loader's fuzz target: the fuzz game (every
// chunk kind the writer makes, with occurrence chains into real bytecode) in
// several format versions, one file each, into the folder given.
#include "fuzz/fuzz_game.h"
#include "tools/datafile/data_file_writer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr uint32_t kPushWord = 0x45020000u;
constexpr uint32_t kVariableWord = 0xA0000000u;
constexpr uint32_t kCallWord = 0x5902FFF5u;

GameDescription Describe(int version)
{
    GameDescription game;
    game.general.gameName = "Fuzz";
    game.general.roomOrder = {0};
    for (const char* name : kFuzzCodeNames)
        game.code.push_back(CodeEntry{name, 0, 0, 0, {}});
    game.code[1].bytecode = {kPushWord, kVariableWord, kCallWord, 0, 0x13000000u, 0x0000000Cu};
    game.scripts.push_back(ScriptEntry{"vsl_Script_add_money", "vsl_Script_add_money", false});
    game.globalScripts = {"vsl_GlobalScript_setup"};
    game.gameEnd = {"vsl_GameEnd_bye"};
    ObjectEntry base;
    base.name = "objBase";
    base.events.push_back(EventEntry{0, 0, "vsl_Object_objBase_Create_0"});
    ObjectEntry player;
    player.name = "objPlayer";
    player.parent = 0;
    player.physics.points = {{1, 2}, {3, 4}};
    player.events.push_back(EventEntry{3, 0, "vsl_Object_objPlayer_Step_0"});
    player.events.push_back(EventEntry{4, 0, ""});
    game.objects = {base, player, std::nullopt};
    game.variables.globalCount = 1;
    game.variables.instanceCount = 1;
    game.variables.entries = {{"g_score", -5, 0, 0, 0}, {"hp", -1, 0, 0, 0}, {"speed", -1, 0, 0, 0}};
    game.functions.entries = {{"vsl_Script_add_money", 0, 0}};
    if (version >= 15)
        game.functions.codeLocals.push_back({"vsl_Script_add_money", {"amount", "total"}});
    game.chunks.push_back({"FEAT", {}});
    return game;
}

size_t FindBytecode(const std::vector<uint8_t>& bytes)
{
    for (size_t at = 0; at + 8 <= bytes.size(); at += 4) {
        uint32_t a = 0;
        uint32_t b = 0;
        std::memcpy(&a, &bytes[at], 4);
        std::memcpy(&b, &bytes[at + 4], 4);
        if (a == kPushWord && b == kVariableWord)
            return at;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (int version : {7, 9, 14, 15, 17}) {
        GameDescription game = Describe(version);
        // The chains point into the bytecode, whose place the first write shows.
        const size_t code = FindBytecode(DataFile_Write(game, version));
        game.variables.entries[0].occurrences = 1;
        game.variables.entries[0].firstOccurrence = static_cast<uint32_t>(code);
        game.functions.entries[0].occurrences = 1;
        game.functions.entries[0].firstOccurrence = static_cast<uint32_t>(version >= 15 ? code + 12 : code + 8);
        const std::string path = std::string(argv[1]) + "/seed_v" + std::to_string(version) + ".win";
        if (!DataFile_WriteFile(path, DataFile_Write(game, version))) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
