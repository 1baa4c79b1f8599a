// Asynchronous events posted by scripts (event_perform_async): a queue of
// (ds_map, event number) records delivered at the step's asynchronous phase
// as other-event (7, number) on every instance whose object has it, with
// async_load naming the map while the event runs. This is the least of the
// asynchronous request list: HTTP, buffer and other requests join it with
// their own subsystems.
// Invariant: every posted map is destroyed after its delivery (also when no
// instance has the event), and async_load reads -1 outside a delivery.
// May call: event dispatch, the container tables (map destruction, "DsMutex").
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// Queues an already-completed request: its map becomes async_load and
// other-event (7, number) is delivered in a later step.
void AsyncEvent_Post(int32_t mapIndex, int32_t number);
// Other-event (7, number) on every instance whose object has it; numbers
// outside 60 to 80, and 65 and 76 to 79, deliver nothing.
void Event_DispatchAsync(int32_t number);
// Delivers and empties the queue (the step's asynchronous phase).
void AsyncEvent_DeliverPosted();
// Drops every queued record, destroying its map (game end).
void AsyncEvent_Reset();

// event_perform_async (event number, ds_map).
void F_EventPerformAsync(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
