#include <cmath>

#include "engine/world/instance_geometry.h"
#include "engine/runtime/slot_names.h"
#include "tests/engine/runtime/instance_fixture.h"

namespace {

TEST_F(InstanceTest, NewInstanceHasTheDocumentedDefaults)
{
    CInstance* instance = NewInstance(100000, -1, 12.5f, -3.0f);
    EXPECT_EQ(instance->m_kind, OBJECT_KIND_INSTANCE);
    ASSERT_NE(instance->m_prototype, nullptr);
    EXPECT_STREQ(instance->m_prototype->m_className, "[[Instance]]");
    EXPECT_EQ(instance->i_id, 100000);
    EXPECT_EQ(instance->i_objectindex, 0);  // -1 is stored as 0
    EXPECT_EQ(instance->m_pObject, nullptr);
    EXPECT_EQ(instance->m_Instflags, kInstFlagDrawnBySequence);
    EXPECT_FLOAT_EQ(instance->i_imagescalex, 1.0f);
    EXPECT_FLOAT_EQ(instance->i_imagescaley, 1.0f);
    EXPECT_FLOAT_EQ(instance->i_imagealpha, 1.0f);
    EXPECT_EQ(instance->i_imageblend, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(instance->i_gravitydir, 270.0f);
    EXPECT_FLOAT_EQ(instance->i_xstart, 12.5f);
    EXPECT_FLOAT_EQ(instance->i_ystart, -3.0f);
    EXPECT_FLOAT_EQ(instance->i_xprevious, 12.5f);
    EXPECT_FLOAT_EQ(instance->i_yprevious, -3.0f);
    EXPECT_FLOAT_EQ(instance->i_lastImageNumber, -1.0f);
    for (int32_t n = 0; n < kInstanceAlarmCount; ++n)
        EXPECT_EQ(instance->timer[n], -1);
    EXPECT_EQ(instance->pPath, nullptr);
    EXPECT_EQ(CInstance_GetPathIndex(instance), -1);
    EXPECT_FLOAT_EQ(CInstance_GetPathScale(instance), 1.0f);
    EXPECT_FLOAT_EQ(CInstance_GetTimelineSpeed(instance), -1.0f);
    EXPECT_EQ(instance->pPath, nullptr);  // the getters make no state
    EXPECT_EQ(instance->m_links[kInstanceWithLink].next, &instance->m_links[kInstanceWithLink]);
}

TEST_F(InstanceTest, SetObjectTakesTheObjectsSettingsAndJoinsItsLists)
{
    AddSprite(2, 4);
    CObject* parent = AddObject(1, "obj_parent");
    CObject* object = AddObject(3, "obj_wall", kObjectFlagSolid | kObjectFlagPersistent | kObjectFlagManaged);
    object->parent = parent;
    object->parentIndex = 1;
    object->objectDepth = -20;
    object->maskIndex = 7;
    object->spriteIndex = 2;
    CInstance* instance = NewInstance(100001, 3);
    EXPECT_EQ(instance->m_pObject, object);
    EXPECT_FLOAT_EQ(instance->i_depth, -20.0f);
    EXPECT_EQ(instance->i_maskindex, 7);
    EXPECT_EQ(instance->i_spriteindex, 2);
    EXPECT_TRUE(instance->HasFlag(kInstFlagSolid));
    EXPECT_FALSE(instance->HasFlag(kInstFlagVisible));
    EXPECT_TRUE(instance->HasFlag(kInstFlagPersistent));
    EXPECT_TRUE(instance->HasFlag(kInstFlagManaged));
    EXPECT_TRUE(instance->HasFlag(kInstFlagBBoxDirty));
    EXPECT_EQ(object->instances.count, 1);
    EXPECT_EQ(object->allInstances.count, 1);
    EXPECT_EQ(parent->instances.count, 0);
    EXPECT_EQ(parent->allInstances.count, 1);

    // Pending object change: listed under the old object until the flush.
    CObject* other = AddObject(4, "obj_other");
    CInstance_SetObjectIndex(instance, 4);
    EXPECT_TRUE(instance->HasFlag(kInstFlagObjectChangePending));
    EXPECT_EQ(instance->m_pOldObject, object);
    EXPECT_EQ(g_ObjectChanges.Count(), 1);
    EXPECT_FLOAT_EQ(instance->i_depth, -20.0f);  // depth is not taken on a change
    EXPECT_EQ(object->instances.count, 1);
    CInstance_FinishObjectChange(instance);
    EXPECT_EQ(object->instances.count, 0);
    EXPECT_EQ(parent->allInstances.count, 0);
    EXPECT_EQ(other->instances.count, 1);
    EXPECT_FALSE(instance->HasFlag(kInstFlagObjectChangePending));
}

TEST_F(InstanceTest, SpeedAndDirectionStayConsistent)
{
    CInstance* instance = NewInstance(100002);
    CInstance_SetHSpeed(instance, 3.0f);
    CInstance_SetVSpeed(instance, -4.0f);
    EXPECT_FLOAT_EQ(instance->i_speed, 5.0f);
    EXPECT_NEAR(instance->i_direction, 53.1301f, 0.001f);

    struct Case {
        float direction;
        float stored;
    };
    for (const Case& c : {Case{450.0f, 90.0f}, Case{-90.0f, 270.0f}, Case{360.0f, 0.0f}, Case{-720.5f, 359.5f}}) {
        CInstance_SetDirection(instance, c.direction);
        EXPECT_FLOAT_EQ(instance->i_direction, c.stored) << c.direction;
    }

    // Components within 0.0001 of an integer are snapped: cos(90) is not 0.
    CInstance_SetSpeed(instance, 2.0f);
    CInstance_SetDirection(instance, 90.0f);
    EXPECT_EQ(instance->i_hspeed, 0.0f);
    EXPECT_EQ(instance->i_vspeed, -2.0f);

    CInstance_SetHSpeed(instance, 0.0f);
    CInstance_SetVSpeed(instance, 2.0f);
    EXPECT_FLOAT_EQ(instance->i_direction, 270.0f);
    EXPECT_FLOAT_EQ(instance->i_speed, 2.0f);

    instance->m_Instflags &= ~kInstFlagBBoxDirty;
    CInstance_SetSpeed(instance, 2.0f);  // unchanged: nothing happens
    EXPECT_FALSE(instance->HasFlag(kInstFlagBBoxDirty));
}

TEST_F(InstanceTest, FrictionAndGravity)
{
    CInstance* instance = NewInstance(100003);
    CInstance_SetSpeed(instance, 0.5f);
    instance->i_friction = 2.0f;
    CInstance_ApplyFriction(instance);
    EXPECT_EQ(instance->i_speed, 0.0f);  // stops instead of changing sign
    instance->i_friction = 0.0f;
    instance->i_gravity = 1.0f;  // gravity direction 270: down
    CInstance_ApplyFriction(instance);
    EXPECT_FLOAT_EQ(instance->i_vspeed, 1.0f);
    EXPECT_FLOAT_EQ(instance->i_direction, 270.0f);
}

TEST_F(InstanceTest, ImageFieldsKeepTheSimpleDrawBitAndDirtyTheBox)
{
    CInstance* instance = NewInstance(100004);
    instance->m_Instflags &= ~kInstFlagBBoxDirty;
    CInstance_SetImageXScale(instance, 2.0f);
    EXPECT_FALSE(instance->HasFlag(kInstFlagSimpleDraw));
    EXPECT_TRUE(instance->HasFlag(kInstFlagBBoxDirty));
    CInstance_SetImageXScale(instance, 1.0f);
    EXPECT_TRUE(instance->HasFlag(kInstFlagSimpleDraw));
    CInstance_SetImageAngle(instance, 45.0f);
    EXPECT_FALSE(instance->HasFlag(kInstFlagSimpleDraw));
    CInstance_SetImageAngle(instance, 0.0f);
    instance->i_imagealpha = 0.5f;
    CInstance_UpdateSimpleDrawFlag(instance);
    EXPECT_FALSE(instance->HasFlag(kInstFlagSimpleDraw));

    instance->m_Instflags &= ~kInstFlagBBoxDirty;
    CInstance_SetPosition(instance, 0.0f, 0.0f);
    EXPECT_FALSE(instance->HasFlag(kInstFlagBBoxDirty));
    CInstance_SetPosition(instance, 4.0f, 0.0f);
    EXPECT_TRUE(instance->HasFlag(kInstFlagBBoxDirty));
    instance->m_Instflags &= ~kInstFlagBBoxDirty;
    CInstance_SetMaskIndex(instance, 3);
    EXPECT_TRUE(instance->HasFlag(kInstFlagBBoxDirty));
}

TEST_F(InstanceTest, SpriteChangeResetsAnImageIndexPastTheNewFrameCount)
{
    AddSprite(0, 10);
    AddSprite(1, 3);
    CInstance* instance = NewInstance(100005);
    CInstance_SetSpriteIndex(instance, 0);
    CInstance_SetImageIndex(instance, 5.0f);
    instance->m_pendingImageAdd = 0.25f;
    instance->m_Instflags &= ~kInstFlagBBoxDirty;
    CInstance_SetSpriteIndex(instance, 0);  // the same sprite: nothing changes
    EXPECT_FLOAT_EQ(instance->i_imageindex, 5.0f);
    EXPECT_FLOAT_EQ(instance->m_pendingImageAdd, 0.25f);
    EXPECT_FALSE(instance->HasFlag(kInstFlagBBoxDirty));
    CInstance_SetSpriteIndex(instance, 1);
    EXPECT_FLOAT_EQ(instance->i_imageindex, 0.0f);
    EXPECT_FLOAT_EQ(instance->m_pendingImageAdd, 0.0f);
    EXPECT_TRUE(instance->HasFlag(kInstFlagBBoxDirty));

    // The box follows the sprite, scale and position once recomputed.
    CInstance_SetImageXScale(instance, 2.0f);
    CInstance_SetPosition(instance, 10.0f, 20.0f);
    CInstance_UpdateBoundingBox(instance, false);
    EXPECT_FLOAT_EQ(instance->i_bbox[BBOX_LEFT], 10.0f);
    EXPECT_FLOAT_EQ(instance->i_bbox[BBOX_RIGHT], 42.0f);
    EXPECT_FLOAT_EQ(instance->i_bbox[BBOX_TOP], 20.0f);
    EXPECT_FLOAT_EQ(instance->i_bbox[BBOX_BOTTOM], 28.0f);
    EXPECT_FALSE(instance->HasFlag(kInstFlagBBoxDirty));
}

TEST_F(InstanceTest, PathPositionsAreClampedAndAlarmsBounded)
{
    CInstance* instance = NewInstance(100006);
    struct Case {
        float written;
        float stored;
    };
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f}}) {
        CInstance_SetPathPosition(instance, c.written);
        EXPECT_FLOAT_EQ(CInstance_GetPathPosition(instance), c.stored);
        CInstance_SetPathPositionPrevious(instance, c.written);
        EXPECT_FLOAT_EQ(CInstance_GetPathPositionPrevious(instance), c.stored);
    }
    ASSERT_NE(instance->pPath, nullptr);
    EXPECT_EQ(CInstance_GetPathIndex(instance), -1);
    EXPECT_FLOAT_EQ(CInstance_GetPathScale(instance), 0.0f);  // a made state starts at 0
    EXPECT_FLOAT_EQ(CInstance_GetTimelineSpeed(instance), 1.0f);

    CInstance_SetAlarm(instance, 11, 30);
    CInstance_SetAlarm(instance, 12, 30);
    CInstance_SetAlarm(instance, -1, 30);
    EXPECT_EQ(CInstance_GetAlarm(instance, 11), 30);
    EXPECT_EQ(CInstance_GetAlarm(instance, 12), -1);
    EXPECT_EQ(CInstance_GetAlarm(instance, -1), -1);
}

TEST_F(InstanceTest, IdTableTellsApartIdsThatShareABucket)
{
    EXPECT_EQ(Instance_FindById(-1), nullptr);
    CInstance* first = NewInstance(100000);
    CInstance* second = NewInstance(100512);
    EXPECT_EQ(100000 & 511, 160);
    EXPECT_EQ(100512 & 511, 160);
    EXPECT_EQ(Instance_FindById(100000), first);
    EXPECT_EQ(Instance_FindById(100512), second);
    EXPECT_EQ(Instance_FindById(101024), nullptr);
}

TEST_F(InstanceTest, CopyTakesTheSourceStateAndIndependentMembers)
{
    AddObject(5, "obj_player");
    CInstance* source = NewInstance(100010, 5, 8.0f, 9.0f);
    CInstance_SetAlarm(source, 3, 60);
    CInstance_SetDirection(source, 45.0f);
    source->m_Instflags |= kInstFlagOnLayer;
    source->m_layerID = 7;
    KZObjectBase_AddReal(source, "hp", 42.0, 0);
    KZObjectBase_AddString(source, "name", "hero", 0);

    CInstance* copy = NewInstance(100011);
    CInstance_CopyFrom(copy, source, true);
    EXPECT_EQ(copy->i_id, 100010);
    EXPECT_FLOAT_EQ(copy->i_x, 8.0f);
    EXPECT_FLOAT_EQ(copy->i_direction, 45.0f);
    EXPECT_EQ(CInstance_GetAlarm(copy, 3), 60);
    EXPECT_EQ(copy->m_layerID, 7);
    EXPECT_EQ(copy->m_pObject, source->m_pObject);
    EXPECT_EQ(source->m_pObject->instances.count, 2);

    // instance_copy's part: its own id back and no layer bit.
    Instance_RemoveFromIdTable(copy);
    copy->i_id = 100011;
    Instance_AddToIdTable(copy);
    copy->m_Instflags &= ~kInstFlagOnLayer;

    RValue* hp = KZObjectBase_FindMember(copy, "hp");
    ASSERT_NE(hp, nullptr);
    EXPECT_DOUBLE_EQ(hp->real, 42.0);
    hp->real = 1.0;
    EXPECT_DOUBLE_EQ(KZObjectBase_FindMember(source, "hp")->real, 42.0);
    EXPECT_STREQ(RValue_StringText(KZObjectBase_FindMember(copy, "name")), "hero");
    EXPECT_FALSE(copy->HasFlag(kInstFlagOnLayer));
    EXPECT_TRUE(source->HasFlag(kInstFlagOnLayer));
}

TEST_F(InstanceTest, ActivationQueuesChangesOnlyAcrossLists)
{
    CInstance* instance = NewInstance(100020);
    g_ActiveListDirty = false;
    CInstance_Deactivate(instance);
    EXPECT_TRUE(instance->HasFlag(kInstFlagDeactivated));
    EXPECT_EQ(g_ActivationChanges.Count(), 1);
    EXPECT_TRUE(g_ActiveListDirty);
    CInstance_Deactivate(instance);
    EXPECT_EQ(g_ActivationChanges.Count(), 1);
    g_ActivationChanges.Clear();
    // Still stored on the active list: activating it queues nothing.
    CInstance_Activate(instance);
    EXPECT_FALSE(instance->HasFlag(kInstFlagDeactivated));
    EXPECT_EQ(g_ActivationChanges.Count(), 0);
    instance->m_Instflags |= kInstFlagOnDeactivatedList;
    CInstance_Activate(instance);
    EXPECT_EQ(g_ActivationChanges.Count(), 1);
}

TEST_F(InstanceTest, CollectedInstanceLeavesTheIdTableAndItsObjectsLists)
{
    CObject* object = AddObject(6, "obj_enemy");
    CInstance* instance = NewInstance(100030, 6);
    KZObjectBase* member = NewStruct();
    Store(instance, "target", member);
    CWeakRef* watch = Watch(instance);
    ASSERT_EQ(object->instances.count, 1);
    Collect(4);
    EXPECT_EQ(watch->m_target, instance);  // rooted: alive
    GC_RemoveRoot(instance);
    Collect(4);
    EXPECT_EQ(watch->m_target, nullptr);
    EXPECT_EQ(Instance_FindById(100030), nullptr);
    EXPECT_EQ(object->instances.count, 0);
    EXPECT_EQ(object->allInstances.count, 0);
}

class ThreadedInstanceTest : public InstanceTest {
protected:
    bool Threaded() const override { return true; }
};

TEST_F(ThreadedInstanceTest, CollectorThreadFreesInstancesUnlinkedOnTheMainThread)
{
    CObject* object = AddObject(6, "obj_enemy");
    for (int32_t i = 0; i < 50; ++i) {
        CInstance* instance = NewInstance(100100 + i, 6);
        KZObjectBase_AddString(instance, "tag", "x", 0);
        GC_RemoveRoot(instance);
        g_DepthChanges.AddUnique(instance);
    }
    Collect(4);
    EXPECT_EQ(object->instances.count, 0);
    EXPECT_EQ(g_DepthChanges.Count(), 0);
    EXPECT_EQ(Instance_FindById(100100), nullptr);
}

}  // namespace
