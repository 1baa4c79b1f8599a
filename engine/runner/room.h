// The room the step runs. Least form: the room record, its instance lists,
// layers and views come with rooms and instances; until a room exists the
// step's per-room work has nothing to walk.
#pragma once

class CRoom {
public:
    bool HasPhysicsWorld() const { return false; }
    void FlushPendingDestroys(bool withStamped);
    void ScrollViews();
    void UpdateLayers();
    void ApplyActivationChanges();
};

// Null between rooms.
extern CRoom* g_CurrentRoom;
void Run_SetCurrentRoom(CRoom* room);
