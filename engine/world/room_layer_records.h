// The records of room layers: a room's layers (CRoomLayer), each layer's
// elements (a CRoomLayerElement header followed by its kind's fields), a
// layer's effect description, and the room's part of the layer state (the
// layer list, the three id maps and the element cache) that CRoom holds.
// Layers and elements come from the pools (room_layer_pools.h) and go back
// to them; a default-made record holds its pool defaults.
// Invariants: a layer list runs by ascending depth from head to tail; a
// layer's element list holds, in order, the instance elements whose
// instances are not deactivated, the elements of the other kinds, then the
// instance elements of deactivated instances. A name or tile pointer whose
// owned_ storage is empty points into the loaded game data (never freed or
// written).
// May call: the value model and the collector (the script values).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/world/int_hash_map.h"

class CInstance;
class Layer_GCProxy;
struct CRoomLayer;

// Element kinds. 3 is an older tile-map form that nothing makes.
constexpr uint32_t kLayerElementBackground = 1;
constexpr uint32_t kLayerElementInstance = 2;
constexpr uint32_t kLayerElementOldTilemap = 3;
constexpr uint32_t kLayerElementSprite = 4;
constexpr uint32_t kLayerElementTilemapKind = 5;
constexpr uint32_t kLayerElementParticleSystem = 6;
constexpr uint32_t kLayerElementTile = 7;
constexpr uint32_t kLayerElementSequence = 8;

struct CRoomLayerElement {
    uint32_t kind = 0;
    int32_t id = -1;
    bool created = false;
    const char* name = nullptr;  // never owned
    CRoomLayer* layer = nullptr;
    CRoomLayerElement* next = nullptr;
    CRoomLayerElement* previous = nullptr;
};

struct CRoomLayerBackgroundData {
    bool visible = false;
    bool foreground = false;
    int32_t sprite = -1;
    bool htiled = false;
    bool vtiled = false;
    float xscale = 1.0f;
    float yscale = 1.0f;
    bool stretch = false;
    uint32_t blend = 0;  // RGB in the low 24 bits
    float alpha = 0.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 0.0f;
    int32_t speedType = 0;  // 1: frames per game frame; else per second
};

struct CRoomLayerBackgroundElement : CRoomLayerElement {
    CRoomLayerBackgroundElement() { kind = kLayerElementBackground; }
    std::unique_ptr<CRoomLayerBackgroundData> data;  // null until built
};

struct CRoomLayerInstanceElement : CRoomLayerElement {
    CRoomLayerInstanceElement() { kind = kLayerElementInstance; }
    int32_t instanceId = -1;
    CInstance* instance = nullptr;  // null until bound
};

struct CRoomLayerSpriteElement : CRoomLayerElement {
    CRoomLayerSpriteElement() { kind = kLayerElementSprite; }
    int32_t sprite = -1;
    float framePosition = 0.0f;
    float framePositionFactor = 1.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float angle = 0.0f;
    uint32_t blend = 0xFFFFFFFFu;
    float alpha = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
};

struct CRoomLayerTilemapElement : CRoomLayerElement {
    CRoomLayerTilemapElement() { kind = kLayerElementTilemapKind; }
    int32_t tileset = -1;
    float x = 0.0f;
    float y = 0.0f;
    int32_t width = 0;   // cells
    int32_t height = 0;  // cells
    float frame = 0.0f;  // the tile set's animation clock
    // width x height tile words, row by row: ownedTiles' words, or (with
    // ownedTiles empty) words inside the game data, never freed or written.
    uint32_t* tiles = nullptr;
    std::unique_ptr<uint32_t[]> ownedTiles;
    uint32_t tileMask = 0x7FFFFFFFu;

    // Takes width x height words as the element's own.
    void SetOwnedTiles(std::unique_ptr<uint32_t[]> words, int32_t newWidth, int32_t newHeight);
    // Resizes to w x h cells (each at least 1), keeping the overlapping
    // rectangle and zeroing the rest; nothing when the size is unchanged or
    // w x h words would not fit in memory's index range.
    void Resize(int32_t w, int32_t h);
};

struct CRoomLayerParticleElement : CRoomLayerElement {
    CRoomLayerParticleElement() { kind = kLayerElementParticleSystem; }
    int32_t system = -1;  // the live system's id once created
    int32_t resource = -1;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float angle = 0.0f;
    uint32_t blend = 0xFFFFFFu;
    float alpha = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
};

struct CRoomLayerTileElement : CRoomLayerElement {
    CRoomLayerTileElement() { kind = kLayerElementTile; }
    bool visible = false;  // set when built from room data
    int32_t sprite = -1;   // the sprite or background cut from
    float x = 0.0f;
    float y = 0.0f;
    int32_t width = 0;  // region in pixels
    int32_t height = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float angle = 0.0f;
    uint32_t blend = 0xFFFFFFFFu;
    float alpha = 1.0f;
    int32_t sourceX = 0;
    int32_t sourceY = 0;
};

// Bits of CRoomLayerSequenceElement::changedParameters.
constexpr uint64_t kSequenceElementChangedAngle = 0x100;
constexpr uint64_t kSequenceElementChangedPosition = 0x4000;
constexpr uint64_t kSequenceElementChangedScale = 0x8000;
constexpr uint64_t kSequenceElementChangedHead = 0x1000000000000ull;

struct CRoomLayerSequenceElement : CRoomLayerElement {
    CRoomLayerSequenceElement() { kind = kLayerElementSequence; }
    int32_t sequence = -1;
    int32_t sequenceInstance = -1;  // the live instance's id once created
    float speed = 1.0f;
    int32_t speedType = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float angle = 0.0f;
    uint32_t blend = 0xFFFFFFFFu;
    float alpha = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float headPosition = 0.0f;
    uint64_t changedParameters = 0;
};

// One parameter of a layer's effect: values of one kind.
constexpr uint32_t kLayerEffectParamFloat = 1;
constexpr uint32_t kLayerEffectParamInt = 2;
constexpr uint32_t kLayerEffectParamByte = 3;
constexpr uint32_t kLayerEffectParamString = 4;

struct CLayerEffectParam {
    std::string name;
    uint32_t kind = kLayerEffectParamFloat;
    int32_t count = 0;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<uint8_t> bytes;
    std::vector<std::string> strings;
};

// The effect a layer from data carries.
struct CLayerEffectInfo {
    std::string type;
    std::vector<CLayerEffectParam> params;
    bool singleLayer = true;  // false: the effect acts on every layer of its type
};

struct CRoomLayerElementList {
    CRoomLayerElement* head = nullptr;
    CRoomLayerElement* tail = nullptr;
    int32_t count = 0;
};

struct CRoomLayer {
    CRoomLayer();

    int32_t id = -1;
    int32_t depth = 0;  // larger is further back
    float x = 0.0f;
    float y = 0.0f;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    bool visible = true;
    bool beingRemoved = false;
    bool dynamic = false;  // made by the layer system to hold things at a depth
    // ownedName's characters, or (ownedName empty) a name inside the game
    // data; null for none.
    const char* name = nullptr;
    std::unique_ptr<char[]> ownedName;
    RValue beginScript;  // real -1 for none
    RValue endScript;
    bool fxEnabled = true;
    bool fxRequested = true;
    RValue effect;  // undefined, or an effect object
    std::unique_ptr<CLayerEffectInfo> effectInfo;
    int32_t shader = -1;
    int32_t effectParticleSystem = -1;
    CRoomLayerElementList elements;
    CRoomLayer* next = nullptr;
    CRoomLayer* previous = nullptr;
    Layer_GCProxy* proxy = nullptr;

    // Stores an owned copy of the name (null clears it).
    void SetName(const char* text);
    // Points the name at characters that outlive the layer (the game data).
    void SetDataName(const char* text);

    // The script values (layer_script_values.cpp). The script setters report
    // "<builtin> :: invalid script reference" for a value that names no
    // script, and store it all the same when that report returns.
    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
    void SetEffect(const RValue* value);
    bool HasBeginScript() const;
    bool HasEndScript() const;
    // Frees what the layer owns, detaches its proxy (the collector frees
    // it) and brings every field back to its default.
    void Release();
};

struct CRoomLayerList {
    CRoomLayer* head = nullptr;
    CRoomLayer* tail = nullptr;
    int32_t count = 0;
};

// A room's part of the layer state.
struct CRoomLayerState {
    CRoomLayer* head = nullptr;
    CRoomLayer* tail = nullptr;
    int32_t count = 0;
    IntHashMap<CRoomLayer> layerIdMap;
    IntHashMap<CRoomLayerElement> elementIdMap;
    IntHashMap<CRoomLayerInstanceElement> instanceIdMap;  // by instance id
    CRoomLayerElement* elementCache = nullptr;            // found last by id
};

// Sets each map up at its present capacity (empty).
void RoomLayerIdMap_Init(IntHashMap<CRoomLayer>* map);
void RoomElementIdMap_Init(IntHashMap<CRoomLayerElement>* map);
void RoomInstanceElementMap_Init(IntHashMap<CRoomLayerInstanceElement>* map);
