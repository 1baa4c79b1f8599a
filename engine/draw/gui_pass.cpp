#include "engine/draw/gui_pass.h"

#include "engine/draw/room_draw_state.h"
#include "engine/render/display.h"
#include "engine/render/matrix.h"
#include "engine/render/render_state.h"
#include "engine/render/surface.h"
#include "engine/render/view_mapping.h"

namespace {
constexpr float kGuiDepth = 16000.0f;
}

void Gui_BuildViewMatrix(Matrix* view, GuiTransform* transform)
{
    int32_t width = 0;
    int32_t height = 0;
    Display_GetBackBufferSize(&width, &height);
    const bool haveSurface = g_ApplicationSurface.surfaceId != kNoApplicationSurface;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    AppSurface_GetPosition(&x1, &y1, &x2, &y2);
    const GuiTransform t = Gui_ComputeTransform(
        g_RoomDraw.gui, width, height, haveSurface ? g_ApplicationSurface.width : -1,
        haveSurface ? g_ApplicationSurface.height : -1, static_cast<float>(x1), static_cast<float>(y1),
        static_cast<float>(x2), static_cast<float>(y2));
    g_RoomDraw.guiTransform = t;
    *view = Matrix_Identity();
    view->m[0] = t.scaleX;
    view->m[5] = t.scaleY;
    view->m[12] = t.translateX;
    view->m[13] = t.translateY;
    view->m[14] = kGuiDepth;
    if (transform != nullptr)
        *transform = t;
}

void Gui_ApplyViewMatrix()
{
    Matrix view;
    GuiTransform t;
    Gui_BuildViewMatrix(&view, &t);
    Matrix_Set(kMatrixView, view);
    View_SetCullRect(CullRectangle{t.cullLeft, t.cullTop, t.cullRight, t.cullBottom});
}

void Gui_ApplyMatrices()
{
    int32_t width = 0;
    int32_t height = 0;
    Display_GetBackBufferSize(&width, &height);
    Graphics_SetViewport(0, 0, width, height);
    Matrix projection;
    Matrix_BuildOrtho(&projection, static_cast<float>(width), -static_cast<float>(height), 1.0f, 32000.0f);
    Matrix_Set(kMatrixProjection, projection);
    Gui_ApplyViewMatrix();
}

void Gui_WindowToGui(float windowX, float windowY, float* guiX, float* guiY)
{
    const GuiTransform& t = g_RoomDraw.guiTransform;
    *guiX = windowX * t.inverseScaleX + t.inverseTranslateX;
    *guiY = windowY * t.inverseScaleY + t.inverseTranslateY;
}
