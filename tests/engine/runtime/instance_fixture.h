// A collector fixture with the instance side of the runtime: the built-in
// variable table, an empty object and sprite table, and helpers that make
// objects and rooted instances. Everything is collected at the end.
#pragma once

#include <gtest/gtest.h>

#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/runner/step.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/world/instance.h"
#include "engine/sprites/sprite_table.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runner/builtin_variable_order.h"
#include "tests/engine/runtime/gc_fixture.h"

class InstanceTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        BuiltinVariable_Init();
        Error_ClearLast();
        g_ObjectChanges.Clear();
        g_ActivationChanges.Clear();
        g_DepthChanges.Clear();
    }

    void TearDown() override
    {
        g_CurrentRoom = nullptr;
        g_ObjectChanges.Clear();
        g_ActivationChanges.Clear();
        g_DepthChanges.Clear();
        CollectorTest::TearDown();
        ObjectTable_Free();
        Sprite_ResetTable();
        BuiltinVariable_Reset();
    }

    static CObject* AddObject(int32_t index, const char* name, uint32_t flags = 0x12)
    {
        auto* object = new CObject(index);
        object->SetName(name);
        object->flags = flags;
        ObjectTable_Add(object);
        return object;
    }

    static void AddSprite(int32_t index, int32_t frames)
    {
        auto* sprite = new CSprite();
        sprite->m_numb = frames;
        sprite->m_width = 16;
        sprite->m_height = 8;
        sprite->m_bbox[2] = 15;
        sprite->m_bbox[3] = 7;
        Sprite_Put(index, sprite);
    }

    // A rooted instance entered in the id table, as the room code makes one.
    static CInstance* NewInstance(int32_t id, int32_t objectIndex = -1, float x = 0.0f, float y = 0.0f)
    {
        CInstance* instance = CInstance_Create(x, y, id, objectIndex, true);
        GC_AddRoot(instance);
        Instance_AddToIdTable(instance);
        return instance;
    }
};
