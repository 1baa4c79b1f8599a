// The with-statement of compiled game code, as a scoped loop:
//
//     for (auto [self, other] : With(Target(AssetRef{kRefTypeObject, obj_enemy}))) {
//         self[v_hp] -= 1;   // each enemy; other is the statement's self
//     }
//
// The target is anything a with-statement takes: an object index (its
// instances, children included), an instance, a struct, self, other, all.
// Each pass rebinds the innermost frame's self and other, so the calls in
// the body run on the instance being visited; leaving the loop by any way
// (the end, break, return, an exception) restores them and frees the list.
// The body runs first for the last instance collected, as the engine's
// with-statement orders it.
// Invariant: a With lives inside one GameFrame, and the frame's self and
// other are the statement's own again once it is gone.
// May call: the engine's with-statement, the frame.
#pragma once

#include <cstdint>

#include "engine/gamecode/frame.h"
#include "engine/gamecode/target.h"
#include "engine/gamecode/value.h"
#include "engine/world/with_scope.h"

class With {
public:
    explicit With(const Value& target);
    explicit With(const Target& target) : With(target.AsValueOrNumber()) {}
    ~With();
    With(const With&) = delete;
    With& operator=(const With&) = delete;

    // The instance being visited and the statement's self.
    struct Pass {
        Target self;
        Target other;
    };
    class Iterator {
    public:
        explicit Iterator(With* with) : m_with(with) {}
        Pass operator*() const;
        Iterator& operator++();
        bool operator!=(const Iterator& end) const { return m_with != end.m_with; }

    private:
        With* m_with;
    };
    Iterator begin();
    Iterator end() { return Iterator(nullptr); }

private:
    GameFrame* m_frame;
    WithScope m_scope;
    Value m_target;
    bool m_begun = false;
};
