// A whole game as a save holds it: the header of game-wide values, the
// globals, the cameras, every run-time room with its tiles, layers and
// instances, and the virtual keys' block. SavedGame_Write writes the running
// game; SavedGame_Read reads a save into a SavedGame (plain memory, nothing
// of the running game touched) and SavedGame_Apply swaps it in. A load that
// fails anywhere in the read leaves the game exactly as it was.
// Invariant: a SavedGame that SavedGame_Read accepted applies without
// failing: its global count is the running game's, every instance names an
// existing object, every present room an index of the room table.
// Least parts, until their systems exist: no cameras (a count of 0 is
// written, a save holding one is refused), no layers (0 written, read ones
// dropped), the virtual keys' block written empty and skipped on reading,
// the display not fitted to a loaded room.
// May call: rooms, instances and their records, the room table and
// transitions, the collision tree, the globals, the run state, the header,
// the saved-value reader and writer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/world/instance_record.h"
#include "engine/world/room.h"

class IBuffer;

constexpr int32_t kSavedGameMark = 852;

// Game-wide values the save carries that live above this layer (the
// cursor, the draw-events switch, whether show_score was assigned): the
// runner installs these; unset, 0 is written (-1 for the cursor sprite) and
// the loaded value is dropped.
enum class SavedRunValue : int32_t { CursorSprite, CursorFrame, DrawEvents, ShowScoreAssigned };
struct SavedRunValueHooks {
    int32_t (*get)(SavedRunValue which) = nullptr;
    void (*set)(SavedRunValue which, int32_t value) = nullptr;
};
extern SavedRunValueHooks g_SavedRunValueHooks;

struct SavedHeader {
    int32_t gameId = 0;
    int32_t room = -1;
    int32_t pendingRoom = -1;
    int32_t transitionKind = 0;
    int32_t score = 0;
    int32_t showScore = 0;
    int32_t showScoreAssigned = 0;
    std::string captionScore;
    int32_t lives = 0;
    int32_t showLives = 0;
    std::string captionLives;
    double health = 0.0;
    int32_t showHealth = 0;
    std::string captionHealth;
    int32_t cursorSprite = -1;
    int32_t cursorFrame = 0;
    int32_t drawEvents = 1;
};

struct SavedRoom {
    std::string caption;
    int32_t width = 0;
    int32_t height = 0;
    int32_t speed = 0;
    int32_t persistent = 0;
    uint32_t colour = 0;
    int32_t showColour = 0;
    std::string creationCodeText;
    std::array<RoomBackground, kRoomBackgroundCount> backgrounds;
    int32_t enableViews = 0;
    std::array<RoomView, kRoomViewCount> views;
    std::vector<RoomTile> tiles;
    std::vector<InstanceRecord> active;
    std::vector<InstanceRecord> deactivated;
};

struct SavedGame {
    SavedHeader header;
    std::vector<SavedValue> globals;
    std::vector<int32_t> globalFlags;
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    // By room index; null where no run-time room was saved.
    std::vector<std::unique_ptr<SavedRoom>> rooms;
};

// Sections 1 to 5 at the buffer's cursor.
void SavedGame_Write(IBuffer* buffer);
// False, with the reason in *error (naming the offset), for anything short,
// damaged or not of this game.
bool SavedGame_Read(IBuffer* buffer, SavedGame* out, std::string* error);
void SavedGame_Apply(SavedGame& saved);
