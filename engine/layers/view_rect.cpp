#include "engine/layers/view_rect.h"

#include <cmath>

#include "engine/render/render_state.h"
#include "engine/world/room.h"

namespace {

constexpr float kFullTurn = 6.2831855f;

float Length(const float v[3])
{
    const float squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}

} // namespace

void View_RectFromMatrices(const Matrix& view, const Matrix& projection, const Matrix* inverseView,
                           const Matrix* inverseViewProjection)
{
    if (projection.m[11] != 0.0f) {
        const float width = g_CurrentRoom != nullptr ? static_cast<float>(g_CurrentRoom->m_width) : 1.0f;
        const float height = g_CurrentRoom != nullptr ? static_cast<float>(g_CurrentRoom->m_height) : 1.0f;
        View_SetArea(ViewArea{0.0f, 0.0f, width, height, 0.0f});
        View_SetCullBounds(0.0f, 0.0f, width, height, 0.0f);
        return;
    }
    Matrix viewInverse = view;
    if (inverseView != nullptr)
        viewInverse = *inverseView;
    else
        Matrix_Invert(&viewInverse);
    Matrix viewProjectionInverse;
    if (inverseViewProjection != nullptr) {
        viewProjectionInverse = *inverseViewProjection;
    } else {
        Matrix_Multiply(&viewProjectionInverse, view, projection);
        Matrix_Invert(&viewProjectionInverse);
    }
    auto transform = [&viewProjectionInverse](float x, float y, float out[3]) {
        const float* m = viewProjectionInverse.m;
        for (int32_t c = 0; c < 3; ++c)
            out[c] = x * m[c] + y * m[4 + c] + m[12 + c];
    };
    float a[3], b[3];
    transform(1.0f, 0.0f, a);
    transform(-1.0f, 0.0f, b);
    const float across[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const float width = Length(across);
    transform(0.0f, 1.0f, a);
    transform(0.0f, -1.0f, b);
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const float height = Length(d);
    const float x = viewInverse.m[12] - width / 2.0f;
    const float y = viewInverse.m[13] - height / 2.0f;
    float angle = 0.0f;
    if (height > 0.0f) {
        float c = d[1] / height;
        c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
        float turn = std::acos(c);
        if (d[0] / height < 0.0f)
            turn = kFullTurn - turn;
        angle = turn / kFullTurn * 360.0f;
    }
    View_SetArea(ViewArea{x, y, width, height, angle});
    View_SetCullBounds(x, y, width, height, angle);
}
