// A room's layer list in the ROOM chunk: a count and the offsets of the
// layer records, each record followed by its effect properties and its
// type block (background, instance ids, the four asset lists, or a tile
// map's size and run-length words). Internal to the data-file writer.
#pragma once

#include "tools/datafile/chunk_writers.h"

#include <string>
#include <vector>

// Writes the list at the builder's end and binds `list` to it.
void RoomLayers_WriteList(ChunkContext& context, ByteBuilder::Label list, const std::vector<RoomLayerEntry>& layers,
                          const std::string& path);
