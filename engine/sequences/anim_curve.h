// CAnimCurve: an animation curve (script-visible as object kind 11).
// Least form: the curve's own index and name; its channels, points and
// evaluation come with the animation-curve subsystem.
// May call: nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/runtime/object_base.h"

class CAnimCurve : public KZObjectBase {
public:
    static constexpr int32_t kObjectKind = 11;
    CAnimCurve();

    // The name, or null when the curve has none.
    const char* Name() const { return m_name ? m_name->c_str() : nullptr; }
    // Copies the name; null clears it.
    void SetName(const char* name);

    int32_t m_index = -1;  // the table slot (its id), -1 outside the table

private:
    std::optional<std::string> m_name;
};
