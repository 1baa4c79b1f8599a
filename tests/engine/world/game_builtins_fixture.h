// Calling the "Game.." family's built-ins by name over a room of shaped
// instances, with ds_list handles and array arguments.
#pragma once

#include <string>
#include <vector>

#include "engine/ds/ds_destroy_all.h"
#include "engine/ds/ds_list.h"
#include "engine/ds/ds_registrar.h"
#include "engine/ds/ds_tables.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_registry.h"
#include "engine/world/collision_queries.h"
#include "engine/world/game_family.h"
#include "engine/layers/layer_elements.h"
#include "engine/sprites/background_table.h"
#include "engine/world/room.h"
#include "engine/world/room_layer_pools.h"
#include "tests/engine/world/shape_fixture.h"

class GameBuiltinTest : public ShapeTest {
protected:
    enum : int32_t { kBlock = 0, kChild = 1, kLoner = 2, kProbe = 3 };

    void SetUp() override
    {
        ShapeTest::SetUp();
        g_KeepAllInCollisionTree = false;
        DataStructures_RegisterBuiltins();
        Game_RegisterBuiltins();
        Error_ClearLast();
    }

    void TearDown() override
    {
        DS_DestroyAll();
        DsList_HandleTable().count = 0;
        RoomLayers_ClearRoom(g_CurrentRoom);
        RoomLayers_ResetIds();
        Background_FreeAll();
        g_CollisionRoute = CollisionRoute::kAuto;
        g_KeepAllInCollisionTree = false;
        ShapeTest::TearDown();
    }

    void Objects()
    {
        AddObject(kBlock);
        AddObject(kChild, kBlock);
        AddObject(kLoner);
        AddObject(kProbe);
        Prepare();
        g_ObjectCount = kProbe + 1;
    }

    CInstance* Put(int32_t object, int32_t sprite, float x, float y, bool solid = false)
    {
        CInstance* instance = CInstance_Create(x, y, ++g_LastInstanceId, object, true);
        CInstance_SetSpriteIndex(instance, sprite);
        if (solid)
            instance->m_Instflags |= kInstFlagSolid;
        CRoom_AddInstance(m_room.get(), instance);
        return instance;
    }

    static RValue Real(double value)
    {
        RValue v;
        RValue_InitReal(&v, value);
        return v;
    }
    static RValue Ref(int32_t tag, int32_t index)
    {
        RValue v;
        v.i64 = RefValue_Make(tag, index);
        v.flags = 0;
        v.kind = VALUE_REF;
        return v;
    }
    static RValue Undefined()
    {
        RValue v;
        v.i64 = 0;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
        return v;
    }
    // A new array holding the values (released with the call's arguments).
    static RValue Array(const std::vector<RValue>& items)
    {
        RValue array;
        array.arr = ArrayRecord_Create();
        array.flags = 0;
        array.kind = VALUE_ARRAY;
        for (size_t i = 0; i < items.size(); ++i)
            ArrayRecord_SetGrow(&array, &items[i], nullptr, static_cast<int32_t>(i));
        return array;
    }

    // Calls the built-in; the result is returned unreleased (plain values).
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr, CInstance* other = nullptr)
    {
        const int32_t index = BuiltinFunction_FindIndex(name);
        EXPECT_GE(index, 0) << name;
        RValue result = Undefined();
        BuiltinHandler handler = nullptr;
        if (index < 0 || !BuiltinFunction_GetInfo(index, nullptr, &handler, nullptr))
            return result;
        handler(&result, self, other, static_cast<int32_t>(args.size()), args.data());
        for (RValue& arg : args)
            RValue_Release(&arg);
        return result;
    }
    double CallReal(const char* name, std::vector<RValue> args, CInstance* self = nullptr, CInstance* other = nullptr)
    {
        const RValue result = Call(name, std::move(args), self, other);
        return RValue_GetKind(&result) == VALUE_REAL ? result.real : -999.0;
    }
    // The id a result names: an instance ref's id, a real as an int, else -999.
    int32_t CallId(const char* name, std::vector<RValue> args, CInstance* self = nullptr, CInstance* other = nullptr)
    {
        const RValue result = Call(name, std::move(args), self, other);
        if (RValue_GetKind(&result) == VALUE_REF)
            return RefValue_Index(result.i64);
        if (RValue_GetKind(&result) == VALUE_REAL)
            return static_cast<int32_t>(result.real);
        return -999;
    }

    RValue NewList() { return Call("ds_list_create", {}); }
    CDS_List* ListOf(const RValue& handle) { return DsList_HandleTable().Get(RefValue_Index(handle.i64)); }
    // The list's entries as ids (refs) or reals.
    std::vector<int64_t> Entries(const RValue& handle)
    {
        std::vector<int64_t> out;
        CDS_List* list = ListOf(handle);
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
            const RValue* v = list->GetItem(i);
            out.push_back(RValue_GetKind(v) == VALUE_REF ? RefValue_Index(v->i64) : static_cast<int64_t>(v->real));
        }
        return out;
    }

    static std::string LastError() { return Error_GetLastText(); }
};
