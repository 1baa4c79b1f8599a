// The debug side file beside the game file ("<game>.kzdebug"): per-code
// debug records ("DBGI"), script debug data ("SCPT") and instance names
// ("INST"), kept for error reports and the remote debugger. It is optional;
// a malformed one is reported and ignored.
// May call: the data block reader, the consoles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The side file's path: the game file's name with the text from its last '.'
// replaced by ".kzdebug".
std::string DebugInfo_PathFor(const std::string& gameFile);
// Reads the side file when it exists; false when it exists but is malformed.
bool DebugInfo_Load(const std::string& gameFile);
void DebugInfo_Free();
// The debug record of a code index, or null (no side file, index outside the
// per-code table, table value outside the record table, or record offset 0).
const uint8_t* DebugInfo_ForCode(int32_t codeIndex);
