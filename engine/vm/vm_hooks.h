// What the vm needs of the layers above it at run time: the current room's
// name for reports, and what a fatal report does to the game (clear the
// input, end the game at once), whether the game is ending, and the window
// system's Code Error dialog. The world and the runner fill it at start-up
// (Engine_InstallHooks); every entry has a neutral default, so a bare vm
// (its own tests) works without them.
// May call: nothing (it is a table).
#pragma once

#include <cstdint>

class CInstance;
class KZObjectBase;
struct ErrorDialogRecord;

struct VmHooks {
    // The current room's name, or null.
    const char* (*currentRoomName)();
    // Forgets the keys and buttons held when a report shows.
    void (*clearInput)();
    // A fatal report ends the game now (no more steps).
    void (*endGameNow)();
    // True once the game is ending: the global scripts stop running.
    bool (*gameEnding)();
    // The first instance (or struct, for self and other) a target names.
    KZObjectBase* (*firstInstanceOfTarget)(CInstance* self, CInstance* other, int32_t target);
    // The window system's Code Error dialog: true when "Abort" was chosen.
    // Null without one (the text then goes to standard error).
    bool (*showErrorDialog)(const ErrorDialogRecord& record);
};

extern VmHooks g_VmHooks;

void VmHooks_Reset();
