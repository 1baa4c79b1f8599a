// A fixture for the file built-ins: the call layer with the file family
// registered, a save area in a temporary home, a game folder that is the
// current directory, and the debug console's lines captured.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/datafile/game_header.h"
#include "engine/files/file_builtins.h"
#include "engine/io/save_paths.h"
#include "engine/io/whole_files.h"
#include "engine/platform/console.h"
#include "engine/platform/host_state.h"
#include "engine/runtime/builtin_variables.h"
#include "tests/engine/ds/ds_fixture.h"
#include "tests/support/temp_folder.h"

inline std::string g_FileLines;
inline void FileCapture(const char* text) { g_FileLines += text; }

class FileTest : public DsBuiltinTest {
protected:
    TempFolder home;
    std::string area;
    std::string game;
    std::unique_ptr<ScopedWorkingFolder> cwd;

    void SetUp() override
    {
        DsBuiltinTest::SetUp();
        setenv("XDG_DATA_HOME", (home.Path() + "/data").c_str(), 1);
        game = home.Path() + "/game/";
        std::filesystem::create_directories(game);
        GameFilePath = game + "data.win";
        Host_ResetCachedPaths();
        GameHeader_Reset();
        Host_SetGameIdentity("FileGame", false);
        WorkingDirectory_Init(GameFilePath.c_str());
        PathGrant_Reset();
        SaveFolders_Reset();
        area = SaveArea_Directory();
        std::filesystem::create_directories(area);
        cwd = std::make_unique<ScopedWorkingFolder>(game);
        g_FileLines.clear();
        Console_SetOutputCallback(FileCapture);
        File_RegisterFunctions();
    }
    void TearDown() override
    {
        FileText_CloseAll();
        FileBin_ClearTable();
        Ini_CloseWithoutWriting();
        Console_ResetSinks();
        cwd.reset();
        GameFilePath.clear();
        Host_SetGameIdentity("", false);
        Host_ResetCachedPaths();
        GameHeader_Reset();
        unsetenv("XDG_DATA_HOME");
        DsBuiltinTest::TearDown();
    }
    void Ship(const std::string& name, const std::string& contents) const
    {
        std::ofstream(game + name, std::ios::binary) << contents;
    }
    std::string Saved(const std::string& name) const { return ReadWholeFile(area + name); }
};
