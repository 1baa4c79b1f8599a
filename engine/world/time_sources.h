// Time sources: the tree of timers under the three roots (id 0 wall-clock
// time, id 1 game time, id 2 the hidden root of call_later). Least form: only
// the roots exist, so the existence test is all that other subsystems can
// ask of it yet; creation, the per-frame update and the built-ins come with
// the time sources' own work.
// Invariant: ids are never reused; the roots always exist.
// May call: nothing.
#pragma once

#include <cstdint>

constexpr int32_t kTimeSourceGlobal = 0;
constexpr int32_t kTimeSourceGame = 1;
constexpr int32_t kTimeSourceCallLater = 2;

// Whether id names a time source that has not been destroyed.
bool TimeSource_Exists(int32_t id);
