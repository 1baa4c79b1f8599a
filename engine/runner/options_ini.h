// "options.ini" beside the game file: the settings of the "Windows" and
// "DEFAULT" sections that the runner applies at load. A setting that the
// command line gave wins over the file.
// May call: the ini reader, the runner's options.
#pragma once

#include <string>

class IniFile;

// The path of "options.ini" beside the game file.
std::string Options_IniPathFor(const std::string& gameFile);
// Applies the file (null: nothing to apply).
void Options_LoadIni(const IniFile* ini);
