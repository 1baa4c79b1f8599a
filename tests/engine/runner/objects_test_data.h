// The data files of the object tests, made with the project's writer. Kept
// in a file of its own: the writer's description types and the runtime's
// headers both name a CodeLocals, so they cannot meet in one file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Object indices of the hierarchy the tests load.
enum : int32_t {
    kGrand = 0,       // defines Other 4 and an Alarm 0 without code
    kBase = 1,        // parent kGrand: Create and Step; every setting given
    kEmptySlot = 2,
    kChild = 3,       // parent kBase: its own Step; managed
    kLeaf = 4,        // parent kChild: nothing of its own
    kShooter = 5,     // collides with kBase
    kGuard = 6,       // collides with kBase and, by its own handler, kChild
    kShooterKid = 7,  // parent kShooter
    kSlotCount = 8,
};

// The code list of the hierarchy: position = code index.
const std::vector<std::string>& ObjectsData_CodeNames();
// The hierarchy for format version V.
std::vector<uint8_t> ObjectsData_Hierarchy(int version);
// The hierarchy with 40 more code names and a kLeaf event on the last one
// (its index in *missing): code the program was not compiled with.
std::vector<uint8_t> ObjectsData_HierarchyWithUncompiledCode(int version, int32_t* missing);
// Three slots: "orphan" (parent 2, the empty slot), "farParent" (parent
// 150000), then an empty slot.
std::vector<uint8_t> ObjectsData_Orphans(int version);
