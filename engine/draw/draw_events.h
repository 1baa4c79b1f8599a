// The draw-type events of a frame: each event (type 8 and a number) run on
// every instance that has it, layer by layer from the deepest layer to the
// shallowest, with each layer's effect callbacks, shader and begin/end
// scripts around it; the Pre Draw variant that clears the window just
// before the first instance's event; and the pieces the walks share
// (layer scripts, layer effect calls, shaders by index).
// Least form: layers carry no effects yet; the shaders are reached through
// the shader_set and shader_reset built-ins when they are registered.
// Main thread only, inside the frame's drawing.
// May call: the room's layers, event dispatch, scripts and methods, the
// per-event object lists, the renderer's cull rectangle and draw depth.
#pragma once

#include <cstdint>

#include "engine/render/render_state.h"
#include "engine/render/shader_state.h"

struct CRoomLayer;
struct RValue;

// The event numbers of the draw type (8).
constexpr int32_t kEventDrawType = 8;
constexpr int32_t kDrawNormal = 0;
constexpr int32_t kDrawGui = 64;
constexpr int32_t kDrawBegin = 72;
constexpr int32_t kDrawEnd = 73;
constexpr int32_t kDrawGuiBegin = 74;
constexpr int32_t kDrawGuiEnd = 75;
constexpr int32_t kDrawPre = 76;
constexpr int32_t kDrawPost = 77;

// Visible, and neither deleted, deactivated nor waiting to be destroyed.
constexpr uint32_t kDrawnFlagsMask = 0x100013u;
constexpr uint32_t kDrawnFlagsValue = 0x10u;

void DrawEvent_Fire(const CullRectangle& cull, int32_t type, int32_t number);
// As DrawEvent_Fire; with clearFirst the current target is cleared to the
// window colour right before the first event runs. True when it cleared.
bool DrawEvent_FirePreDraw(const CullRectangle& cull, int32_t type, int32_t number, bool clearFirst);

// Calls the layer effect's "layer_begin" or "layer_end". Least form: no
// layer holds an effect, so nothing is called.
void Layer_CallEffectMethod(CRoomLayer* layer, const char* name, int32_t type, int32_t number);
// Runs a layer's begin or end script: a method is called with the camera
// scripts' instance as self; otherwise the value is a script id (-1 runs
// nothing) run with the layer script instance as self and other, which is
// on the layer for the call. The current event is (layer id, type, number)
// meanwhile.
void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t number);
// The instance layer scripts run under, made on first use.
class CInstance* Layer_ScriptInstance();
// shader_set with the index (nothing for -1); Shader_Reset (the
// renderer's) undoes it.
void Shader_SetByIndex(int32_t index);
// The draw depth a layer's contents take: the forced depth when forcing is
// on, else the layer's own.
void Layer_ApplyDrawDepth(const CRoomLayer* layer);
