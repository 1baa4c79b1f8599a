// Direct entries into the containers for code that does not go through the
// built-in table: the compiled game's typed grid and map entries, and the
// map and list entries that native extensions and networking callbacks
// receive. They take plain C arguments and do what the matching built-ins do.
// Invariant: every map entry, and the list entries that say "Locked" or add a
// map, do their work under "DsMutex", so other threads may call them while
// the main thread uses the same containers; grid entries are main-thread
// only. A bad index or a null text never reaches a container.
// May call: the handle tables and "DsMutex", the container classes, the
// ds_* built-in handlers (through their binding tables), the output console,
// the runtime error report.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

// Compiled game code.
RValue* DsGrid_Create(RValue* result, int32_t width, int32_t height);
RValue* DsGrid_Get(RValue* result, int32_t gridIndex, int32_t x, int32_t y);
void DsGrid_Set(int32_t gridIndex, int32_t x, int32_t y, const RValue* value);
bool DsMap_Add(int32_t mapIndex, const RValue* key, const RValue* value);

// Native extensions. The three adders raise no error: a missing map (or a
// null key) gives false.
bool DsMap_AddRealLocked(int32_t mapIndex, const char* key, double value);
bool DsMap_AddStringLocked(int32_t mapIndex, const char* key, const char* value);
bool DsMap_AddInt64Locked(int32_t mapIndex, const char* key, int64_t value);
void DsMap_AddValueLocked(int32_t mapIndex, const char* key, const RValue* value);
void DsMap_AddList(int32_t mapIndex, const char* key, int32_t listIndex);
void DsMap_ClearLocked(int32_t mapIndex);
int32_t DsList_CreateIndex();
void DsList_AddInt64(int32_t listIndex, int64_t value);
void DsList_AddMap(int32_t listIndex, int32_t mapIndex);
void DsList_ClearLocked(int32_t listIndex);
