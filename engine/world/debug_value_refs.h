// Debug value references: records that name where a value lives (a variable
// of a struct or instance, an element of an array another reference yields,
// a variable of the struct or instance another reference yields), the table
// that hands each one out as a small integer handle, and the reads and
// writes through them that the overlay's controls do.
// Invariant: a registered record is never freed or moved while the process
// runs, so a handle keeps naming the same record; a root record reaches its
// object only through a weak reference (itself a collector root), so a
// reference never keeps a struct or instance alive, and every failure is a
// false answer, never a message.
// May call: the object model and weak references, variable access, the
// conversions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"

class KZObjectBase;
class CWeakRef;

struct DbgRef {
    DbgRef* parent = nullptr;
    DbgRef* indexRef = nullptr;  // its value, as an int32, is the array index
    CWeakRef* root = nullptr;    // the struct or instance of a root reference
    int32_t variableId = -1;     // -1 for an array element
    int32_t index = static_cast<int32_t>(0x80000000u);  // 0x80000000: no index
    std::string name;
};

// The handles' table: count used slots of capacity; slots.size() == capacity.
struct DbgRefTable {
    int32_t count = 0;
    int32_t capacity = 0;
    std::vector<std::unique_ptr<DbgRef>> slots;
};
extern DbgRefTable g_DbgRefTable;

// The constructors register the record and answer its handle; a parent or
// index handle that names no record answers -1 and registers nothing.
int32_t DbgRef_CreateVariable(const char* name, KZObjectBase* object, int32_t variableId, int32_t index);
int32_t DbgRef_CreateVariableByRef(const char* name, KZObjectBase* object, int32_t variableId, int32_t indexHandle);
int32_t DbgRef_CreateElement(int32_t parentHandle, int32_t index);
int32_t DbgRef_CreateElementByRef(int32_t parentHandle, int32_t indexHandle);
int32_t DbgRef_CreateMember(int32_t parentHandle, int32_t variableId, int32_t index);

// The first empty slot, else appended (the capacity grows to
// max(count, 10) * 3 / 2 when full).
int32_t DbgRef_Register(std::unique_ptr<DbgRef> reference);
// The record of a handle, or null.
DbgRef* DbgRef_FromHandle(int32_t handle);

// out holds a value (it is released before it is written). False, with out
// holding unset or what the failed read left, when the value cannot be
// reached.
bool DbgRef_Get(const DbgRef* reference, RValue* out);
bool DbgRef_Set(const DbgRef* reference, const RValue* value);

// Process end (and tests): drops every record and lets the weak references go.
void DbgRef_FreeAll();

void StringBuilder_AppendInt(std::string* builder, int32_t value);
