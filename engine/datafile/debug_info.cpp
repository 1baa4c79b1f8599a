#include "engine/datafile/debug_info.h"

#include "engine/platform/console.h"
#include "engine/datafile/data_block.h"

#include <cstring>
#include <fstream>

namespace {
struct DebugSideFile {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> perCode;        // DBGI: record number of each code index
    std::vector<uint32_t> recordOffsets;  // DBGI: offsets of the records
};

DebugSideFile g_Debug;

bool ReadWords(const DataBlock& block, size_t at, size_t end, std::vector<uint32_t>* words, size_t* next)
{
    uint32_t count = 0;
    if (at + 4 > end || !block.Read(at, &count) || count > (end - at - 4) / 4)
        return false;
    words->resize(count);
    for (uint32_t i = 0; i < count; ++i)
        block.Read(at + 4 + 4 * static_cast<size_t>(i), &(*words)[i]);
    *next = at + 4 + 4 * static_cast<size_t>(count);
    return true;
}
} // namespace

std::string DebugInfo_PathFor(const std::string& gameFile)
{
    const size_t dot = gameFile.find_last_of('.');
    const size_t slash = gameFile.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return gameFile + ".kzdebug";
    return gameFile.substr(0, dot) + ".kzdebug";
}

bool DebugInfo_Load(const std::string& gameFile)
{
    DebugInfo_Free();
    const std::string path = DebugInfo_PathFor(gameFile);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return true;
    // Sized first, then read in one call into one block.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || !file) {
        DebugConsole->Output("%s: could not be read, ignored\n", path.c_str());
        return false;
    }
    g_Debug.bytes.resize(static_cast<size_t>(size));
    if (size > 0 && !file.read(reinterpret_cast<char*>(g_Debug.bytes.data()), size)) {
        DebugConsole->Output("%s: could not be read, ignored\n", path.c_str());
        DebugInfo_Free();
        return false;
    }
    const DataBlock block(g_Debug.bytes.data(), g_Debug.bytes.size());
    uint32_t length = 0;
    if (!block.Read(4, &length) || g_Debug.bytes.size() != static_cast<size_t>(length) + 8) {
        DebugConsole->Output("%s: not a debug side file (its length does not match), ignored\n", path.c_str());
        DebugInfo_Free();
        return false;
    }
    size_t offset = 8;
    while (offset + 8 <= g_Debug.bytes.size()) {
        char tag[5] = {};
        std::memcpy(tag, g_Debug.bytes.data() + offset, 4);
        uint32_t size = 0;
        block.Read(offset + 4, &size);
        const size_t payload = offset + 8;
        if (!block.Contains(payload, size)) {
            DebugConsole->Output("%s: chunk \"%s\" runs past the end at offset %zu, ignored\n", path.c_str(), tag, offset);
            DebugInfo_Free();
            return false;
        }
        g_SilentConsole->Output("Process Chunk: %s   %d\n", tag, static_cast<int>(size));
        if (size != 0 && std::strcmp(tag, "DBGI") == 0) {
            size_t next = 0;
            if (!ReadWords(block, payload, payload + size, &g_Debug.perCode, &next) ||
                !ReadWords(block, next, payload + size, &g_Debug.recordOffsets, &next)) {
                DebugConsole->Output("%s: \"DBGI\" tables run past the chunk at offset %zu, ignored\n", path.c_str(), payload);
                DebugInfo_Free();
                return false;
            }
        }
        offset = payload + size;
    }
    return true;
}

void DebugInfo_Free() { g_Debug = DebugSideFile{}; }

const uint8_t* DebugInfo_ForCode(int32_t codeIndex)
{
    if (codeIndex < 0 || static_cast<size_t>(codeIndex) >= g_Debug.perCode.size())
        return nullptr;
    const uint32_t record = g_Debug.perCode[codeIndex];
    if (record >= g_Debug.recordOffsets.size())
        return nullptr;
    const uint32_t offset = g_Debug.recordOffsets[record];
    if (offset == 0 || offset >= g_Debug.bytes.size())
        return nullptr;
    return g_Debug.bytes.data() + offset;
}
