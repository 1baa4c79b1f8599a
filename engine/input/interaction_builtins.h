// The interaction family of built-ins: keyboard and mouse queries and
// clearing, the key map, the physical key state and synthesised key
// strokes, message, question and input dialogs, file dialogs and the
// high-score table; the registrar that enters them ("Interaction.."); and the
// pointer-device built-ins (device_mouse_*, device_*) whose registration
// belongs to the miscellaneous family.
// Invariant: the registrar enters exactly the 46 names of its table, in that
// order, with those argument counts.
// Main thread only. May call: the input state, dialogs, high scores, the
// built-in registry and argument getters, value printing, the error report,
// os_keys.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

using InteractionHandler = void (*)(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

struct InteractionBuiltin {
    const char* name;
    InteractionHandler handler;
    int32_t argumentCount;
};

// The "Interaction.." family's table, in registration order (46 entries).
const InteractionBuiltin* Interaction_Builtins(int32_t* count);
void Interaction_RegisterBuiltins();
// The pointer-device built-ins, for the registrar that enters them.
const InteractionBuiltin* DeviceInput_Builtins(int32_t* count);

// The message pump that clearing built-ins run first (the runner's).
void Interaction_SetMessagePump(void (*pump)());

// keyboard_check's body: 0 no key held, 1 any key, 2-255 that key.
bool Keyboard_Check(int32_t key);
// The shared bodies of the mouse-button built-ins: 0 no button, -1 any.
bool IO_MouseCheckButton(int32_t button, int32_t device);
bool IO_MouseCheckButtonPressed(int32_t button, int32_t device);
bool IO_MouseCheckButtonReleased(int32_t button, int32_t device);

// The window-to-GUI transform (4 x 4, row-major); the identity until the
// GUI size is set.
void Gui_SetWindowToGuiTransform(const float matrix[16]);
