// The readable model of a game data file: what the writer turns into chunks.
// Code is named, never numbered: every code reference (a script's code, an
// event's code, the global-script and game-end lists, code locals) is the
// compiled function's name, and its code index is that name's position in
// `code`. Object references (parent, mask, collision partner) and sprites are
// plain indices. An empty text stands for "no string" (offset 0) wherever the
// format allows none. Plain data; no dependency beyond the standard library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The header chunk (GEN8). Fields the format marks as kept are written as zero.
struct GeneralInfo {
    bool quiet = false;             // byte 0: no debugger events
    std::string configName;         // empty: the loader's "Default"
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 0;
    uint32_t gameId = 0;
    std::string gameName;
    uint32_t windowWidth = 640;     // V >= 8
    uint32_t windowHeight = 480;    // V >= 8
    uint32_t flags = 0;             // V >= 8
    std::string displayName;        // V >= 10
    std::vector<int32_t> roomOrder; // first entry: the first room
    float gameSpeed = 60.0f;        // V >= 14
};

// One entry of the code list. Compiled games carry no bytecode: the entry then
// only names its compiled function.
struct CodeEntry {
    std::string name;
    uint16_t locals = 0;
    uint16_t arguments = 0;    // below 8192 (13 bits)
    uint8_t argumentFlags = 0; // below 8 (the argument word's top 3 bits)
    std::vector<uint32_t> bytecode;
};

struct ScriptEntry {
    std::string name;
    std::string code;        // compiled function name, e.g. "vsl_Script_init"
    bool constructor = false; // marks the code index with bit 31
};

struct PhysicsPoint {
    float x = 0;
    float y = 0;
};

// Written from format version 6 on; friction, awake and kinematic from 9 on.
struct ObjectPhysics {
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shape = 0;
    float density = 0;
    float restitution = 0;
    int32_t collisionGroup = 0;
    float linearDamping = 0;
    float angularDamping = 0;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<PhysicsPoint> points;
};

struct EventEntry {
    int32_t type = 0;   // 0 to kEventTypeCount - 1
    int32_t number = 0; // sub-event; for collisions the other object's index
    std::string code;   // empty: the event runs nothing (code index -1)
};

struct ObjectEntry {
    std::string name;
    int32_t sprite = -1;
    bool visible = true;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    ObjectPhysics physics;
    std::vector<EventEntry> events;
};

// Every object record carries one event list per type, empty or not.
constexpr int32_t kEventTypeCount = 15;

struct VariableEntry {
    std::string name;
    int32_t instanceType = -1; // V >= 15
    int32_t id = 0;            // V >= 15
    uint32_t occurrences = 0;
    uint32_t firstOccurrence = 0;
};

struct VariableSection {
    uint32_t globalCount = 0;   // V >= 15 header
    uint32_t instanceCount = 0; // V >= 15 header (0 is read as 2)
    uint32_t maxLocals = 0;     // V >= 15 header
    std::vector<VariableEntry> entries;
};

struct FunctionEntry {
    std::string name;
    uint32_t occurrences = 0;
    uint32_t firstOccurrence = 0;
};

// The local variable names of one code entry (V >= 15).
struct CodeLocalsDescription {
    std::string code; // a name of the code list
    std::vector<std::string> locals;
};

struct FunctionSection {
    std::vector<FunctionEntry> entries;
    std::vector<CodeLocalsDescription> codeLocals; // V >= 15
};

// Rooms (ROOM). Code is named as elsewhere; an empty name is no code (-1).
struct RoomBackgroundEntry {
    bool visible = false;
    bool foreground = false;
    int32_t background = -1;
    int32_t x = 0;
    int32_t y = 0;
    bool htiled = true;
    bool vtiled = true;
    int32_t hspeed = 0;
    int32_t vspeed = 0;
    bool stretch = false;
};

struct RoomViewEntry {
    bool visible = false;
    int32_t xview = 0;
    int32_t yview = 0;
    int32_t wview = 640;
    int32_t hview = 480;
    int32_t xport = 0;
    int32_t yport = 0;
    int32_t wport = 640;
    int32_t hport = 480;
    int32_t hborder = 32;
    int32_t vborder = 32;
    int32_t hspeed = -1;
    int32_t vspeed = -1;
    int32_t object = -1;
};

// A placed instance. object < 0 places nothing.
struct RoomInstanceEntry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t object = -1;
    int32_t id = 0;
    std::string creationCode;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float imageSpeed = 1.0f;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFFu; // low 24 bits blend, top byte alpha
    float angle = 0.0f;
    std::string preCreationCode;
};

struct RoomTileEntry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t background = -1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t id = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
};

// A room's layers (format level 2 and up). Colours hold the blend in the
// low 24 bits and the alpha in the top byte.
struct RoomLayerEffectProperty {
    int32_t type = 0; // 0 float, 1 colour ("#AARRGGBB"), 2 texture
    std::string name;
    std::string value;
};

struct RoomLayerBackgroundEntry {
    bool visible = true;
    bool foreground = false;
    int32_t sprite = -1;
    bool htiled = false;
    bool vtiled = false;
    bool stretch = false;
    uint32_t colour = 0xFFFFFFFFu;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
};

// A legacy tile placed on an asset layer.
struct RoomLayerTileEntry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t sprite = -1; // the sprite or background cut from
    int32_t sourceX = 0;
    int32_t sourceY = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0; // stored, unread by the engine
    int32_t id = 0;    // stored, unread by the engine
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
};

// A sprite or a sequence placed on an asset layer (one layout); frame is
// the sprite's image index or the sequence's head position.
struct RoomLayerSpriteEntry {
    std::string name;
    int32_t index = -1;
    int32_t x = 0;
    int32_t y = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
    float speed = 1.0f;
    int32_t speedType = 0;
    float frame = 0.0f;
    float angle = 0.0f;
};

struct RoomLayerParticleEntry {
    std::string name;
    int32_t index = -1;
    int32_t x = 0;
    int32_t y = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
    float angle = 0.0f;
};

// A tile map: width x height tile words in row order, stored run-length
// encoded. Non-empty `encoded` is written as the stored words instead of
// encoding `tiles` (streams the encoder would not make).
struct RoomLayerTileMapEntry {
    int32_t tileSet = -1;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> tiles;
    std::vector<uint8_t> encoded;
};

enum class RoomLayerType : int32_t {
    Background = 1,
    Instances = 2,
    Assets = 3,
    TileMap = 4,
    Effect = 6,
};

// One layer record; the type picks which of the type blocks is written.
struct RoomLayerEntry {
    std::string name;
    int32_t id = 0;
    int32_t type = static_cast<int32_t>(RoomLayerType::Instances); // any value is written as given
    int32_t depth = 0;
    float x = 0.0f;
    float y = 0.0f;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    bool visible = true;
    bool fxEnabled = true;
    std::string effectType; // empty: no effect
    std::vector<RoomLayerEffectProperty> properties;
    RoomLayerBackgroundEntry background;       // type 1
    std::vector<int32_t> instances;            // type 2: ids of the room's placed instances
    std::vector<RoomLayerTileEntry> tiles;     // type 3, in this order
    std::vector<RoomLayerSpriteEntry> sprites;
    std::vector<RoomLayerSpriteEntry> sequences;
    std::vector<RoomLayerParticleEntry> particles;
    RoomLayerTileMapEntry tileMap;             // type 4
};

struct RoomEntry {
    std::string name;
    std::string caption;
    int32_t width = 640;
    int32_t height = 480;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    std::string creationCode;
    bool enableViews = false;
    bool clearViewportBackground = false;
    bool clearDisplayBuffer = true;
    // 1 and up; 2 adds the layer list field, 3 the sequence list.
    int32_t formatLevel = 1;
    bool physicsWorld = false;
    float gravityX = 0.0f;
    float gravityY = 10.0f;
    float pixelsToMeters = 0.1f;
    std::vector<RoomBackgroundEntry> backgrounds;
    std::vector<RoomViewEntry> views;
    std::vector<RoomInstanceEntry> instances;
    std::vector<RoomTileEntry> tiles;
    // Written from format level 2 on (an empty list is a zero field).
    std::vector<RoomLayerEntry> layers;
};

// A frame's place on a texture page (TPAG): eleven 16-bit fields, 22 bytes.
struct TexturePageEntryDescription {
    uint16_t sourceX = 0;
    uint16_t sourceY = 0;
    uint16_t sourceWidth = 0;
    uint16_t sourceHeight = 0;
    uint16_t targetX = 0;
    uint16_t targetY = 0;
    uint16_t targetWidth = 0;
    uint16_t targetHeight = 0;
    uint16_t boundingWidth = 0;
    uint16_t boundingHeight = 0;
    uint16_t texturePage = 0;
};

// A texture page (TXTR): its encoded image ("fioq", "2zoq", PNG, GIF or
// JPEG bytes), or none when the page lives in a page file of its group.
struct TexturePageDescription {
    uint32_t flags = 0;  // bit 0: the decoder may scale the page down
    uint32_t mipLevels = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pageNumber = 0;
    std::vector<uint8_t> image;
};

// An embedded image (EMBI): a name and a texture page entry index (-1 none).
struct EmbeddedImageDescription {
    std::string name;
    int32_t texturePageEntry = -1;
};

// The head of a sprite's frame sequence (the record's tracks stay empty).
struct SpriteSequenceEntry {
    int32_t loopMode = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    float length = 1.0f;
    int32_t xOrigin = 0;
    int32_t yOrigin = 0;
    float volume = 1.0f;
};

struct NineSliceEntry {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool enabled = false;
    int32_t tileModes[5] = {0, 0, 0, 0, 0};
};

// A sprite (SPRT). layout 0 is the legacy record with its frame count at 60
// (0 at 56); layout -1 the legacy record with the count at 56; 1 to 3 the
// versioned record of that version. Frames index `texturePageEntries`, -1
// for no entry; each mask is height rows of (width + 7) / 8 bytes.
struct SpriteEntry {
    std::string name;
    int32_t width = 1;
    int32_t height = 1;
    int32_t bboxLeft = 0;
    int32_t bboxTop = 0;
    int32_t bboxRight = 0;
    int32_t bboxBottom = 0;
    bool transparent = true;
    bool smooth = false;
    bool preload = true;
    int32_t bboxMode = 0;
    int32_t collisionKind = 1;
    int32_t xOrigin = 0;
    int32_t yOrigin = 0;
    int32_t layout = 0;
    int32_t kind = 0;                // versioned layouts: 0 bitmap, 1 vector, 2 skeletal
    float playbackSpeed = 30.0f;     // versioned layouts
    int32_t playbackSpeedType = 0;   // versioned layouts
    std::vector<int32_t> frames;
    std::vector<std::vector<uint8_t>> masks;
    std::optional<SpriteSequenceEntry> sequence;  // layout 2 and 3
    std::optional<NineSliceEntry> nineSlice;      // layout 3
};

// A timeline's moment: its step and the code it runs (empty: no code).
struct TimelineMomentEntry {
    int32_t step = 0;
    std::string code;
};

// A timeline (TMLN). Moments are written in the order given; the loader
// wants the steps ascending.
struct TimelineEntry {
    std::string name;
    std::vector<TimelineMomentEntry> moments;
};

// The options chunk (OPTN), current layout.
struct OptionsEntry {
    int32_t layoutVersion = 2;
    uint64_t flags = 0;
    uint32_t windowColour = 0;
};

// The language table (LANG). An empty text is written as no string (0).
struct LanguageEntry {
    std::string first;
    std::string second;
    std::vector<std::string> texts; // one per key
};

struct LanguageSection {
    std::vector<std::string> keys;
    std::vector<LanguageEntry> languages;
};

// Asset tags (TAGS): the tag texts, then each tagged asset by kind and index.
struct TaggedAsset {
    int32_t kind = 0;
    int32_t index = 0;
    std::vector<std::string> tags;
};

struct TagSection {
    uint32_t version = 1;
    std::vector<std::string> tags;
    std::vector<TaggedAsset> assets;
};

// A shader stage declared once: the writer turns it into the GLSL 330 core
// declarations put before `body` and into the reflection lists the runtime
// reads (uniform blocks laid out by std140).
struct ShaderMemberDecl {
    std::string name;
    std::string type;      // float, int, vec2..vec4, ivec2..ivec4, mat4
    int32_t arraySize = 0; // 0: not an array
};

struct ShaderBlockDecl {
    std::string name; // the GLSL uniform block's name
    uint32_t slot = 0;
    std::vector<ShaderMemberDecl> members;
};

struct ShaderSamplerDecl {
    std::string name;
    uint32_t slot = 0;
};

struct ShaderInputDecl {
    std::string name;     // the GLSL variable
    std::string type;     // float, vec2..vec4, uvec4, ivec4
    std::string semantic; // POSITION, COLOR, NORMAL, TEXCOORD, ...
    uint32_t index = 0;   // semantic index
};

struct ShaderStageDecl {
    bool present = true;
    // Non-empty: the stage failed when it was made; the block holds this text.
    std::string errorText;
    std::vector<ShaderBlockDecl> blocks;
    std::vector<ShaderSamplerDecl> samplers;
    std::vector<ShaderInputDecl> inputs; // vertex stage only
    std::string body;                    // GLSL after the declarations
};

struct ShaderEntry {
    std::string name;
    uint32_t type = 2; // never 1 unless a test asks for it
    ShaderStageDecl vertex;
    ShaderStageDecl pixel;
    std::vector<std::string> attributes;
};

// A glyph record of a font: its rectangle on the font's image, its advance
// and offset, and kerning pairs {preceding character, amount} (written sorted).
struct FontGlyphEntry {
    uint16_t code = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t shift = 0;
    int16_t offset = 0;
    std::vector<std::pair<uint16_t, int16_t>> kerning;
};

// A font (FONT). The record's layout follows the format version: from 17 the
// long record (float size, ascender, SDF spread, line height), before it the
// short one (integer size). The image is texturePageEntries[texturePageEntry].
struct FontEntry {
    std::string name;
    std::string family;
    float size = 12.0f;
    bool bold = false;
    bool italic = false;
    uint16_t first = 32;
    uint8_t charset = 0;
    int32_t antialias = -1;  // -1: not given; otherwise the level stored plus 1
    uint32_t last = 127;
    int32_t texturePageEntry = -1;
    float xscale = 1.0f;
    float yscale = 1.0f;
    int32_t ascenderOffset = 0;
    int32_t ascender = 0;
    int32_t sdfSpread = 0;
    int32_t lineHeight = 0;
    std::vector<FontGlyphEntry> glyphs;
};

// A background or tile set (BGND). Version 1 records carry no tile-set
// block; version 2 and up carry it and the tile ids: for each of the
// tileCount tiles, its framesPerTile image tiles in order (0: nothing).
// texturePageEntry indexes `texturePageEntries`, -1 for none.
struct BackgroundEntry {
    std::string name;
    bool flag1 = false;
    bool flag2 = false;
    bool prefetch = false;
    int32_t texturePageEntry = -1;
    int32_t version = 2;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t hSeparator = 0;
    int32_t vSeparator = 0;
    int32_t tileColumns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;
    int32_t further = 0;
    int64_t frameLengthMicros = 0;
    std::vector<int32_t> tileIds;
};

// A chunk written as given, at its tag's place in the chunk order.
struct RawChunk {
    std::string tag;
    std::vector<uint8_t> data;
};

struct GameDescription {
    GeneralInfo general;
    std::vector<std::string> strings; // first in the string table, in this order
    std::vector<CodeEntry> code;      // position = code index
    std::vector<std::optional<ScriptEntry>> scripts; // empty slot: nullopt
    std::vector<std::string> globalScripts;          // GLOB, run at start
    std::vector<std::string> gameEnd;                // VNEN, run at game end
    std::vector<std::optional<ObjectEntry>> objects; // empty slot: nullopt
    std::vector<std::optional<RoomEntry>> rooms;     // empty slot: nullopt; none: no ROOM chunk
    std::vector<std::optional<SpriteEntry>> sprites; // empty slot: nullopt; none: no SPRT chunk
    std::vector<std::optional<BackgroundEntry>> backgrounds; // empty slot: nullopt; none: no BGND chunk
    std::vector<TexturePageEntryDescription> texturePageEntries; // none: no TPAG chunk
    std::vector<TexturePageDescription> texturePages;           // none: no TXTR chunk
    std::vector<EmbeddedImageDescription> embeddedImages;       // none: no EMBI chunk
    std::optional<OptionsEntry> options;             // none: no OPTN chunk
    std::vector<std::optional<TimelineEntry>> timelines; // empty slot: nullopt; none: no TMLN chunk
    std::vector<std::optional<FontEntry>> fonts;      // empty slot: nullopt; none: no FONT chunk
    std::optional<LanguageSection> languages;        // none: no LANG chunk
    std::optional<TagSection> tags;                  // none: no TAGS chunk
    std::vector<std::optional<ShaderEntry>> shaders; // empty slot: nullopt; none: no SHDR chunk
    VariableSection variables;
    FunctionSection functions;
    std::vector<RawChunk> chunks;
};
