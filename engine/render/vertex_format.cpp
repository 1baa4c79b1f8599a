#include "engine/render/vertex_format.h"

const VertexFormat* VertexFormat_Get(uint32_t) { return nullptr; }
