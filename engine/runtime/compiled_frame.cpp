#include "engine/runtime/compiled_frame.h"

#include <cstdlib>

#include "engine/runtime/memory_manager.h"

// Locals past the inline ones come in blocks that never move, newest first.
struct CompiledFrame::OverflowBlock {
    static constexpr int32_t kValues = 16;
    OverflowBlock* older;
    int32_t used;
    RValue values[kValues];
};

RValue* CompiledFrame::NextOverflowLocal()
{
    if (m_overflow == nullptr || m_overflow->used == OverflowBlock::kValues) {
        auto* block = static_cast<OverflowBlock*>(KAVO_ALLOC(sizeof(OverflowBlock), false));
        if (block == nullptr)
            std::abort();  // the allocator has reported; a local cannot be refused
        block->older = m_overflow;
        block->used = 0;
        m_overflow = block;
    }
    return &m_overflow->values[m_overflow->used++];
}

void CompiledFrame::ReleaseOverflow()
{
    while (m_overflow != nullptr) {
        OverflowBlock* block = m_overflow;
        for (int32_t i = block->used; i-- > 0;)
            RValue_Release(&block->values[i]);
        m_overflow = block->older;
        Mem_Free(block);
    }
}
