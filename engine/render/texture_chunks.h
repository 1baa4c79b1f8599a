// The data file's picture chunks: TPAG (texture page entries, kept in place
// in the loaded file and registered), TXTR (one texture entry per texture
// page record; then every TPAG entry's page index becomes that page's
// texture id) and EMBI (the embedded images). Bad offsets, sizes and page
// entries at odd offsets are load errors naming the chunk and offset.
// TextureChunks_Install enters the readers in the chunk dispatch table.
// Main thread only.
// May call: the texture table, the block reader, the debug console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class DataBlock;
struct TexturePageEntry;

bool TPAG_Load(const DataBlock& block, size_t payload, uint32_t size);
bool TXTR_Load(const DataBlock& block, size_t payload, uint32_t size);
bool EMBI_Load(const DataBlock& block, size_t payload, uint32_t size);
void TexturePageEntries_Reset();
void TexturePages_Reset();
void EmbeddedImageEntries_Reset();

void TextureChunks_Install();

// The TPAG entries in chunk order.
const std::vector<const TexturePageEntry*>& TexturePageEntries_Get();
// The texture id made for TXTR record `record`, or -1.
int32_t TexturePage_TextureId(int32_t record);
int32_t TexturePage_Count();
