// The room table: the room definitions by room index (an empty slot holds
// none), their names, the run-time rooms, and the room order read from the
// header. ROOM_Load fills it from the ROOM chunk; every offset, count and
// index read there goes through DataBlock and is checked, so a bad record is
// a load error naming the chunk and offset and never a read outside the
// file. Lookups by index answer null / false / "<undefined>" outside the
// table or for an empty slot.
// May call: rooms, the data block, the code table, the objects table, the
// header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRoom;
class DataBlock;

// Definitions by room index (null: empty slot) and their names ("" for an
// empty slot).
extern std::vector<std::unique_ptr<CRoom>> g_RoomDefs;
extern std::vector<std::string> g_RoomNames;
// Room indices in game order.
extern std::vector<int32_t> g_RoomOrder;
// Run-time rooms by room index (null until first entered, or after a
// non-persistent room is left).
extern std::vector<std::unique_ptr<CRoom>> g_RunRooms;

// Reads the ROOM chunk whose payload starts at `payload` (size bytes); false
// (with a load error) for a record, list or index that is out of bounds or
// names nothing. The room order and the id counters come from the header.
bool ROOM_Load(const DataBlock& block, size_t payload, uint32_t size);
// Replaces the room order (an empty one frees it).
void RoomOrder_Load(const std::vector<int32_t>& order);
void Room_SetLastInstanceId(int32_t id);
void Room_SetLastTileId(int32_t id);

CRoom* Room_Get(int32_t index);
int32_t Room_GetCount();
bool Room_Exists(int32_t index);
// "<undefined>" for an index outside the table or an empty slot.
const char* Room_GetName(int32_t index);
int32_t Room_FindByName(const char* name);
void Room_CollectIds(std::vector<int32_t>* ids);
int32_t Room_CountDefined();
// room_add, room_duplicate, room_assign: see the definitions.
int32_t Room_Add();
int32_t Room_Duplicate(int32_t source);
bool Room_Assign(int32_t index, int32_t source);

// -1 when the order is empty.
int32_t RoomOrder_First();
int32_t RoomOrder_Last();
// The room after / before `room` in the order; -1 when there is none.
int32_t RoomOrder_Next(int32_t room);
int32_t RoomOrder_Previous(int32_t room);

// Names the start-up and navigation code use for the same lookups.
inline int32_t Room_GetFirst() { return RoomOrder_First(); }
inline int32_t Room_NextInOrder(int32_t room) { return RoomOrder_Next(room); }
inline int32_t Room_PreviousInOrder(int32_t room) { return RoomOrder_Previous(room); }

bool Room_Init();
// Before the chunks are read: empties the definitions, names and order.
void RoomTable_Reset();
// Shutdown: no current room; every run-time room and definition deleted;
// the order and names freed.
void RoomTables_Free();
