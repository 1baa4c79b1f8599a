// The font asset built-ins of the resource family: adding a TrueType font,
// the anti-alias switch for added fonts, deleting, the existence test, the
// name and the typeface getters, the fonts made from sprites, and the cache
// size that nothing uses.
#include "engine/assets/resource_family.h"
#include "engine/draw/font.h"
#include "engine/draw/font_table.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/sprites/sprite_table.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"

namespace {

// The font of argument n, range-checked against the table (an index outside
// it is reported as an invalid reference); null when it names no font.
CFontGM* CheckedFont(const RValue* args, int32_t n)
{
    return Font_Get(Arg_GetHandleIndex(args, n, kRefTypeFont, Font_Count(), nullptr, false, false));
}

// The index of argument n without the range check.
int32_t FontIndex(const RValue* args, int32_t n) { return Arg_GetRefIndex(args, n, kRefTypeFont, false); }

void F_FontAdd(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* file = KZGS(args, 0);
    const float size = KZGF(args, 1);
    const bool bold = KZGB(args, 2);
    const bool italic = KZGB(args, 3);
    const int32_t first = KZGI32(args, 4);
    const int32_t last = KZGI32(args, 5);
    BuiltinAccess::SetRef(result, kRefTypeFont, Font_AddFreeType(file, size, bold, italic, first, last));
}

void F_FontAddEnableAa(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Font_SetAddAntialias(KZGB(args, 0)); }

void F_FontAddGetEnableAa(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    BuiltinAccess::SetReal(result, Font_GetAddAntialias() ? 1.0 : 0.0);
}

void F_FontDelete(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, 0.0);
    if (CheckedFont(args, 0) == nullptr) {
        ReportRuntimeErrorText("Trying to delete non-existing font.");
        return;
    }
    BuiltinAccess::SetReal(result, Font_Delete(FontIndex(args, 0)) ? 1.0 : 0.0);
}

void F_FontExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, Font_Exists(FontIndex(args, 0)) ? 1.0 : 0.0);
}

void F_FontGetName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetString(result, Font_GetName(FontIndex(args, 0)));
}

void F_FontGetFontname(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CFontGM* font = CheckedFont(args, 0);
    BuiltinAccess::SetString(result, font != nullptr ? font->m_name.c_str() : "");
}

void F_FontGetSize(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CFontGM* font = CheckedFont(args, 0);
    BuiltinAccess::SetReal(result, font != nullptr ? font->m_size : 0.0);
}

void F_FontGetBold(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CFontGM* font = CheckedFont(args, 0);
    BuiltinAccess::SetReal(result, font != nullptr && font->m_bold ? 1.0 : 0.0);
}

void F_FontGetItalic(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CFontGM* font = CheckedFont(args, 0);
    BuiltinAccess::SetReal(result, font != nullptr && font->m_italic ? 1.0 : 0.0);
}

void F_FontGetFirst(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CFontGM* font = CheckedFont(args, 0);
    BuiltinAccess::SetReal(result, font != nullptr ? static_cast<double>(font->m_first) : -1.0);
}

void F_FontGetLast(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CFontGM* font = CheckedFont(args, 0);
    BuiltinAccess::SetReal(result, font != nullptr ? static_cast<double>(font->m_last) : -1.0);
}

void F_FontSetCacheSize(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { BuiltinAccess::SetReal(result, 0.0); }

// The sprite of argument n, or -1 when it names none.
int32_t SpriteOfArgument(const RValue* args, int32_t n)
{
    const int32_t index = Arg_GetRefIndex(args, n, kRefTypeSprite, false);
    return Sprite_Get(index) != nullptr ? index : -1;
}

void F_FontAddSprite(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, -1.0);
    const int32_t sprite = SpriteOfArgument(args, 0);
    if (sprite < 0) {
        ReportRuntimeErrorText("Trying to create font from non-existing sprite.");
        return;
    }
    BuiltinAccess::SetRef(result, kRefTypeFont,
                          Font_AddSprite(sprite, KZGI32(args, 1), KZGI32(args, 2), KZGI32(args, 3)));
}

void F_FontAddSpriteExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, -1.0);
    const int32_t sprite = SpriteOfArgument(args, 0);
    if (sprite < 0) {
        ReportRuntimeErrorText("Trying to create font from non-existing sprite.");
        return;
    }
    BuiltinAccess::SetRef(result, kRefTypeFont,
                          Font_AddSpriteExt(sprite, KZGS(args, 1), KZGI32(args, 2), KZGI32(args, 3)));
}

// The font and sprite of a replacement, checked in the order the messages
// are given; false (and the result 0) when either is missing.
bool ReplacementArguments(RValue* result, const RValue* args, int32_t* sprite)
{
    BuiltinAccess::SetReal(result, 0.0);
    if (CheckedFont(args, 0) == nullptr) {
        ReportRuntimeErrorText("Trying to replace non-existing font.");
        return false;
    }
    *sprite = SpriteOfArgument(args, 1);
    if (*sprite < 0) {
        ReportRuntimeErrorText("Trying to replace font from non-existing sprite.");
        return false;
    }
    return true;
}

void F_FontReplaceSprite(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t sprite = -1;
    if (!ReplacementArguments(result, args, &sprite))
        return;
    const bool replaced = Font_ReplaceSprite(FontIndex(args, 0), sprite, KZGI32(args, 2), KZGI32(args, 3), KZGI32(args, 4));
    BuiltinAccess::SetReal(result, replaced ? 1.0 : 0.0);
}

void F_FontReplaceSpriteExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t sprite = -1;
    if (!ReplacementArguments(result, args, &sprite))
        return;
    const bool replaced =
        Font_ReplaceSpriteExt(FontIndex(args, 0), sprite, KZGS(args, 2), KZGI32(args, 3), KZGI32(args, 4));
    BuiltinAccess::SetReal(result, replaced ? 1.0 : 0.0);
}

constexpr BuiltinBinding kFontAssetBindings[] = {
    {"font_set_cache_size", F_FontSetCacheSize},
    {"font_add", F_FontAdd},
    {"font_add_enable_aa", F_FontAddEnableAa},
    {"font_add_get_enable_aa", F_FontAddGetEnableAa},
    {"font_add_sprite", F_FontAddSprite},
    {"font_add_sprite_ext", F_FontAddSpriteExt},
    {"font_replace_sprite", F_FontReplaceSprite},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt},
    {"font_delete", F_FontDelete},
    {"font_exists", F_FontExists},
    {"font_get_name", F_FontGetName},
    {"font_get_fontname", F_FontGetFontname},
    {"font_get_size", F_FontGetSize},
    {"font_get_bold", F_FontGetBold},
    {"font_get_italic", F_FontGetItalic},
    {"font_get_first", F_FontGetFirst},
    {"font_get_last", F_FontGetLast},
};

} // namespace

BuiltinBindings FontAssetBuiltins_Bindings() { return kFontAssetBindings; }
