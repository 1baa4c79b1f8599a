// With-statements of compiled code: the scope that walks the instances (or
// the one struct) a target names, with self rebound for each pass and other
// set to the self of the statement. Compiled code writes
//
//     WithScope scope;
//     if (WithScope_Begin(&scope, &self, &other, &target) > 0) {
//         do {
//             ... body, on self ...
//         } while (WithScope_Next(&scope, &self));
//     }
//     WithScope_End(&scope, &self, &other);
//
// The body runs first for the last instance collected and last for the
// first, once each. The scope frees its list on every way out (an exception
// leaving the body included); WithScope_Release does it by hand.
// Invariant: the with list is empty between statements; each collected
// instance appears in a scope's list exactly once.
// May call: instances and objects, the room's active list, the step's
// pending lists, conversions, the run-time error report.
#pragma once

#include <cstdint>

class CInstance;
class KZObjectBase;
struct RValue;

struct WithScope {
    WithScope() = default;
    ~WithScope();
    WithScope(const WithScope&) = delete;
    WithScope& operator=(const WithScope&) = delete;

    CInstance* savedSelf = nullptr;
    CInstance* savedOther = nullptr;
    KZObjectBase** list = nullptr;  // null, then the first n - 1 collected
    int32_t cursor = 0;             // entries not yet run
};

// The number of passes: above 0 when the body runs at least once; 0 or -1
// when it does not.
int32_t WithScope_Begin(WithScope* scope, CInstance** self, CInstance** other, const RValue* target);
// True with the next instance as self, false when done.
bool WithScope_Next(WithScope* scope, CInstance** self);
// Frees the list and restores self and other.
void WithScope_End(WithScope* scope, CInstance** self, CInstance** other);
// Frees the list if one is held.
void WithScope_Release(WithScope* scope);

// The process-wide with list, linked through each instance's with link: an
// instance met again moves to the end.
void WithList_Append(CInstance* instance);
// As WithList_Append; answers whether the instance was already on the list.
bool WithList_AppendOnce(CInstance* instance);
int32_t WithList_Count();
// Takes every instance off the list, in order, into out (room for Count()).
void WithList_Drain(KZObjectBase** out);
