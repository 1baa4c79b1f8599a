// The language table (LANG) and the asset tags (TAGS). Texts are absolute
// string references (0 for an empty one); TAGS refers to its asset records
// by absolute offset, and the records name the same strings as the tag list.
#include "tools/datafile/chunk_writers.h"
#include "tools/datafile/data_file_writer.h"

void Chunk_WriteLANG(ChunkContext& context)
{
    const LanguageSection& section = *context.game.languages;
    ByteBuilder& out = context.out;
    StringTable& strings = context.strings;
    out.PutU32(1);
    out.PutU32(static_cast<uint32_t>(section.languages.size()));
    out.PutU32(static_cast<uint32_t>(section.keys.size()));
    for (size_t i = 0; i < section.keys.size(); ++i)
        out.PutOffset(strings.RefOrNone(section.keys[i], Path_Index("$.languages.keys", i)));
    for (size_t l = 0; l < section.languages.size(); ++l) {
        const LanguageEntry& language = section.languages[l];
        const std::string path = Path_Index("$.languages.languages", l);
        if (language.texts.size() != section.keys.size())
            throw DataFileError(path + ".texts", "a language needs one text per key");
        out.PutOffset(strings.RefOrNone(language.first, path + ".first"));
        out.PutOffset(strings.RefOrNone(language.second, path + ".second"));
        for (size_t i = 0; i < language.texts.size(); ++i)
            out.PutOffset(strings.RefOrNone(language.texts[i], Path_Index(path + ".texts", i)));
    }
}

void Chunk_WriteTAGS(ChunkContext& context)
{
    const TagSection& section = *context.game.tags;
    ByteBuilder& out = context.out;
    StringTable& strings = context.strings;
    out.PutU32(section.version);
    out.PutU32(static_cast<uint32_t>(section.tags.size()));
    for (size_t i = 0; i < section.tags.size(); ++i)
        out.PutOffset(strings.Ref(section.tags[i], Path_Index("$.tags.tags", i)));
    out.PutU32(static_cast<uint32_t>(section.assets.size()));
    std::vector<ByteBuilder::Label> records;
    for (size_t i = 0; i < section.assets.size(); ++i) {
        records.push_back(out.NewLabel());
        out.PutOffset(records.back());
    }
    for (size_t i = 0; i < section.assets.size(); ++i) {
        const TaggedAsset& asset = section.assets[i];
        out.Bind(records[i]);
        out.PutU32((static_cast<uint32_t>(asset.kind) << 24) | (static_cast<uint32_t>(asset.index) & 0xFFFFFFu));
        out.PutU32(static_cast<uint32_t>(asset.tags.size()));
        for (size_t t = 0; t < asset.tags.size(); ++t)
            out.PutOffset(strings.Ref(asset.tags[t], Path_Index(Path_Index("$.tags.assets", i) + ".tags", t)));
    }
}
