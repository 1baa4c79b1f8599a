// The collector's validator: one walk over the whole collector state that
// checks the invariants the other collector files state in their headers and
// that no single operation can check cheaply. Torture runs call it at the end
// of every step; a failure there names the broken invariant at the step that
// broke it, not at the collection that later frees a reachable object.
// Invariants checked (each fault is one line of the report, naming the
// object's address, kind, generation and table index):
//   - the table holds every object once: table.objects[o->m_gcIndex] == o,
//     its count is the number of occupied slots, no object on a kind's free
//     list is in it, and every object a root, a remembered set or a live
//     object refers to is in it;
//   - generations: each object's generation is 0..4 and is the one the
//     table notes at its index, its index lies inside
//     its generation's [lowIndex, highIndex], and it sits only in the
//     remembered sets of generations 0 to its own, with bit 5 set;
//   - remembered sets: for every reference from an older owner to a younger
//     child (the references Mark traces), the child is in the set of its own
//     generation and the owner in the sets of the generations between;
//   - marks: no object carries the epoch of a collection not yet started;
//     between collections no object has its queued bit (bit 4) and the mark
//     work list is empty. While a collection is marking the queued bits are
//     the collection's own and are not checked.
// The walk is O(objects + references), on the main thread, and changes
// nothing.
// May call: the collector's files, the object model, the global object.
#pragma once

#include <string>

// True when every invariant holds. Otherwise, with report non-null, *report
// is replaced by a readable list of the faults (the first ones when there
// are very many, then how many more).
bool GC_Validate(std::string* report);
// For the step's end: prints the report with where and aborts on a fault.
void GC_ValidateOrAbort(const char* where);
// Whether the steps validate the collector: in torture mode (gc.h).
bool GC_ValidationEnabled();
