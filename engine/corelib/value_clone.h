// Deep copies of script values (variable_clone): arrays and structs are
// copied down to a depth, a container reached twice is copied once, cycles
// close on the copy, and methods inside the copy that were bound to a copied
// container are rebound to its copy. The clone records every copied
// container and bound method in a copy map; a second walk over the result
// (Fixup_Scriptrefs) rebinds the methods.
// Invariant: the source is never changed: its methods stay bound to it. The
// visited map is program-wide, reused by every clone and empty between
// clones.
// May call: arrays, the object model and method objects, the variable
// access layer, the consoles, the run-time error report.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "engine/runtime/rvalue.h"

class CInstance;
class KZObjectBase;

// Source container (an array's holder, a struct) or method to its copy.
using CloneCopyMap = std::unordered_map<KZObjectBase*, KZObjectBase*>;
// What Fixup_Scriptrefs has visited already.
using CloneDoneSet = std::unordered_set<KZObjectBase*>;

// The depth variable_clone uses when none is given.
constexpr int32_t kCloneDefaultDepth = 128;
// The deepest copy made: each level is a native call, so a script-given depth
// over a long enough chain of nested values would otherwise exhaust the
// stack. Below this the depth argument holds exactly; beyond it deeper
// values are shared, as they are once any depth is used up.
constexpr int32_t kCloneMaxDepth = 4096;

// result (initialised by the caller) becomes the deep copy of value.
void Value_Clone(RValue* result, const RValue* value, int32_t depth);
// Rebinds the methods reachable from value whose bound self was copied.
void Fixup_Scriptrefs(const RValue* value, int32_t depth, const CloneCopyMap& copies, CloneDoneSet* done);
