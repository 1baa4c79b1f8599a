// A fixture for the save area: a temporary home holding the user data
// folder ($XDG_DATA_HOME), a game folder with its data file, the current
// directory set to the game folder, the game's name set, and the debug
// console's lines captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/datafile/game_header.h"
#include "engine/io/save_paths.h"
#include "engine/platform/console.h"
#include "engine/platform/host_state.h"
#include "engine/runtime/builtin_variables.h"
#include "tests/support/temp_folder.h"

inline std::string g_SaveAreaLines;
inline void SaveAreaCapture(const char* text) { g_SaveAreaLines += text; }

class SaveAreaTest : public ::testing::Test {
protected:
    TempFolder home;
    std::string area;
    std::string game;
    std::unique_ptr<ScopedWorkingFolder> cwd;

    void SetUpArea(const std::string& gameName = "KavoGame")
    {
        setenv("XDG_DATA_HOME", (home.Path() + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home.Path() + "/cache").c_str(), 1);
        setenv("TMPDIR", (home.Path() + "/tmp").c_str(), 1);
        std::filesystem::create_directories(home.Path() + "/tmp");
        game = home.Path() + "/game/";
        std::filesystem::create_directories(game);
        GameFilePath = game + "data.win";
        Host_ResetCachedPaths();
        GameHeader_Reset();
        Host_SetGameIdentity(gameName, false);
        BuiltinVariable_Reset();
        WorkingDirectory_Init(GameFilePath.c_str());
        PathGrant_Reset();
        SaveFolders_Reset();
        LoadSave_SetSandboxOff(false);
        g_SaveAreaLines.clear();
        Console_SetOutputCallback(SaveAreaCapture);
        area = SaveArea_Directory();
        cwd.reset();
        cwd = std::make_unique<ScopedWorkingFolder>(game);
    }
    void SetUp() override { SetUpArea(); }
    void TearDown() override
    {
        Console_ResetSinks();
        cwd.reset();
        PathGrant_Reset();
        SaveFolders_Reset();
        LoadSave_SetSandboxOff(false);
        BuiltinVariable_Reset();
        GameFilePath.clear();
        Host_SetGameIdentity("", false);
        Host_ResetCachedPaths();
        GameHeader_Reset();
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CACHE_HOME");
        unsetenv("TMPDIR");
    }

    static std::string MapSave(const std::string& name)
    {
        char out[2048];
        LoadSave_MapSavePath(name.c_str(), out, sizeof out);
        return out;
    }
    static std::string MapBundle(const std::string& name)
    {
        char out[2048];
        LoadSave_MapBundlePath(name.c_str(), out, sizeof out);
        return out;
    }
};
