// Folders spelled by file names: a file of the working folder whose name
// holds '@' is moved into the folders that the name spells, '@' read as a
// path separator (maps@level1@notes becomes maps/level1/notes). Folders,
// hidden files and files without owner write permission stay. A name that
// would leave the working folder (a ".." part) or spells an empty folder
// name (a leading, trailing or doubled '@') is refused and stays; an
// existing target is never replaced.
// May call: os/os_files, the consoles.
#pragma once

#include <string>

// Moves the spelled files of the working folder; returns how many moved.
int Runner_MoveSpelledFiles();
// The relative path that a name spells, or "" when the name is refused or
// holds no '@'.
std::string Runner_SpelledPath(const std::string& name);
