// The checks of the files fuzz target, one per reader; the first input byte
// picks one (modulo 3), the rest is its input:
//   0  path mapping: the rest, as a game path, mapped into the save area and
//      the game's folder; every non-empty result must lie in the save area,
//      the game's folder or a grant;
//   1  ini round trip: the rest parsed and serialised, the result parsed and
//      serialised again; the two texts must be equal;
//   2  high-score reader: the rest read as "hiscore.dat"; the table it
//      leaves, serialised, read back and serialised again, must not change.
// A check answers false on a fault. FilesFuzz_Setup makes the save area and
// game folder (under a new temporary folder) once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/high_scores.h"
#include "engine/io/ini_file.h"
#include "engine/io/save_paths.h"
#include "engine/platform/host_state.h"
#include "engine/runtime/builtin_variables.h"
#include "os/os_file_store.h"

struct FilesFuzzPlaces {
    std::string area;
    std::string game;
    std::string grant;
};

inline const FilesFuzzPlaces& FilesFuzz_Setup()
{
    static FilesFuzzPlaces places = [] {
        char pattern[] = "/tmp/kavo-files-fuzz-XXXXXX";
        const char* home = mkdtemp(pattern);
        static std::string root;
        root = home != nullptr ? home : "/tmp";
        // The folder made here (never /tmp itself) goes at exit.
        if (home != nullptr)
            std::atexit([] { OS_DeleteTree(root.c_str()); });
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        FilesFuzzPlaces made;
        made.game = root + "/game/";
        made.grant = root + "/granted";
        GameFilePath = made.game + "data.win";
        Host_SetGameIdentity("FuzzGame", false);
        Host_ResetCachedPaths();
        WorkingDirectory_Init(GameFilePath.c_str());
        PathGrant_Add(kGrantWrite, made.grant.c_str(), true);
        PathGrant_Add(kGrantRead, made.grant.c_str(), true);
        PathGrant_Add(kGrantWrite, (root + "/chosen.txt").c_str(), false);
        made.area = SaveArea_Directory();
        return made;
    }();
    return places;
}

inline bool FilesFuzz_CheckPath(const std::string& name)
{
    const FilesFuzzPlaces& places = FilesFuzz_Setup();
    char out[2048];
    if (LoadSave_MapSavePath(name.c_str(), out, sizeof out)) {
        const std::string path = out;
        if (!Path_IsUnder(Path_Full(path, "/"), places.area) && !PathGrant_Matches(kGrantWrite, out))
            return false;
    }
    if (LoadSave_MapBundlePath(name.c_str(), out, sizeof out)) {
        const std::string path = out;
        if (!Path_IsUnder(Path_Full(path, "/"), places.game) && !PathGrant_Matches(kGrantRead, out))
            return false;
    }
    return true;
}

inline bool FilesFuzz_CheckIni(const std::string& text)
{
    const std::string once = IniFile::Parse(text)->Serialise();
    const std::string twice = IniFile::Parse(once)->Serialise();
    return once == twice;
}

inline bool FilesFuzz_CheckHighScores(const std::string& image)
{
    HighScore_Clear();
    HighScore_ReadImage(reinterpret_cast<const uint8_t*>(image.data()), static_cast<int32_t>(image.size()));
    const std::vector<uint8_t> once = HighScore_Serialise();
    HighScore_ReadImage(once.data(), static_cast<int32_t>(once.size()));
    return HighScore_Serialise() == once;
}

inline bool FilesFuzz_Check(const uint8_t* data, size_t size)
{
    if (size == 0)
        return true;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0:
        return FilesFuzz_CheckPath(rest);
    case 1:
        return FilesFuzz_CheckIni(rest);
    default:
        return FilesFuzz_CheckHighScores(rest);
    }
}
