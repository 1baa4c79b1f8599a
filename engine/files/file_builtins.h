// The script file built-ins and the "File.." family: binary and text files
// in two tables of 31 slots each (ids 1-31), whole files and folders, the
// file search, attributes, file names, command-line parameters, environment
// variables, load_csv, and the ini built-ins (one open ini at a time). The
// JSON, HTTP and zip built-ins of the family are registered in their places
// and answer -1 or undefined until they are built.
// Name resolution: reads look in the save area, then the game's folder;
// writes always go to the save area, folders made on the way.
// May call: the buffered files, whole files, the save-area mapping, the ini
// files, the CSV loader, the argument getters, the run-time error report.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/vm/builtin_family.h"

std::span<const BuiltinName> File_BuiltinOrder();
BuiltinBindings FileBin_Bindings();
BuiltinBindings FileText_Bindings();
BuiltinBindings FileSystem_Bindings();
BuiltinBindings Ini_Bindings();
BuiltinBindings FileStub_Bindings();
// Clears both file tables, then registers the family's 68 names.
void File_RegisterFunctions();
void FileTables_Clear();
void FileBin_ClearTable();
void FileText_ClearTable();
// Closes every binary file still open (written back when its mode writes).
void FileBin_CloseAll();
// Forgets every text file (nothing written) and the open ini (not written).
void FileText_CloseAll();
void Ini_CloseWithoutWriting();

// The resolved paths of a game name (1,024-byte limits).
std::string File_ReadResolution(const char* name);
std::string File_WriteResolution(const char* name);
std::string File_ReadOrWriteResolution(const char* name);
// Creates the folders of a mapped path's parent.
void File_MakeFoldersOf(const std::string& path);

// The direct entries of compiled code.
void Ini_Open(const char* name);
double Ini_ReadReal(const char* section, const char* key, double defaultValue);
void Ini_WriteReal(const char* section, const char* key, double value);
