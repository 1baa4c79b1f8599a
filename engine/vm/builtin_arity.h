// Fixed-arity built-ins read their arguments by position; a call through the
// table with fewer arguments than a member reads (the registered count is not
// checked there) would read past the caller's values. PaddedArgs gives such a
// member a view in which the missing positions are undefined, so that the
// argument getters report them with the family's usual message instead.
// Invariant: the caller's own values are used in place whenever there are
// enough of them; padded copies are bitwise and never released.
// May call: nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/runtime/rvalue.h"

template <int32_t N>
class PaddedArgs {
public:
    PaddedArgs(int32_t argc, RValue* args)
    {
        if (argc >= N && args != nullptr) {
            m_args = args;
            return;
        }
        const int32_t given = args != nullptr && argc > 0 ? argc : 0;
        for (int32_t i = 0; i < N; ++i) {
            if (i < given) {
                std::memcpy(&m_padding[i], &args[i], sizeof(RValue));
            } else {
                m_padding[i].i64 = 0;
                m_padding[i].flags = 0;
                m_padding[i].kind = VALUE_UNDEFINED;
            }
        }
        m_args = m_padding;
    }
    PaddedArgs(const PaddedArgs&) = delete;
    PaddedArgs& operator=(const PaddedArgs&) = delete;

    RValue* Get() const { return m_args; }

private:
    RValue* m_args = nullptr;
    RValue m_padding[N];
};
