#include "engine/draw/draw_room.h"

bool g_DrawEventEnabled = true;

void DrawRoom() {}
void Effects_Step() {}
