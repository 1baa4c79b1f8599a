// Writes the seed corpus of the loader's fuzz target: the fuzz game (every
// chunk kind the writer makes, with occurrence chains into real bytecode) in
// several format versions, one file each, into the folder given, and broken
// sprite, timeline, language, tag, shader and background chunks made from the latest one,
// and broken picture chunks (TPAG, TXTR, EMBI); its room carries every kind of layer.
#include "fuzz/fuzz_game.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/font_baker.h"
#include "tools/datafile/page_packer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr uint32_t kPushWord = 0x45020000u;
constexpr uint32_t kVariableWord = 0xA0000000u;
constexpr uint32_t kCallWord = 0x5902FFF5u;

// Sprites in every record layout (legacy with the count at 56 or at 60,
// versioned 1 to 3 with a sequence and nine-slice settings), with masks and
// frame entries, and the options chunk.
void AddSprites(GameDescription& game)
{
    game.texturePageEntries.resize(3);
    game.options = OptionsEntry{2, 1ull << 27, 0};
    int32_t layout = -1;
    for (const char* name : {"sprLegacy56", "sprLegacy60", "sprV1", "sprV2", "sprV3"}) {
        SpriteEntry sprite;
        sprite.name = name;
        sprite.width = 10;
        sprite.height = 3;
        sprite.bboxRight = 9;
        sprite.bboxBottom = 2;
        sprite.layout = layout;
        sprite.frames = {0, layout == 0 ? -1 : 1, 2};
        sprite.masks.assign(layout == 1 ? 1 : 3, std::vector<uint8_t>(6, 0xA5));
        if (layout >= 2)
            sprite.sequence = SpriteSequenceEntry{};
        if (layout >= 3)
            sprite.nineSlice = NineSliceEntry{1, 1, 1, 1, true, {0, 1, 2, 3, 4}};
        game.sprites.emplace_back(sprite);
        ++layout;
    }
    game.sprites.emplace_back(std::nullopt);
}

// Texture pages packed from small images, plain and bzip2-wrapped, with an
// embedded fallback image.
void AddPictures(GameDescription& game)
{
    const auto image = [](const char* name, int32_t width, int32_t height, bool embedded) {
        PackImage packed;
        packed.name = name;
        packed.width = width;
        packed.height = height;
        packed.embedded = embedded;
        packed.rgba.resize(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < packed.rgba.size(); ++i)
            packed.rgba[i] = static_cast<uint8_t>(i % 4 == 3 && i < packed.rgba.size() / 3 ? 0 : i * 29);
        return packed;
    };
    PackOptions plain;
    plain.pageSize = 16;
    PackImages(game, {image("frame0", 6, 5, false), image("frame1", 12, 9, false)}, plain);
    PackOptions compressed;
    compressed.encoding = PageEncoding::Compressed;
    PackImages(game, {image("fallbacktexture", 4, 4, true), image("other", 3, 3, true)}, compressed);
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, &bytes[at], 4);
    return word;
}

// Payload position of a chunk (0 when absent).
size_t ChunkPayload(const std::vector<uint8_t>& bytes, const char* tag)
{
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + WordAt(bytes, at + 4))
        if (std::memcmp(&bytes[at], tag, 4) == 0)
            return at + 8;
    return 0;
}

struct SpriteCorruption {
    const char* name;
    size_t sprite;  // 1 + the sprite's index, or 0 for the count itself
    size_t field;   // byte of the record; all ones: the sprite's offset
    uint32_t value;
};

// Broken sprite chunks for the corpus: offsets outside the file, masks past
// it, a size whose mask bytes overflow, a count past the chunk.
bool WriteSpriteCorpus(const std::string& folder, const std::vector<uint8_t>& seed)
{
    const size_t payload = ChunkPayload(seed, "SPRT");
    const SpriteCorruption corruptions[] = {
        {"sprt_count_past_chunk", 0, 0, 0x00FFFFFFu},
        {"sprt_record_outside_file", 1, 0xFFFFFFFFu, 0x7FFFFFF0u},
        {"sprt_name_outside_file", 1, 0, 0x7FFFFFF0u},
        {"sprt_frame_outside_file", 2, 64, static_cast<uint32_t>(seed.size() - 4)},
        {"sprt_masks_past_file", 2, 76, 0x01000000u},
        {"sprt_size_overflow", 2, 4, 0x7FFFFFFFu},
        {"sprt_sequence_outside_file", 4, 76, 0xFFFFFFF0u},
        {"sprt_nine_slice_outside_file", 5, 80, static_cast<uint32_t>(seed.size())},
    };
    for (const SpriteCorruption& c : corruptions) {
        std::vector<uint8_t> bytes = seed;
        size_t at = payload;
        if (c.sprite != 0) {
            const size_t table = payload + 4 * c.sprite;
            at = c.field == 0xFFFFFFFFu ? table : WordAt(bytes, table) + c.field;
        }
        std::memcpy(&bytes[at], &c.value, 4);
        if (std::string(c.name) == "sprt_size_overflow")
            std::memcpy(&bytes[at + 4], &c.value, 4);
        const std::string path = folder + "/" + c.name + ".win";
        if (!DataFile_WriteFile(path, bytes)) {
            std::perror(path.c_str());
            return false;
        }
    }
    return true;
}

struct TimelineCorruption {
    const char* name;
    size_t timeline;  // 1 + the timeline's index, or 0 for the count itself
    size_t field;     // byte of the record; all ones: the timeline's offset
    uint32_t value;
};

// Broken timeline chunks: a count past the chunk, record, name, event and
// action offsets outside the file, a moment count past it, steps out of
// order, a code index outside the code table.
bool WriteTimelineCorpus(const std::string& folder, const std::vector<uint8_t>& seed)
{
    const size_t payload = ChunkPayload(seed, "TMLN");
    const size_t firstRecord = WordAt(seed, payload + 4);
    const size_t firstEvent = WordAt(seed, firstRecord + 12);
    const TimelineCorruption corruptions[] = {
        {"tmln_count_past_chunk", 0, 0, 0x00FFFFFFu},
        {"tmln_record_outside_file", 1, 0xFFFFFFFFu, 0x7FFFFFF0u},
        {"tmln_name_outside_file", 1, 0, 0x7FFFFFF0u},
        {"tmln_moments_past_file", 1, 4, 0x10000000u},
        {"tmln_negative_moments", 1, 4, 0xFFFFFFFFu},
        {"tmln_event_outside_file", 1, 12, static_cast<uint32_t>(seed.size() - 4)},
        {"tmln_steps_out_of_order", 1, 16, 0xFFFFFFFEu},
    };
    auto write = [&folder](const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder + "/" + name + ".win";
        if (DataFile_WriteFile(path, bytes))
            return true;
        std::perror(path.c_str());
        return false;
    };
    for (const TimelineCorruption& c : corruptions) {
        std::vector<uint8_t> bytes = seed;
        size_t at = payload;
        if (c.timeline != 0) {
            const size_t table = payload + 4 * c.timeline;
            at = c.field == 0xFFFFFFFFu ? table : WordAt(bytes, table) + c.field;
        }
        std::memcpy(&bytes[at], &c.value, 4);
        if (!write(c.name, bytes))
            return false;
    }
    std::vector<uint8_t> action = seed;
    const uint32_t outside = 0x7FFFFF00u;
    std::memcpy(&action[firstEvent + 4], &outside, 4);
    std::vector<uint8_t> code = seed;
    const int32_t badCode = 4096;
    std::memcpy(&code[WordAt(seed, firstEvent + 4) + 32], &badCode, 4);
    return write("tmln_action_outside_file", action) && write("tmln_code_outside_table", code);
}

struct PictureCorruption {
    const char* name;
    const char* tag;
    bool record;   // the field lies in the chunk's first listed record, else in the payload
    size_t field;
    uint32_t value;
};

// Broken picture chunks: page entries outside the file or at odd offsets,
// page sizes above 32767, image data past the file, a lying "2zoq" size, an
// embedded image's entry at an odd offset, a page index out of range.
bool WritePictureCorpus(const std::string& folder, const std::vector<uint8_t>& seed)
{
    const PictureCorruption corruptions[] = {
        {"tpag_entry_outside_file", "TPAG", false, 4, static_cast<uint32_t>(seed.size() - 8)},
        {"tpag_entry_odd", "TPAG", false, 4, 0},
        {"tpag_count_past_chunk", "TPAG", false, 0, 0x00FFFFFFu},
        {"tpag_page_out_of_range", "TPAG", true, 20, 0x7777u},
        {"txtr_width_above_32767", "TXTR", true, 12, 40000u},
        {"txtr_data_past_file", "TXTR", true, 8, 0x7FFFFFF0u},
        {"txtr_lying_2zoq_size", "TXTR", true, 24, 0},
        {"embi_entry_odd", "EMBI", false, 12, 0},
        {"embi_version_2", "EMBI", false, 0, 2},
    };
    for (const PictureCorruption& c : corruptions) {
        std::vector<uint8_t> bytes = seed;
        const size_t payload = ChunkPayload(bytes, c.tag);
        const size_t at = c.record ? WordAt(bytes, payload + 4) + c.field : payload + c.field;
        uint32_t value = c.value;
        const std::string name = c.name;
        if (name == "tpag_entry_odd" || name == "embi_entry_odd")
            value = WordAt(bytes, at) + 1;
        if (name == "tpag_page_out_of_range") {
            std::memcpy(&bytes[at], &value, 2);
        } else if (name == "txtr_lying_2zoq_size") {
            // The last page is the bzip2-wrapped one: its block size becomes 13.
            const size_t pages = ChunkPayload(bytes, "TXTR");
            const uint32_t last = WordAt(bytes, pages) - 1;
            const size_t image = WordAt(bytes, WordAt(bytes, pages + 4 + 4 * last) + 24);
            value = 13;
            std::memcpy(&bytes[image + 8], &value, 4);
        } else {
            std::memcpy(&bytes[at], &value, 4);
        }
        const std::string path = folder + "/" + name + ".win";
        if (!DataFile_WriteFile(path, bytes)) {
            std::perror(path.c_str());
            return false;
        }
    }
    return true;
}

// A language table and asset tags, so the corpus reaches both readers.
// Backgrounds: a version 1 record, an empty slot and an animated tile set.
void AddBackgrounds(GameDescription& game)
{
    BackgroundEntry sky;
    sky.name = "bgSky";
    sky.version = 1;
    sky.texturePageEntry = 0;
    BackgroundEntry tiles;
    tiles.name = "tsGround";
    tiles.texturePageEntry = 1;
    tiles.tileWidth = 4;
    tiles.tileHeight = 4;
    tiles.tileColumns = 2;
    tiles.framesPerTile = 2;
    tiles.tileCount = 3;
    tiles.frameLengthMicros = 100000;
    tiles.tileIds = {0, 0, 1, 2, 2, 1};
    game.backgrounds = {sky, std::nullopt, tiles};
}

// Broken background chunks: a count past the chunk, a record, name and page
// entry outside the file, tile ids past it, a tile id outside its set.
bool WriteBackgroundCorpus(const std::string& folder, const std::vector<uint8_t>& seed)
{
    const size_t payload = ChunkPayload(seed, "BGND");
    if (payload == 0)
        return true;
    const size_t record = WordAt(seed, payload + 12);
    const uint32_t end = static_cast<uint32_t>(seed.size());
    struct Patch {
        const char* name;
        size_t at;
        uint32_t value;
    };
    const Patch patches[] = {
        {"bgnd_count_past_chunk", payload, 0x10000000u},
        {"bgnd_record_outside_file", payload + 12, end},
        {"bgnd_name_outside_file", record, end - 2},
        {"bgnd_page_entry_outside_file", record + 16, end - 8},
        {"bgnd_tile_ids_past_file", record + 48, 0x00FFFFFFu},
        {"bgnd_tile_id_outside_set", record + 64 + 8, 3},
        {"bgnd_negative_columns", record + 40, 0xFFFFFFFFu},
    };
    for (const Patch& patch : patches) {
        std::vector<uint8_t> bytes = seed;
        std::memcpy(&bytes[patch.at], &patch.value, 4);
        const std::string path = folder + "/" + patch.name + ".win";
        if (!DataFile_WriteFile(path, bytes)) {
            std::perror(path.c_str());
            return false;
        }
    }
    return true;
}

void AddLanguagesAndTags(GameDescription& game)
{
    LanguageSection languages;
    languages.keys = {"greeting", "", "farewell"};
    languages.languages = {{"English", "en", {"Hello", "", "Bye"}}, {"Deutsch", "de", {"Hallo", "Na", "Tschuess"}}};
    game.languages = languages;
    game.tags = TagSection{1, {"enemy", "boss"}, {{0, 1, {"enemy"}}, {3, 0, {"boss", "enemy"}}}};
}

// Broken language, tag and shader chunks: each count and reference word in turn
// made huge, and pointed just past the file.
bool WriteLanguageTagCorpus(const std::string& folder, const std::vector<uint8_t>& seed)
{
    for (const char* tag : {"LANG", "TAGS", "SHDR"}) {
        size_t payload = 0;
        uint32_t size = 0;
        for (size_t at = 8; at + 8 <= seed.size(); at += 8 + size) {
            std::memcpy(&size, &seed[at + 4], 4);
            if (std::memcmp(&seed[at], tag, 4) == 0) {
                payload = at + 8;
                break;
            }
        }
        if (payload == 0)
            continue;
        const uint32_t words = std::min<uint32_t>(size / 4, 12);
        for (uint32_t word = 0; word < words; ++word) {
            for (const uint32_t value : {0x7FFFFFFFu, static_cast<uint32_t>(seed.size())}) {
                std::vector<uint8_t> bytes = seed;
                std::memcpy(&bytes[payload + 4 * word], &value, 4);
                const std::string path = folder + "/" + tag + "_word" + std::to_string(word) + "_" +
                                         std::to_string(value) + ".win";
                if (!DataFile_WriteFile(path, bytes)) {
                    std::perror(path.c_str());
                    return false;
                }
            }
        }
    }
    return true;
}

// Shaders: a compiled pair with blocks, a sampler and inputs, an empty
// slot, and a record whose only block is a compiler's message.
void AddShaders(GameDescription& game)
{
    ShaderEntry pair;
    pair.name = "shFuzz";
    pair.vertex.blocks = {{"VertexUniforms", 0, {{"vn_Matrices", "mat4", 5}, {"u_Offsets", "vec2", 4}}}};
    pair.vertex.inputs = {{"in_Position", "vec3", "POSITION", 0}, {"in_Colour", "vec4", "COLOR", 0}};
    pair.vertex.body = "out vec4 v_Colour;\nvoid main() { gl_Position = vn_Matrices[4] * vec4(in_Position, 1.0); "
                       "v_Colour = in_Colour; }\n";
    pair.pixel.blocks = {{"PixelUniforms", 1, {{"u_Tint", "vec4", 0}}}};
    pair.pixel.samplers = {{"vn_BaseTexture", 0}};
    pair.pixel.body = "in vec4 v_Colour;\nout vec4 out_Colour;\nvoid main() { out_Colour = v_Colour * u_Tint; }\n";
    pair.attributes = {"in_Position", "in_Colour"};
    ShaderEntry message;
    message.name = "shMessage";
    message.pixel.present = false;
    message.vertex.errorText = "ERROR: 0:1: syntax error";
    game.shaders = {pair, std::nullopt, message};
}

// A small font baked from DejaVu Sans (when the system has it), an empty
// slot, and a distance-field font (which brings the SDF shaders).
void AddFonts(GameDescription& game)
{
    FontBakeOptions options;
    options.file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    options.name = "fnt_seed";
    options.size = 8;
    options.first = 32;
    options.last = 90;
    try {
        game.fonts.push_back(Font_Bake(game, options));
        game.fonts.push_back(std::nullopt);
        options.name = "fnt_seed_sdf";
        options.last = 64;
        options.sdfSpread = 3;
        game.fonts.push_back(Font_Bake(game, options));
    } catch (const DataFileError&) {
        return;
    }
}

// A room whose layer list holds every layer type: a background, instances,
// assets (each of the four lists), a run-length tile map and an effect with
// properties, and a layer of a type with no block.
void AddLayeredRoom(GameDescription& game)
{
    RoomEntry room;
    room.name = "rmLayers";
    room.formatLevel = 2;
    const auto layer = [](const char* name, int32_t id, RoomLayerType type, int32_t depth) {
        RoomLayerEntry entry;
        entry.name = name;
        entry.id = id;
        entry.type = static_cast<int32_t>(type);
        entry.depth = depth;
        return entry;
    };
    RoomLayerEntry back = layer("Back", 1, RoomLayerType::Background, 300);
    back.background.sprite = 0;
    RoomLayerEntry instances = layer("Instances", 2, RoomLayerType::Instances, 0);
    instances.instances = {100001, 100002};
    RoomLayerEntry assets = layer("Assets", 3, RoomLayerType::Assets, 100);
    assets.tiles.resize(2);
    assets.sprites.resize(2);
    assets.sprites[0].name = "sprV1";
    assets.sequences.resize(1);
    assets.particles.resize(1);
    RoomLayerEntry tiles = layer("Tiles", 4, RoomLayerType::TileMap, 200);
    tiles.tileMap = {0, 4, 3, {1, 1, 1, 1, 2, 3, 4, 5, 6, 6, 0, 0}, {}};
    RoomLayerEntry effect = layer("Effect", 5, RoomLayerType::Effect, -100);
    effect.effectType = "_filter_tint";
    effect.properties = {{0, "g_Amount", "0.5"}, {0, "g_Amount", "2"}, {1, "g_Tint", "#FF102030"},
                         {2, "g_Map", "map.png"}};
    RoomLayerEntry other = layer("Other", 6, RoomLayerType::Instances, 0);
    other.type = 5;
    room.layers = {back, instances, assets, tiles, effect, other};
    game.rooms.emplace_back(room);
}

GameDescription Describe(int version)
{
    GameDescription game;
    game.general.gameName = "Fuzz";
    game.general.roomOrder = {0};
    for (const char* name : kFuzzCodeNames)
        game.code.push_back(CodeEntry{name, 0, 0, 0, {}});
    game.code[1].bytecode = {kPushWord, kVariableWord, kCallWord, 0, 0x13000000u, 0x0000000Cu};
    game.scripts.push_back(ScriptEntry{"vsl_Script_add_money", "vsl_Script_add_money", false});
    game.globalScripts = {"vsl_GlobalScript_setup"};
    game.gameEnd = {"vsl_GameEnd_bye"};
    ObjectEntry base;
    base.name = "objBase";
    base.events.push_back(EventEntry{0, 0, "vsl_Object_objBase_Create_0"});
    ObjectEntry player;
    player.name = "objPlayer";
    player.parent = 0;
    player.physics.points = {{1, 2}, {3, 4}};
    player.events.push_back(EventEntry{3, 0, "vsl_Object_objPlayer_Step_0"});
    player.events.push_back(EventEntry{4, 0, ""});
    game.objects = {base, player, std::nullopt};
    game.variables.globalCount = 1;
    game.variables.instanceCount = 1;
    game.variables.entries = {{"g_score", -5, 0, 0, 0}, {"hp", -1, 0, 0, 0}, {"speed", -1, 0, 0, 0}};
    game.functions.entries = {{"vsl_Script_add_money", 0, 0}};
    if (version >= 15)
        game.functions.codeLocals.push_back({"vsl_Script_add_money", {"amount", "total"}});
    game.chunks.push_back({"FEAT", {}});
    game.timelines.push_back(TimelineEntry{"tlIntro", {{0, "vsl_Object_objBase_Create_0"}, {10, ""}, {20, "vsl_Object_objPlayer_Step_0"}}});
    game.timelines.push_back(std::nullopt);
    game.timelines.push_back(TimelineEntry{"", {}});
    AddSprites(game);
    AddBackgrounds(game);
    AddLanguagesAndTags(game);
    AddPictures(game);
    AddShaders(game);
    AddFonts(game);
    AddLayeredRoom(game);
    return game;
}

// Broken font chunks: a count past the chunk, a record, glyph and page entry
// outside the file, an odd glyph offset, a kerning run past the file.
bool WriteFontCorpus(const std::string& folder, const std::vector<uint8_t>& seed)
{
    const size_t payload = ChunkPayload(seed, "FONT");
    if (payload == 0)
        return true;
    const size_t record = WordAt(seed, payload + 4);
    const size_t glyph = WordAt(seed, record + 60);
    const uint32_t end = static_cast<uint32_t>(seed.size());
    struct Patch {
        const char* name;
        size_t at;
        uint32_t value;
        size_t width;
    };
    const Patch patches[] = {
        {"font_count_past_chunk", payload, 0x10000000u, 4},
        {"font_record_outside_file", payload + 4, end, 4},
        {"font_page_entry_outside_file", record + 28, end, 4},
        {"font_glyph_count_past_file", record + 56, 0x40000000u, 4},
        {"font_glyph_outside_file", record + 60, end - 4, 4},
        {"font_glyph_odd", record + 60, static_cast<uint32_t>(glyph + 1), 4},
        {"font_kerning_past_file", glyph + 14, 0x7FFF, 2},
    };
    for (const Patch& patch : patches) {
        std::vector<uint8_t> bytes = seed;
        std::memcpy(&bytes[patch.at], &patch.value, patch.width);
        const std::string path = folder + "/" + patch.name + ".win";
        if (!DataFile_WriteFile(path, bytes)) {
            std::perror(path.c_str());
            return false;
        }
    }
    return true;
}

size_t FindBytecode(const std::vector<uint8_t>& bytes)
{
    for (size_t at = 0; at + 8 <= bytes.size(); at += 4) {
        uint32_t a = 0;
        uint32_t b = 0;
        std::memcpy(&a, &bytes[at], 4);
        std::memcpy(&b, &bytes[at + 4], 4);
        if (a == kPushWord && b == kVariableWord)
            return at;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (int version : {7, 9, 14, 15, 17}) {
        GameDescription game = Describe(version);
        // The chains point into the bytecode, whose place the first write shows.
        const size_t code = FindBytecode(DataFile_Write(game, version));
        game.variables.entries[0].occurrences = 1;
        game.variables.entries[0].firstOccurrence = static_cast<uint32_t>(code);
        game.functions.entries[0].occurrences = 1;
        game.functions.entries[0].firstOccurrence = static_cast<uint32_t>(version >= 15 ? code + 12 : code + 8);
        const std::string path = std::string(argv[1]) + "/seed_v" + std::to_string(version) + ".win";
        const std::vector<uint8_t> bytes = DataFile_Write(game, version);
        if (!DataFile_WriteFile(path, bytes)) {
            std::perror(path.c_str());
            return 1;
        }
        if (version == 17 && (!WriteSpriteCorpus(argv[1], bytes) || !WriteTimelineCorpus(argv[1], bytes) ||
                              !WritePictureCorpus(argv[1], bytes)))
            return 1;
        if (version == 17 && !WriteLanguageTagCorpus(argv[1], bytes))
            return 1;
        if (version == 17 && !WriteFontCorpus(argv[1], bytes))
            return 1;
        if (version == 17 && !WriteBackgroundCorpus(argv[1], bytes))
            return 1;
    }
    return 0;
}
