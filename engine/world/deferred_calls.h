// The deferred-call queue: calls that the developer overlay's controls
// queue while the game is drawn, run at the start of the step's
// asynchronous phase in the order queued, each with the global object as
// self and other, its one argument, and its result discarded.
// Invariant: the queued values stay alive (a rooted holder marks them)
// until their call has run or the queue is cleared; calls queued while the
// queue is drained wait for the next drain, so a call that queues itself
// cannot hold the step.
// May call: the callable-value call, the collector (root, marking, barrier).
#pragma once

#include <cstdint>

struct RValue;

// Appends a counted copy of the callable and of its argument.
void DeferredCall_Queue(const RValue* callable, const RValue* argument);
// Runs the calls queued before it began, oldest first.
void DeferredCall_RunAll();
int32_t DeferredCall_Count();
// Drops every queued call without running it (game end).
void DeferredCall_Clear();
