// The language table of the LANG chunk: entry keys and, per language, two
// texts of its own and one text for every key. Read once while the chunks
// are walked and kept for the run; nothing else in the engine reads it yet.
// Every count, offset and text reference of the chunk is checked: a bad one
// is a load error naming the chunk and offset. A reference of 0 is a null
// text (not an error).
// State: -1 after an empty chunk (a count of 0 or below), 0 after a load,
// and the tables empty with counts 0 when the file carries no LANG chunk.
// May call: the data block.
#pragma once

#include <cstddef>
#include <cstdint>

class DataBlock;

bool LANG_Load(const DataBlock& block, size_t payload, uint32_t size);
void Language_Reset();

int32_t Language_Count();
int32_t Language_EntryCount();
int32_t Language_State();
// Null for a reference of 0 or an index outside the table.
const char* Language_Key(int32_t entry);
const char* Language_FirstText(int32_t language);
const char* Language_SecondText(int32_t language);
const char* Language_Text(int32_t language, int32_t entry);
