// Test support: small game data files made with the project's writer.
#pragma once

#include <string>

// The least game: a container with an empty header chunk.
void WriteEmptyGame(const std::string& path);
// Raw bytes to a file (for broken containers).
void WriteBytes(const std::string& path, const std::string& bytes);
