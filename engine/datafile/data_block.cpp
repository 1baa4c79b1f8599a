#include "engine/datafile/data_block.h"

#include "engine/platform/console.h"
#include "engine/datafile/game_file.h"

bool DataBlock::ReadStringInPlace(uint32_t offset, const char** out, uint32_t* lengthOut) const
{
    *out = "";
    if (lengthOut != nullptr)
        *lengthOut = 0;
    if (offset == 0)
        return true;
    uint32_t length = 0;
    if (offset < 4 || !Read(offset - 4, &length))
        return false;
    // The text and its terminating zero must lie inside the block.
    if (!Contains(offset, static_cast<size_t>(length) + 1) || m_bytes[offset + length] != 0)
        return false;
    *out = reinterpret_cast<const char*>(m_bytes + offset);
    if (lengthOut != nullptr)
        *lengthOut = length;
    return true;
}

bool DataBlock::ReadString(uint32_t offset, std::string* out) const
{
    out->clear();
    const char* text = nullptr;
    uint32_t length = 0;
    if (!ReadStringInPlace(offset, &text, &length))
        return false;
    out->assign(text, length);
    return true;
}

void GameData_LoadError(const char* tag, size_t offset, const std::string& what)
{
    DebugConsole->Output("%s: %s in chunk \"%s\" at offset %zu\n", g_GameData.path.c_str(), what.c_str(), tag, offset);
}
