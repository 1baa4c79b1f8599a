// Variables as compiled game code writes them: `self[v_hp]`, `other[v_hp]`,
// `global[v_score]`, `Of(id)[v_hp]` (an instance id, an object index, a
// struct or instance value), array elements `self[v_list][3]` and
// `self[v_grid][i][j]`, and compound assignment (`self[v_hp] -= 1`).
//
// `self[v_hp]` is a VarAccess: it reads when it becomes a Value and writes
// when it is assigned. Bind a read with `Value hp = self[v_hp];`, never with
// `auto` (that keeps the access, which reads again each time it is used).
// Element writes go through the variable's holder, so an array shared with
// another owner is copied before it is changed (copy-on-write).
//
// Reading a variable that was never set raises the engine's "not set before
// reading it" error, from this layer's one read routine; an index past the
// end raises the index error.
// Invariant: a VarAccess names its variable by object and id, never by a
// pointer into a slot, so a write that grows or moves storage cannot leave
// it dangling.
// May call: variable access, the built-in variable table, arrays, the global
// variables, the run-time error report.
#pragma once

#include <cstdint>

#include "engine/gamecode/names.h"
#include "engine/gamecode/value.h"
#include "engine/runtime/variables.h"
#include "engine/vm/builtin_args.h"

class CInstance;
class KZObjectBase;

class VarAccess {
public:
    enum class Place : uint8_t { Object, TargetNumber, Global };
    static constexpr int32_t kMaxIndices = 4;

    VarAccess(Place place, KZObjectBase* object, int32_t number, int32_t id)
        : m_object(object), m_number(number), m_id(id), m_place(place)
    {
    }

    VarAccess(const VarAccess&) = default;

    // The common case (a named variable of an object, whole) is inline.
    Value Get() const
    {
        if (const RValue* slot = Peek()) [[likely]]
            return Value(*slot);
        Value result;
        GetSlow(result);
        return result;
    }
    operator Value() const { return Get(); }
    // Reads that only look convert the variable in place, without a copy.
    explicit operator bool() const
    {
        const RValue* slot = Peek();
        return slot != nullptr ? KZGB(slot, 0) : Get().Bool();
    }
    double Real() const
    {
        const RValue* slot = Peek();
        return slot != nullptr ? KZGR(slot, 0) : Get().Real();
    }
    void Set(const Value& value) const
    {
        if (!(m_place == Place::Object && m_depth == 0 && Variable_TrySetOwn(m_object, m_id, value.Raw())))
            SetSlow(value);
    }

    const VarAccess& operator=(const Value& value) const
    {
        Set(value);
        return *this;
    }
    const VarAccess& operator=(const VarAccess& other) const
    {
        Set(other.Get());
        return *this;
    }
    const VarAccess& operator+=(const Value& b) const { return Update([&](Value& v) { v += b; }); }
    const VarAccess& operator+=(double x) const { return Update([&](Value& v) { v += x; }); }
    const VarAccess& operator-=(const Value& b) const { return Update([&](Value& v) { v -= b; }); }
    const VarAccess& operator-=(double x) const { return Update([&](Value& v) { v -= x; }); }
    const VarAccess& operator*=(const Value& b) const { return Update([&](Value& v) { v *= b; }); }
    const VarAccess& operator/=(const Value& b) const { return Update([&](Value& v) { v /= b; }); }
    const VarAccess& operator%=(const Value& b) const { return Update([&](Value& v) { v %= b; }); }
    const VarAccess& operator++() const { return Update([](Value& v) { ++v; }); }
    const VarAccess& operator--() const { return Update([](Value& v) { --v; }); }

    // An element of the array the variable holds.
    VarAccess operator[](int32_t index) const;
    VarAccess operator[](const Value& index) const { return (*this)[index.Int()]; }
    // A member of the struct or instance the variable holds.
    VarAccess operator[](const Variable& member) const;

private:
    // The slot of the inline case, when it may be read in place.
    const RValue* Peek() const
    {
        return m_place == Place::Object && m_depth == 0 ? Variable_PeekOwn(m_object, m_id) : nullptr;
    }
    void GetSlow(Value& result) const;
    void SetSlow(const Value& value) const;

    template <typename Change>
    const VarAccess& Update(Change change) const
    {
        Value value = Get();
        change(value);
        Set(value);
        return *this;
    }

    KZObjectBase* m_object;
    int32_t m_number;  // the target number, or the global slot
    int32_t m_id;
    Place m_place;
    uint8_t m_depth = 0;
    int32_t m_indices[kMaxIndices];  // the first m_depth are set
};

// A target of variable access: an object (self, other, a struct), or a
// target number the engine resolves on each access (an instance id, an
// object index, all, noone, global).
class Target {
public:
    Target(KZObjectBase* object) : m_object(object) {}
    Target(CInstance* instance);
    // An object value is that object; a number is a target number.
    explicit Target(const Value& value);
    explicit Target(AssetRef asset) : m_object(nullptr), m_number(asset.index) {}

    VarAccess operator[](const Variable& variable) const
    {
        return m_object != nullptr ? VarAccess(VarAccess::Place::Object, m_object, 0, variable.Id())
                                   : VarAccess(VarAccess::Place::TargetNumber, nullptr, m_number, variable.Id());
    }

    KZObjectBase* Object() const { return m_object; }
    CInstance* Instance() const;
    // The object as a value (undefined for a target number).
    Value AsValue() const;
    // The object as a value, or the target number as a number.
    Value AsValueOrNumber() const;

private:
    KZObjectBase* m_object;
    int32_t m_number = -4;  // noone
};

// The target a value, instance or asset names: `Of(enemy)[v_hp] = 0;`. (A
// statement may not begin `Target(enemy)[...]`: C++ reads that as declaring
// an array named enemy.)
inline Target Of(const Value& value) { return Target(value); }
inline Target Of(CInstance* instance) { return Target(instance); }
inline Target Of(AssetRef asset) { return Target(asset); }

// The global variables: `global[v_score]` for the compiled game's globals
// (their global slots), `global[v_name]` for any other name (a member of
// the global object).
struct GlobalTarget {
    VarAccess operator[](const GlobalVariable& variable) const
    {
        return VarAccess(VarAccess::Place::Global, nullptr, variable.Slot(), variable.Slot());
    }
    VarAccess operator[](const Variable& variable) const;
};
inline constexpr GlobalTarget global{};
