#include "tools/pack/description_reader.h"

#include "tools/datafile/data_file_writer.h"

#include <json-c/json.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

namespace {
using Json = json_object*;

struct JsonDeleter {
    void operator()(json_object* object) const { json_object_put(object); }
};
using JsonOwner = std::unique_ptr<json_object, JsonDeleter>;

[[noreturn]] void Fail(const std::string& path, const std::string& message)
{
    throw DataFileError(path, message);
}

std::string Key(const std::string& path, const char* key)
{
    return path + "." + key;
}

std::string Index(const std::string& path, size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

const char* TypeName(Json value)
{
    switch (json_object_get_type(value)) {
    case json_type_null: return "null";
    case json_type_boolean: return "a boolean";
    case json_type_double: return "a fractional number";
    case json_type_int: return "an integer";
    case json_type_object: return "an object";
    case json_type_array: return "an array";
    case json_type_string: return "a string";
    }
    return "something else";
}

void Expect(Json value, json_type type, const std::string& path, const char* what)
{
    if (!json_object_is_type(value, type))
        Fail(path, std::string("expected ") + what + ", found " + TypeName(value));
}

// An object whose keys must all be among `allowed`: a misspelt key is an error
// rather than a silently ignored setting.
void ExpectObject(Json value, const std::string& path, std::initializer_list<const char*> allowed)
{
    Expect(value, json_type_object, path, "an object");
    json_object_iterator it = json_object_iter_begin(value);
    const json_object_iterator end = json_object_iter_end(value);
    for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it)) {
        const std::string key = json_object_iter_peek_name(&it);
        bool known = false;
        for (const char* name : allowed)
            known = known || key == name;
        if (!known)
            Fail(path, "unknown key \"" + key + "\"");
    }
}

Json Member(Json object, const char* key)
{
    Json value = nullptr;
    return json_object_object_get_ex(object, key, &value) ? value : nullptr;
}

int64_t ReadInt(Json value, const std::string& path, int64_t min, int64_t max)
{
    Expect(value, json_type_int, path, "an integer");
    errno = 0;
    const int64_t number = json_object_get_int64(value);
    // json-c clamps numbers beyond 64 bits and says so through errno.
    if (errno != 0 || number < min || number > max)
        Fail(path, "must be an integer from " + std::to_string(min) + " to " + std::to_string(max));
    return number;
}

int32_t ReadI32(Json value, const std::string& path)
{
    return static_cast<int32_t>(
        ReadInt(value, path, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

uint32_t ReadU32(Json value, const std::string& path)
{
    return static_cast<uint32_t>(ReadInt(value, path, 0, std::numeric_limits<uint32_t>::max()));
}

float ReadFloat(Json value, const std::string& path)
{
    if (!json_object_is_type(value, json_type_double) && !json_object_is_type(value, json_type_int))
        Fail(path, std::string("expected a number, found ") + TypeName(value));
    const double number = json_object_get_double(value);
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
        Fail(path, "number out of the 32-bit float range");
    return static_cast<float>(number);
}

bool ReadBool(Json value, const std::string& path)
{
    Expect(value, json_type_boolean, path, "true or false");
    return json_object_get_boolean(value) != 0;
}

std::string ReadString(Json value, const std::string& path)
{
    Expect(value, json_type_string, path, "a string");
    return std::string(json_object_get_string(value), static_cast<size_t>(json_object_get_string_len(value)));
}

// Calls read(element, path) for every element of an array member, if present.
template <typename Read>
void ForEach(Json array, const std::string& path, Read read)
{
    Expect(array, json_type_array, path, "an array");
    const size_t count = json_object_array_length(array);
    for (size_t i = 0; i < count; ++i)
        read(json_object_array_get_idx(array, i), Index(path, i));
}

std::vector<std::string> ReadStringList(Json array, const std::string& path)
{
    std::vector<std::string> list;
    ForEach(array, path, [&](Json item, const std::string& itemPath) { list.push_back(ReadString(item, itemPath)); });
    return list;
}

// Reads `key` of `object` with `read` into `target` when the key is present.
template <typename T, typename Read>
void Optional(Json object, const char* key, const std::string& path, T& target, Read read)
{
    if (Json value = Member(object, key))
        target = read(value, Key(path, key));
}

std::vector<uint8_t> ReadMask(Json value, const std::string& path, int32_t width, int32_t height);
TexturePageEntryDescription ReadTexturePageEntry(Json value, const std::string& path);
OptionsEntry ReadOptions(Json value, const std::string& path);
PackImageSource ReadImageSource(Json value, const std::string& path);
PackOptions ReadPageOptions(Json value, const std::string& path);

class Reader {
public:
    void Read(Json root, PackDescription& description);

private:
    void ReadGeneral(Json value, const std::string& path, GeneralInfo& info);
    CodeEntry ReadCode(Json value, const std::string& path);
    ScriptEntry ReadScript(Json value, const std::string& path);
    ObjectEntry ReadObject(Json value, const std::string& path);
    ObjectPhysics ReadPhysics(Json value, const std::string& path);
    EventEntry ReadEvent(Json value, const std::string& path);
    void ReadVariables(Json value, const std::string& path, VariableSection& section);
    void ReadFunctions(Json value, const std::string& path, FunctionSection& section);
    RawChunk ReadChunk(Json value, const std::string& path);
    RoomEntry ReadRoom(Json value, const std::string& path);
    SpriteEntry ReadSprite(Json value, const std::string& path);
    int32_t ObjectReference(Json value, const std::string& path);
    int32_t SpriteReference(Json value, const std::string& path);
    void CollectObjectNames(Json objects);

    std::unordered_map<std::string, int32_t> m_objectByName;
    std::unordered_map<std::string, int32_t> m_spriteByName;
};

void Reader::Read(Json root, PackDescription& description)
{
    const std::string path = "$";
    ExpectObject(root, path,
                 {"version", "general", "strings", "code", "scripts", "globalScripts", "gameEnd", "objects",
                  "rooms", "variables", "functions", "chunks", "sprites", "texturePageEntries", "options", "images", "pages"});
    Json version = Member(root, "version");
    if (!version)
        Fail(path, "missing \"version\" (the format version, 0 to 255)");
    description.version = static_cast<int>(ReadInt(version, Key(path, "version"), 0, 255));

    GameDescription& game = description.game;
    if (Json general = Member(root, "general"))
        ReadGeneral(general, Key(path, "general"), game.general);
    Optional(root, "strings", path, game.strings, ReadStringList);
    if (Json code = Member(root, "code"))
        ForEach(code, Key(path, "code"),
                [&](Json item, const std::string& itemPath) { game.code.push_back(ReadCode(item, itemPath)); });
    if (Json scripts = Member(root, "scripts"))
        ForEach(scripts, Key(path, "scripts"), [&](Json item, const std::string& itemPath) {
            if (item == nullptr)
                game.scripts.emplace_back();
            else
                game.scripts.emplace_back(ReadScript(item, itemPath));
        });
    Optional(root, "globalScripts", path, game.globalScripts, ReadStringList);
    Optional(root, "gameEnd", path, game.gameEnd, ReadStringList);
    if (Json entries = Member(root, "texturePageEntries"))
        ForEach(entries, Key(path, "texturePageEntries"), [&](Json item, const std::string& itemPath) {
            game.texturePageEntries.push_back(ReadTexturePageEntry(item, itemPath));
        });
    if (Json sprites = Member(root, "sprites")) {
        ForEach(sprites, Key(path, "sprites"), [&](Json item, const std::string& itemPath) {
            if (item == nullptr) {
                game.sprites.emplace_back();
                return;
            }
            game.sprites.emplace_back(ReadSprite(item, itemPath));
            if (!game.sprites.back()->name.empty())
                m_spriteByName.emplace(game.sprites.back()->name, static_cast<int32_t>(game.sprites.size() - 1));
        });
    }
    if (Json options = Member(root, "options"))
        game.options = ReadOptions(options, Key(path, "options"));
    if (Json images = Member(root, "images"))
        ForEach(images, Key(path, "images"), [&](Json item, const std::string& itemPath) {
            description.images.push_back(ReadImageSource(item, itemPath));
        });
    if (Json pages = Member(root, "pages"))
        description.pages = ReadPageOptions(pages, Key(path, "pages"));
    if (Json objects = Member(root, "objects")) {
        Expect(objects, json_type_array, Key(path, "objects"), "an array");
        CollectObjectNames(objects);
        ForEach(objects, Key(path, "objects"), [&](Json item, const std::string& itemPath) {
            if (item == nullptr)
                game.objects.emplace_back();
            else
                game.objects.emplace_back(ReadObject(item, itemPath));
        });
    }
    if (Json rooms = Member(root, "rooms"))
        ForEach(rooms, Key(path, "rooms"), [&](Json item, const std::string& itemPath) {
            if (item == nullptr)
                game.rooms.emplace_back();
            else
                game.rooms.emplace_back(ReadRoom(item, itemPath));
        });
    if (Json variables = Member(root, "variables"))
        ReadVariables(variables, Key(path, "variables"), game.variables);
    if (Json functions = Member(root, "functions"))
        ReadFunctions(functions, Key(path, "functions"), game.functions);
    if (Json chunks = Member(root, "chunks"))
        ForEach(chunks, Key(path, "chunks"),
                [&](Json item, const std::string& itemPath) { game.chunks.push_back(ReadChunk(item, itemPath)); });
}

void Reader::ReadGeneral(Json value, const std::string& path, GeneralInfo& info)
{
    ExpectObject(value, path,
                 {"quiet", "configName", "lastInstanceId", "lastTileId", "gameId", "gameName", "windowWidth",
                  "windowHeight", "flags", "displayName", "roomOrder", "gameSpeed"});
    Optional(value, "quiet", path, info.quiet, ReadBool);
    Optional(value, "configName", path, info.configName, ReadString);
    Optional(value, "lastInstanceId", path, info.lastInstanceId, ReadU32);
    Optional(value, "lastTileId", path, info.lastTileId, ReadU32);
    Optional(value, "gameId", path, info.gameId, ReadU32);
    Optional(value, "gameName", path, info.gameName, ReadString);
    Optional(value, "windowWidth", path, info.windowWidth, ReadU32);
    Optional(value, "windowHeight", path, info.windowHeight, ReadU32);
    Optional(value, "flags", path, info.flags, ReadU32);
    Optional(value, "displayName", path, info.displayName, ReadString);
    Optional(value, "gameSpeed", path, info.gameSpeed, ReadFloat);
    if (Json order = Member(value, "roomOrder"))
        ForEach(order, Key(path, "roomOrder"),
                [&](Json item, const std::string& itemPath) { info.roomOrder.push_back(ReadI32(item, itemPath)); });
}

CodeEntry Reader::ReadCode(Json value, const std::string& path)
{
    CodeEntry entry;
    if (json_object_is_type(value, json_type_string)) {
        entry.name = ReadString(value, path);
        return entry;
    }
    if (!json_object_is_type(value, json_type_object))
        Fail(path, std::string("expected a compiled function name or an object, found ") + TypeName(value));
    ExpectObject(value, path, {"name", "locals", "arguments", "argumentFlags", "bytecode"});
    Json name = Member(value, "name");
    if (!name)
        Fail(path, "missing \"name\"");
    entry.name = ReadString(name, Key(path, "name"));
    Optional(value, "locals", path, entry.locals,
             [](Json item, const std::string& itemPath) { return static_cast<uint16_t>(ReadInt(item, itemPath, 0, 0xFFFF)); });
    Optional(value, "arguments", path, entry.arguments,
             [](Json item, const std::string& itemPath) { return static_cast<uint16_t>(ReadInt(item, itemPath, 0, 0x1FFF)); });
    Optional(value, "argumentFlags", path, entry.argumentFlags,
             [](Json item, const std::string& itemPath) { return static_cast<uint8_t>(ReadInt(item, itemPath, 0, 7)); });
    if (Json bytecode = Member(value, "bytecode"))
        ForEach(bytecode, Key(path, "bytecode"),
                [&](Json item, const std::string& itemPath) { entry.bytecode.push_back(ReadU32(item, itemPath)); });
    return entry;
}

ScriptEntry Reader::ReadScript(Json value, const std::string& path)
{
    ExpectObject(value, path, {"name", "code", "constructor"});
    ScriptEntry script;
    Optional(value, "name", path, script.name, ReadString);
    Json code = Member(value, "code");
    if (!code)
        Fail(path, "missing \"code\" (the script's compiled function name)");
    script.code = ReadString(code, Key(path, "code"));
    Optional(value, "constructor", path, script.constructor, ReadBool);
    return script;
}

void Reader::CollectObjectNames(Json objects)
{
    const size_t count = json_object_array_length(objects);
    for (size_t i = 0; i < count; ++i) {
        Json object = json_object_array_get_idx(objects, i);
        Json name = object && json_object_is_type(object, json_type_object) ? Member(object, "name") : nullptr;
        if (name && json_object_is_type(name, json_type_string))
            m_objectByName.emplace(json_object_get_string(name), static_cast<int32_t>(i)); // the first one wins
    }
}

int32_t Reader::ObjectReference(Json value, const std::string& path)
{
    if (!json_object_is_type(value, json_type_string))
        return ReadI32(value, path);
    const std::string name = ReadString(value, path);
    const auto found = m_objectByName.find(name);
    if (found == m_objectByName.end())
        Fail(path, "no object named \"" + name + "\" in $.objects");
    return found->second;
}

int32_t Reader::SpriteReference(Json value, const std::string& path)
{
    if (!json_object_is_type(value, json_type_string))
        return ReadI32(value, path);
    const std::string name = ReadString(value, path);
    const auto found = m_spriteByName.find(name);
    if (found == m_spriteByName.end())
        Fail(path, "no sprite named \"" + name + "\" in $.sprites");
    return found->second;
}

// A mask drawn as rows of '#' (solid) and '.' (clear), one string a row.
std::vector<uint8_t> ReadMask(Json value, const std::string& path, int32_t width, int32_t height)
{
    const std::vector<std::string> rows = ReadStringList(value, path);
    if (static_cast<int64_t>(rows.size()) != height)
        Fail(path, "a mask has " + std::to_string(height) + " rows, not " + std::to_string(rows.size()));
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    std::vector<uint8_t> bits(rows.size() * rowBytes, 0);
    for (size_t y = 0; y < rows.size(); ++y) {
        if (static_cast<int64_t>(rows[y].size()) != width)
            Fail(Index(path, y), "a mask row has " + std::to_string(width) + " pixels");
        for (size_t x = 0; x < rows[y].size(); ++x) {
            if (rows[y][x] == '#')
                bits[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
            else if (rows[y][x] != '.')
                Fail(Index(path, y), "a mask pixel is '#' or '.'");
        }
    }
    return bits;
}

uint16_t ReadU16(Json value, const std::string& path) { return static_cast<uint16_t>(ReadInt(value, path, 0, 65535)); }

TexturePageEntryDescription ReadTexturePageEntry(Json value, const std::string& path)
{
    ExpectObject(value, path,
                 {"sourceX", "sourceY", "sourceWidth", "sourceHeight", "targetX", "targetY", "targetWidth",
                  "targetHeight", "boundingWidth", "boundingHeight", "texturePage"});
    TexturePageEntryDescription entry;
    Optional(value, "sourceX", path, entry.sourceX, ReadU16);
    Optional(value, "sourceY", path, entry.sourceY, ReadU16);
    Optional(value, "sourceWidth", path, entry.sourceWidth, ReadU16);
    Optional(value, "sourceHeight", path, entry.sourceHeight, ReadU16);
    Optional(value, "targetX", path, entry.targetX, ReadU16);
    Optional(value, "targetY", path, entry.targetY, ReadU16);
    Optional(value, "targetWidth", path, entry.targetWidth, ReadU16);
    Optional(value, "targetHeight", path, entry.targetHeight, ReadU16);
    Optional(value, "boundingWidth", path, entry.boundingWidth, ReadU16);
    Optional(value, "boundingHeight", path, entry.boundingHeight, ReadU16);
    Optional(value, "texturePage", path, entry.texturePage, ReadU16);
    return entry;
}

PackImageSource ReadImageSource(Json value, const std::string& path)
{
    ExpectObject(value, path, {"name", "file", "asGiven", "embedded"});
    PackImageSource image;
    Optional(value, "name", path, image.name, ReadString);
    Json file = Member(value, "file");
    if (!file)
        Fail(path, "missing \"file\" (the image file, relative to the description)");
    image.file = ReadString(file, Key(path, "file"));
    Optional(value, "asGiven", path, image.asGiven, ReadBool);
    Optional(value, "embedded", path, image.embedded, ReadBool);
    return image;
}

PackOptions ReadPageOptions(Json value, const std::string& path)
{
    ExpectObject(value, path, {"size", "padding", "encoding", "scalable"});
    PackOptions options;
    if (Json size = Member(value, "size"))
        options.pageSize = static_cast<int32_t>(ReadInt(size, Key(path, "size"), 1, 32767));
    if (Json padding = Member(value, "padding"))
        options.padding = static_cast<int32_t>(ReadInt(padding, Key(path, "padding"), 0, 64));
    if (Json encoding = Member(value, "encoding")) {
        const std::string name = ReadString(encoding, Key(path, "encoding"));
        if (name != "fioq" && name != "2zoq")
            Fail(Key(path, "encoding"), "\"fioq\" or \"2zoq\", not \"" + name + "\"");
        options.encoding = name == "2zoq" ? PageEncoding::Compressed : PageEncoding::Plain;
    }
    Optional(value, "scalable", path, options.scalable, ReadBool);
    return options;
}

OptionsEntry ReadOptions(Json value, const std::string& path)
{
    ExpectObject(value, path, {"layoutVersion", "flags", "windowColour"});
    OptionsEntry options;
    Optional(value, "layoutVersion", path, options.layoutVersion, ReadI32);
    if (Json flags = Member(value, "flags"))
        options.flags = static_cast<uint64_t>(
            ReadInt(flags, Key(path, "flags"), 0, std::numeric_limits<int64_t>::max()));
    Optional(value, "windowColour", path, options.windowColour, ReadU32);
    return options;
}

SpriteEntry Reader::ReadSprite(Json value, const std::string& path)
{
    ExpectObject(value, path,
                 {"name", "width", "height", "bboxLeft", "bboxTop", "bboxRight", "bboxBottom", "transparent",
                  "smooth", "preload", "bboxMode", "collisionKind", "xOrigin", "yOrigin", "layout", "kind",
                  "playbackSpeed", "playbackSpeedType", "frames", "masks", "sequenceOrigin"});
    SpriteEntry sprite;
    Optional(value, "name", path, sprite.name, ReadString);
    Optional(value, "width", path, sprite.width, ReadI32);
    Optional(value, "height", path, sprite.height, ReadI32);
    if (sprite.width < 0 || sprite.height < 0)
        Fail(Key(path, "width"), "a sprite's size is not negative");
    sprite.bboxRight = sprite.width - 1;
    sprite.bboxBottom = sprite.height - 1;
    Optional(value, "bboxLeft", path, sprite.bboxLeft, ReadI32);
    Optional(value, "bboxTop", path, sprite.bboxTop, ReadI32);
    Optional(value, "bboxRight", path, sprite.bboxRight, ReadI32);
    Optional(value, "bboxBottom", path, sprite.bboxBottom, ReadI32);
    Optional(value, "transparent", path, sprite.transparent, ReadBool);
    Optional(value, "smooth", path, sprite.smooth, ReadBool);
    Optional(value, "preload", path, sprite.preload, ReadBool);
    Optional(value, "bboxMode", path, sprite.bboxMode, ReadI32);
    Optional(value, "collisionKind", path, sprite.collisionKind, ReadI32);
    Optional(value, "xOrigin", path, sprite.xOrigin, ReadI32);
    Optional(value, "yOrigin", path, sprite.yOrigin, ReadI32);
    Optional(value, "layout", path, sprite.layout, ReadI32);
    Optional(value, "kind", path, sprite.kind, ReadI32);
    Optional(value, "playbackSpeed", path, sprite.playbackSpeed, ReadFloat);
    Optional(value, "playbackSpeedType", path, sprite.playbackSpeedType, ReadI32);
    if (Json frames = Member(value, "frames"))
        ForEach(frames, Key(path, "frames"),
                [&](Json item, const std::string& itemPath) { sprite.frames.push_back(ReadI32(item, itemPath)); });
    if (Json masks = Member(value, "masks"))
        ForEach(masks, Key(path, "masks"), [&](Json item, const std::string& itemPath) {
            sprite.masks.push_back(ReadMask(item, itemPath, sprite.width, sprite.height));
        });
    if (Json origin = Member(value, "sequenceOrigin")) {
        const std::string originPath = Key(path, "sequenceOrigin");
        Expect(origin, json_type_array, originPath, "an array [x, y]");
        if (json_object_array_length(origin) != 2)
            Fail(originPath, "expected [x, y]");
        sprite.sequence = SpriteSequenceEntry{};
        sprite.sequence->xOrigin = ReadI32(json_object_array_get_idx(origin, 0), Index(originPath, 0));
        sprite.sequence->yOrigin = ReadI32(json_object_array_get_idx(origin, 1), Index(originPath, 1));
    }
    return sprite;
}

ObjectEntry Reader::ReadObject(Json value, const std::string& path)
{
    ExpectObject(value, path,
                 {"name", "sprite", "visible", "managed", "solid", "depth", "persistent", "parent", "mask", "physics",
                  "events"});
    ObjectEntry object;
    Optional(value, "name", path, object.name, ReadString);
    if (Json sprite = Member(value, "sprite"))
        object.sprite = SpriteReference(sprite, Key(path, "sprite"));
    Optional(value, "visible", path, object.visible, ReadBool);
    Optional(value, "managed", path, object.managed, ReadBool);
    Optional(value, "solid", path, object.solid, ReadBool);
    Optional(value, "depth", path, object.depth, ReadI32);
    Optional(value, "persistent", path, object.persistent, ReadBool);
    if (Json parent = Member(value, "parent"))
        object.parent = ObjectReference(parent, Key(path, "parent"));
    if (Json mask = Member(value, "mask"))
        object.mask = SpriteReference(mask, Key(path, "mask"));
    if (Json physics = Member(value, "physics"))
        object.physics = ReadPhysics(physics, Key(path, "physics"));
    if (Json events = Member(value, "events"))
        ForEach(events, Key(path, "events"),
                [&](Json item, const std::string& itemPath) { object.events.push_back(ReadEvent(item, itemPath)); });
    return object;
}

RoomEntry Reader::ReadRoom(Json value, const std::string& path)
{
    ExpectObject(value, path,
                 {"name", "caption", "width", "height", "speed", "persistent", "colour", "showColour", "creationCode",
                  "enableViews", "clearViewportBackground", "clearDisplayBuffer", "formatLevel", "physicsWorld",
                  "gravityX", "gravityY", "pixelsToMeters", "backgrounds", "views", "instances", "tiles"});
    RoomEntry room;
    Optional(value, "name", path, room.name, ReadString);
    Optional(value, "caption", path, room.caption, ReadString);
    Optional(value, "width", path, room.width, ReadI32);
    Optional(value, "height", path, room.height, ReadI32);
    Optional(value, "speed", path, room.speed, ReadI32);
    Optional(value, "persistent", path, room.persistent, ReadBool);
    Optional(value, "colour", path, room.colour, ReadU32);
    Optional(value, "showColour", path, room.showColour, ReadBool);
    Optional(value, "creationCode", path, room.creationCode, ReadString);
    Optional(value, "enableViews", path, room.enableViews, ReadBool);
    Optional(value, "clearViewportBackground", path, room.clearViewportBackground, ReadBool);
    Optional(value, "clearDisplayBuffer", path, room.clearDisplayBuffer, ReadBool);
    if (Json level = Member(value, "formatLevel"))
        room.formatLevel = static_cast<int32_t>(ReadInt(level, Key(path, "formatLevel"), 0, 0x7FFF));
    Optional(value, "physicsWorld", path, room.physicsWorld, ReadBool);
    Optional(value, "gravityX", path, room.gravityX, ReadFloat);
    Optional(value, "gravityY", path, room.gravityY, ReadFloat);
    Optional(value, "pixelsToMeters", path, room.pixelsToMeters, ReadFloat);
    if (Json list = Member(value, "backgrounds"))
        ForEach(list, Key(path, "backgrounds"), [&](Json item, const std::string& at) {
            ExpectObject(item, at,
                         {"visible", "foreground", "background", "x", "y", "htiled", "vtiled", "hspeed", "vspeed",
                          "stretch"});
            RoomBackgroundEntry entry;
            Optional(item, "visible", at, entry.visible, ReadBool);
            Optional(item, "foreground", at, entry.foreground, ReadBool);
            Optional(item, "background", at, entry.background, ReadI32);
            Optional(item, "x", at, entry.x, ReadI32);
            Optional(item, "y", at, entry.y, ReadI32);
            Optional(item, "htiled", at, entry.htiled, ReadBool);
            Optional(item, "vtiled", at, entry.vtiled, ReadBool);
            Optional(item, "hspeed", at, entry.hspeed, ReadI32);
            Optional(item, "vspeed", at, entry.vspeed, ReadI32);
            Optional(item, "stretch", at, entry.stretch, ReadBool);
            room.backgrounds.push_back(entry);
        });
    if (Json list = Member(value, "views"))
        ForEach(list, Key(path, "views"), [&](Json item, const std::string& at) {
            ExpectObject(item, at,
                         {"visible", "xview", "yview", "wview", "hview", "xport", "yport", "wport", "hport", "hborder",
                          "vborder", "hspeed", "vspeed", "object"});
            RoomViewEntry entry;
            Optional(item, "visible", at, entry.visible, ReadBool);
            Optional(item, "xview", at, entry.xview, ReadI32);
            Optional(item, "yview", at, entry.yview, ReadI32);
            Optional(item, "wview", at, entry.wview, ReadI32);
            Optional(item, "hview", at, entry.hview, ReadI32);
            Optional(item, "xport", at, entry.xport, ReadI32);
            Optional(item, "yport", at, entry.yport, ReadI32);
            Optional(item, "wport", at, entry.wport, ReadI32);
            Optional(item, "hport", at, entry.hport, ReadI32);
            Optional(item, "hborder", at, entry.hborder, ReadI32);
            Optional(item, "vborder", at, entry.vborder, ReadI32);
            Optional(item, "hspeed", at, entry.hspeed, ReadI32);
            Optional(item, "vspeed", at, entry.vspeed, ReadI32);
            if (Json object = Member(item, "object"))
                entry.object = ObjectReference(object, Key(at, "object"));
            room.views.push_back(entry);
        });
    if (Json list = Member(value, "instances"))
        ForEach(list, Key(path, "instances"), [&](Json item, const std::string& at) {
            ExpectObject(item, at,
                         {"x", "y", "object", "id", "creationCode", "xscale", "yscale", "imageSpeed", "imageIndex",
                          "colour", "angle", "preCreationCode"});
            RoomInstanceEntry entry;
            Optional(item, "x", at, entry.x, ReadI32);
            Optional(item, "y", at, entry.y, ReadI32);
            if (Json object = Member(item, "object"))
                entry.object = ObjectReference(object, Key(at, "object"));
            Optional(item, "id", at, entry.id, ReadI32);
            Optional(item, "creationCode", at, entry.creationCode, ReadString);
            Optional(item, "xscale", at, entry.xscale, ReadFloat);
            Optional(item, "yscale", at, entry.yscale, ReadFloat);
            Optional(item, "imageSpeed", at, entry.imageSpeed, ReadFloat);
            Optional(item, "imageIndex", at, entry.imageIndex, ReadI32);
            Optional(item, "colour", at, entry.colour, ReadU32);
            Optional(item, "angle", at, entry.angle, ReadFloat);
            Optional(item, "preCreationCode", at, entry.preCreationCode, ReadString);
            room.instances.push_back(entry);
        });
    if (Json list = Member(value, "tiles"))
        ForEach(list, Key(path, "tiles"), [&](Json item, const std::string& at) {
            ExpectObject(item, at,
                         {"x", "y", "background", "left", "top", "width", "height", "depth", "id", "xscale", "yscale",
                          "colour"});
            RoomTileEntry entry;
            Optional(item, "x", at, entry.x, ReadI32);
            Optional(item, "y", at, entry.y, ReadI32);
            Optional(item, "background", at, entry.background, ReadI32);
            Optional(item, "left", at, entry.left, ReadI32);
            Optional(item, "top", at, entry.top, ReadI32);
            Optional(item, "width", at, entry.width, ReadI32);
            Optional(item, "height", at, entry.height, ReadI32);
            Optional(item, "depth", at, entry.depth, ReadI32);
            Optional(item, "id", at, entry.id, ReadI32);
            Optional(item, "xscale", at, entry.xscale, ReadFloat);
            Optional(item, "yscale", at, entry.yscale, ReadFloat);
            Optional(item, "colour", at, entry.colour, ReadU32);
            room.tiles.push_back(entry);
        });
    return room;
}

ObjectPhysics Reader::ReadPhysics(Json value, const std::string& path)
{
    ExpectObject(value, path,
                 {"usesPhysics", "sensor", "shape", "density", "restitution", "collisionGroup", "linearDamping",
                  "angularDamping", "friction", "awake", "kinematic", "points"});
    ObjectPhysics physics;
    Optional(value, "usesPhysics", path, physics.usesPhysics, ReadBool);
    Optional(value, "sensor", path, physics.sensor, ReadBool);
    Optional(value, "shape", path, physics.shape, ReadI32);
    Optional(value, "density", path, physics.density, ReadFloat);
    Optional(value, "restitution", path, physics.restitution, ReadFloat);
    Optional(value, "collisionGroup", path, physics.collisionGroup, ReadI32);
    Optional(value, "linearDamping", path, physics.linearDamping, ReadFloat);
    Optional(value, "angularDamping", path, physics.angularDamping, ReadFloat);
    Optional(value, "friction", path, physics.friction, ReadFloat);
    Optional(value, "awake", path, physics.awake, ReadBool);
    Optional(value, "kinematic", path, physics.kinematic, ReadBool);
    if (Json points = Member(value, "points"))
        ForEach(points, Key(path, "points"), [&](Json item, const std::string& itemPath) {
            Expect(item, json_type_array, itemPath, "an [x, y] pair");
            if (json_object_array_length(item) != 2)
                Fail(itemPath, "expected an [x, y] pair");
            physics.points.push_back({ReadFloat(json_object_array_get_idx(item, 0), Index(itemPath, 0)),
                                      ReadFloat(json_object_array_get_idx(item, 1), Index(itemPath, 1))});
        });
    return physics;
}

EventEntry Reader::ReadEvent(Json value, const std::string& path)
{
    ExpectObject(value, path, {"type", "number", "code"});
    EventEntry event;
    Json type = Member(value, "type");
    if (!type)
        Fail(path, "missing \"type\"");
    event.type = static_cast<int32_t>(ReadInt(type, Key(path, "type"), 0, kEventTypeCount - 1));
    if (Json number = Member(value, "number")) {
        const std::string numberPath = Key(path, "number");
        // Only a collision event's number is an object, so only it may be named.
        if (json_object_is_type(number, json_type_string) && event.type != 4)
            Fail(numberPath, "only a collision event (type 4) may name an object");
        event.number = ObjectReference(number, numberPath);
    }
    if (Json code = Member(value, "code"))
        event.code = ReadString(code, Key(path, "code"));
    return event;
}

void Reader::ReadVariables(Json value, const std::string& path, VariableSection& section)
{
    ExpectObject(value, path, {"globalCount", "instanceCount", "maxLocals", "entries"});
    Optional(value, "globalCount", path, section.globalCount, ReadU32);
    Optional(value, "instanceCount", path, section.instanceCount, ReadU32);
    Optional(value, "maxLocals", path, section.maxLocals, ReadU32);
    if (Json entries = Member(value, "entries"))
        ForEach(entries, Key(path, "entries"), [&](Json item, const std::string& itemPath) {
            ExpectObject(item, itemPath, {"name", "instanceType", "id", "occurrences", "firstOccurrence"});
            VariableEntry entry;
            Optional(item, "name", itemPath, entry.name, ReadString);
            Optional(item, "instanceType", itemPath, entry.instanceType, ReadI32);
            Optional(item, "id", itemPath, entry.id, ReadI32);
            Optional(item, "occurrences", itemPath, entry.occurrences, ReadU32);
            Optional(item, "firstOccurrence", itemPath, entry.firstOccurrence, ReadU32);
            section.entries.push_back(entry);
        });
}

void Reader::ReadFunctions(Json value, const std::string& path, FunctionSection& section)
{
    ExpectObject(value, path, {"entries", "codeLocals"});
    if (Json entries = Member(value, "entries"))
        ForEach(entries, Key(path, "entries"), [&](Json item, const std::string& itemPath) {
            ExpectObject(item, itemPath, {"name", "occurrences", "firstOccurrence"});
            FunctionEntry entry;
            Optional(item, "name", itemPath, entry.name, ReadString);
            Optional(item, "occurrences", itemPath, entry.occurrences, ReadU32);
            Optional(item, "firstOccurrence", itemPath, entry.firstOccurrence, ReadU32);
            section.entries.push_back(entry);
        });
    if (Json locals = Member(value, "codeLocals"))
        ForEach(locals, Key(path, "codeLocals"), [&](Json item, const std::string& itemPath) {
            ExpectObject(item, itemPath, {"code", "locals"});
            CodeLocalsDescription entry;
            Json code = Member(item, "code");
            if (!code)
                Fail(itemPath, "missing \"code\"");
            entry.code = ReadString(code, Key(itemPath, "code"));
            Optional(item, "locals", itemPath, entry.locals, ReadStringList);
            section.codeLocals.push_back(entry);
        });
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

RawChunk Reader::ReadChunk(Json value, const std::string& path)
{
    ExpectObject(value, path, {"tag", "hex"});
    RawChunk chunk;
    Json tag = Member(value, "tag");
    if (!tag)
        Fail(path, "missing \"tag\"");
    chunk.tag = ReadString(tag, Key(path, "tag"));
    if (Json hex = Member(value, "hex")) {
        const std::string hexPath = Key(path, "hex");
        const std::string text = ReadString(hex, hexPath);
        int high = -1;
        for (char c : text) {
            if (c == ' ' || c == '\n' || c == '\t' || c == '\r')
                continue;
            const int digit = HexDigit(c);
            if (digit < 0)
                Fail(hexPath, std::string("not a hexadecimal digit: '") + c + "'");
            if (high < 0) {
                high = digit;
            } else {
                chunk.data.push_back(static_cast<uint8_t>(high << 4 | digit));
                high = -1;
            }
        }
        if (high >= 0)
            Fail(hexPath, "odd number of hexadecimal digits");
    }
    return chunk;
}

// Line and column (from 1) of a byte offset, for syntax errors.
std::string Where(const std::string& text, size_t offset)
{
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}
} // namespace

bool PackDescription_Parse(const std::string& text, PackDescription& description, std::string& error)
{
    std::unique_ptr<json_tokener, decltype(&json_tokener_free)> tokener(json_tokener_new(), json_tokener_free);
    if (!tokener) {
        error = "out of memory";
        return false;
    }
    json_tokener_set_flags(tokener.get(), JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "description too large";
        return false;
    }
    JsonOwner root(json_tokener_parse_ex(tokener.get(), text.data(), static_cast<int>(text.size())));
    const json_tokener_error status = json_tokener_get_error(tokener.get());
    size_t end = json_tokener_get_parse_end(tokener.get());
    if (status == json_tokener_continue) {
        error = "not valid JSON: the text ends too early";
        return false;
    }
    if (status != json_tokener_success) {
        error = std::string("not valid JSON at ") + Where(text, end) + ": " + json_tokener_error_desc(status);
        return false;
    }
    while (end < text.size() && (text[end] == ' ' || text[end] == '\n' || text[end] == '\t' || text[end] == '\r'))
        ++end;
    if (end < text.size()) {
        error = "not valid JSON at " + Where(text, end) + ": text after the description";
        return false;
    }

    PackDescription read;
    try {
        Reader().Read(root.get(), read);
    } catch (const DataFileError& fault) {
        error = fault.what();
        return false;
    }
    description = std::move(read);
    return true;
}
