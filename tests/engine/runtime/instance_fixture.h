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

#include <memory>
#include <string>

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
        // A box-mask sprite animating one frame per step.
        auto sprite = std::make_unique<CSprite>();
        sprite->frameCount = frames;
        sprite->width = 16;
        sprite->height = 8;
        sprite->bboxRight = 15.0f;
        sprite->bboxBottom = 7.0f;
        sprite->collisionKind = 0;
        sprite->playbackSpeed = 1.0f;
        sprite->playbackSpeedType = 1;
        if (Sprite_Count() <= index)
            Sprite_Resize(index + 1);
        Sprite_Install(index, std::move(sprite), ("sprite" + std::to_string(index)).c_str());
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
