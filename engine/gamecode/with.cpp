#include "engine/gamecode/with.h"

#include "engine/platform/kavo_assert.h"

With::With(const Value& target) : m_frame(GameFrame::Innermost()), m_target(target)
{
    KAVO_ASSERT_MSG(m_frame != nullptr, "a with-statement of compiled code outside any GameFrame");
}

With::~With()
{
    if (m_begun)
        WithScope_End(&m_scope, m_frame->SelfSlot(), m_frame->OtherSlot());
}

With::Iterator With::begin()
{
    if (m_begun)
        return end();  // a with-statement is one pass over its list
    m_begun = true;
    const int32_t passes = WithScope_Begin(&m_scope, m_frame->SelfSlot(), m_frame->OtherSlot(), m_target.Raw());
    return Iterator(passes > 0 ? this : nullptr);
}

With::Pass With::Iterator::operator*() const
{
    return Pass{Target(m_with->m_frame->Self()), Target(m_with->m_frame->Other())};
}

With::Iterator& With::Iterator::operator++()
{
    if (!WithScope_Next(&m_with->m_scope, m_with->m_frame->SelfSlot()))
        m_with = nullptr;
    return *this;
}
