// The three shaders distance-field fonts draw with, as the writer emits them
// beside a game's SDF fonts: "__kz_sdf_shader" (the edge alone),
// "__kz_sdf_effect_shader" (core, outline and glow) and
// "__kz_sdf_blur_shader" (the soft drop shadow). Each reads the field from
// the texture's alpha (0.5 on the outline, higher inside) and the uniforms
// the runtime sets for the font's effect settings.
#pragma once

#include "tools/datafile/game_description.h"

#include <vector>

std::vector<ShaderEntry> SdfShaders_Describe();
// Appends those of the three the game does not yet have (by name).
void SdfShaders_AddTo(GameDescription& game);
