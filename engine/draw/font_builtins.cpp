// The font query built-ins of the graphics family: font_cache_glyph,
// font_get_info, font_get_texture and font_get_uvs.
#include "engine/draw/array_from_reals.h"
#include "engine/draw/font.h"
#include "engine/draw/font_sdf.h"
#include "engine/draw/font_table.h"
#include "engine/draw/graphics_family.h"
#include "engine/render/texture_table.h"
#include "engine/render/texture_value.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"

#include <string>

namespace {

constexpr const char* kNoFontTexture = "trying to get texture from non-existing font";

CFontGM* FontArgument(const RValue* args, int32_t n) { return Font_Get(Arg_GetRefIndex(args, n, kRefTypeFont, true)); }

std::string Utf8Of(uint32_t code)
{
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

void AddStruct(KZObjectBase* parent, const char* name, RValue* child)
{
    KZObjectBase_AddValue(parent, name, child, 0);
    RValue_Release(child);
}

void AddEffectParams(KZObjectBase* info, const FontEffectParams& p)
{
    RValue params;
    Font_GetEffectParams(p, &params);
    AddStruct(info, "effectParams", &params);
}

void AddGlyphs(KZObjectBase* info, const CFontGM& font)
{
    RValue glyphs;
    JS_NewObject(&glyphs);
    {
        GCOwnerScope owner(glyphs.obj);
        const int32_t sourceX = font.m_pageEntry != nullptr ? font.m_pageEntry->sourceX : 0;
        const int32_t sourceY = font.m_pageEntry != nullptr ? font.m_pageEntry->sourceY : 0;
        for (int32_t i = 0; i < font.GlyphCount(); ++i) {
            const FontGlyph* glyph = font.GlyphAt(i);
            RValue record;
            JS_NewObject(&record);
            {
                GCOwnerScope recordOwner(record.obj);
                KZObjectBase* o = record.obj;
                if (font.IsSprite()) {
                    KZObjectBase_AddReal(o, "char", glyph->width, 0);
                } else {
                    KZObjectBase_AddReal(o, "char", glyph->Code(), 0);
                    KZObjectBase_AddReal(o, "x", glyph->x + sourceX, 0);
                    KZObjectBase_AddReal(o, "y", glyph->y + sourceY, 0);
                    KZObjectBase_AddReal(o, "w", glyph->width, 0);
                    KZObjectBase_AddReal(o, "h", glyph->height, 0);
                    KZObjectBase_AddReal(o, "shift", glyph->shift, 0);
                    KZObjectBase_AddReal(o, "offset", glyph->offset, 0);
                    if (glyph->kerningCount > 0) {
                        std::vector<double> flat;
                        for (int32_t k = 0; k < glyph->kerningCount; ++k) {
                            flat.push_back(static_cast<uint16_t>(glyph->Kerning()[k].other));
                            flat.push_back(glyph->Kerning()[k].amount);
                        }
                        RValue kerning;
                        Array_FromReals(&kerning, flat.data(), static_cast<int32_t>(flat.size()));
                        KZObjectBase_AddValue(o, "kerning", &kerning, 0);
                        RValue_Release(&kerning);
                    }
                }
            }
            AddStruct(glyphs.obj, Utf8Of(glyph->Code()).c_str(), &record);
        }
    }
    AddStruct(info, "glyphs", &glyphs);
}

void F_FontGetInfo(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CFontGM* font = FontArgument(args, 0);
    if (font == nullptr)
        return;
    JS_NewObject(result);
    KZObjectBase* info = result->obj;
    GCOwnerScope owner(info);
    KZObjectBase_AddReal(info, "ascenderOffset", font->m_ascenderOffset, 0);
    KZObjectBase_AddReal(info, "ascender", font->m_ascender, 0);
    KZObjectBase_AddReal(info, "size", font->m_size, 0);
    KZObjectBase_AddReal(info, "spriteIndex", font->m_spriteIndex, 0);
    KZObjectBase_AddReal(info, "texture",
                         font->m_pageEntry != nullptr ? font->m_pageEntry->texturePage : font->m_textureId, 0);
    KZObjectBase_AddString(info, "name", font->m_name.c_str(), 0);
    KZObjectBase_AddBool(info, "bold", font->m_bold, 0);
    KZObjectBase_AddBool(info, "italic", font->m_italic, 0);
    KZObjectBase_AddBool(info, "freetype", font->IsFreeType(), 0);
    KZObjectBase_AddReal(info, "sdfSpread", font->m_sdfSpread, 0);
    KZObjectBase_AddBool(info, "sdfEnabled", font->m_sdfEnabled, 0);
    KZObjectBase_AddBool(info, "effectsEnabled", font->m_effects.effectsEnabled, 0);
    AddEffectParams(info, font->m_effects);
    AddGlyphs(info, *font);
}

void F_FontCacheGlyph(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CFontGM* font = FontArgument(args, 0);
    if (font == nullptr) {
        ReportRuntimeErrorText(kNoFontTexture);
        return;
    }
    const FontGlyph* glyph = font->GetGlyph(KZGU32(args, 1));
    if (glyph == nullptr)
        return;
    JS_NewObject(result);
    GCOwnerScope owner(result->obj);
    const int32_t sourceX = font->m_pageEntry != nullptr ? font->m_pageEntry->sourceX : 0;
    const int32_t sourceY = font->m_pageEntry != nullptr ? font->m_pageEntry->sourceY : 0;
    KZObjectBase_AddReal(result->obj, "x", glyph->x + sourceX, 0);
    KZObjectBase_AddReal(result->obj, "y", glyph->y + sourceY, 0);
}

void F_FontGetTexture(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CFontGM* font = FontArgument(args, 0);
    if (font == nullptr) {
        ReportRuntimeErrorText(kNoFontTexture);
        return;
    }
    if (font->m_pageEntry != nullptr)
        BuiltinAccess::SetPointer(result, TextureValue_FromPageEntry(font->m_pageEntry));
    else
        BuiltinAccess::SetPointer(result, font->GetTexture());
}

void F_FontGetUvs(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CFontGM* font = FontArgument(args, 0);
    if (font == nullptr) {
        ReportRuntimeErrorText(kNoFontTexture);
        return;
    }
    double uvs[4] = {0.0, 0.0, 1.0, 1.0};
    if (font->m_pageEntry != nullptr) {
        const TextureEntry* texture = TexturePageEntry_GetTexture(font->m_pageEntry);
        if (texture != nullptr && texture->textureWidth > 0 && texture->textureHeight > 0) {
            const TexturePageEntry& e = *font->m_pageEntry;
            const double w = texture->textureWidth;
            const double h = texture->textureHeight;
            uvs[0] = e.sourceX / w;
            uvs[1] = e.sourceY / h;
            uvs[2] = (e.sourceX + e.sourceWidth) / w;
            uvs[3] = (e.sourceY + e.sourceHeight) / h;
        }
    }
    Array_FromReals(result, uvs, 4);
}

constexpr BuiltinBinding kFontBindings[] = {
    {"font_cache_glyph", F_FontCacheGlyph},
    {"font_get_info", F_FontGetInfo},
    {"font_get_texture", F_FontGetTexture},
    {"font_get_uvs", F_FontGetUvs},
};

} // namespace

BuiltinBindings FontBuiltins_Bindings() { return kFontBindings; }
