// The room the step runs. Least form: the room record, its instance lists,
// layers and views come with rooms and instances; until a room exists the
// step's per-room work has nothing to walk.
#pragma once

#include <cstdint>

class CInstance;

// A room's list of instances, linked through the instances' own m_pNext and
// m_pPrev (an instance is on at most one room list at a time).
struct RoomInstanceList {
    CInstance* m_pFirst = nullptr;
    CInstance* m_pLast = nullptr;
    int32_t m_Count = 0;

    void Append(CInstance* instance);
    void Remove(CInstance* instance);
};

class CRoom {
public:
    bool HasPhysicsWorld() const { return false; }
    void FlushPendingDestroys(bool withStamped);
    void ScrollViews();
    void UpdateLayers();
    void ApplyActivationChanges();

    // Active instances in room order, and the deactivated ones.
    RoomInstanceList m_Active;
    RoomInstanceList m_Deactive;
};

// Null between rooms.
extern CRoom* g_CurrentRoom;
void Run_SetCurrentRoom(CRoom* room);
