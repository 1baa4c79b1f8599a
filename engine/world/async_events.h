// Asynchronous requests: every piece of work that reports back to scripts
// as an other-event (7, n >= 60) with async_load naming a ds_map is one
// HTTP_REQ_CONTEXT in one process-wide list under "HttpMutex". Producers add
// records and move their status; once per step Run_DispatchHttpResults
// walks the list (records whose active byte is 0 are passed over): status 3
// gives a progress event (7, 62), status 7 completes the record: its process
// operation builds the map and names the event, which runs on every
// instance whose object has it; the map is destroyed, cleanup runs and the
// record is deleted. AsyncEvent_Post queues an event whose map is built.
// Invariant: records added while the list is walked wait for the next step
// (a handler that posts again cannot loop inside one step); "HttpMutex" is
// always taken before "DsMutex"; async_load reads -1 outside a delivery.
// May call: event dispatch, the container tables (maps, "DsMutex"), the
// deferred calls.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;
struct HTTP_REQ_CONTEXT;

using HttpProcessFunction = int32_t (*)(HTTP_REQ_CONTEXT* record, void* user, int32_t* mapIndex);
using HttpCleanupFunction = void (*)(HTTP_REQ_CONTEXT* record);
using HttpPollFunction = void (*)(HTTP_REQ_CONTEXT* record);

enum HttpRequestStatus : int32_t {
    kHttpCreated = 1,
    kHttpReceiving = 3,
    kHttpSending = 5,
    kHttpSendingPost = 6,
    kHttpFinished = 7,
    kHttpWaitingPost = 8,
    kHttpWaitingGet = 9,
    kHttpWaitingGeneric = 10,
};

struct HTTP_REQ_CONTEXT {
    // Links the record into the list (at the tail when append is set).
    HTTP_REQ_CONTEXT(const char* url, int32_t bufferSize, HttpProcessFunction process, HttpCleanupFunction cleanup,
                     void* user, bool append);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;
    uint8_t* data = nullptr;
    void* user = nullptr;
    char* url = nullptr;
    HttpProcessFunction process = nullptr;
    HttpCleanupFunction cleanup = nullptr;
    HttpPollFunction poll = nullptr;
    uint8_t active = 1;
    int32_t status = kHttpCreated;
    int32_t id = 0;
    int32_t resultCode = 200;
    int32_t headersMap = -1;
    int32_t capacity = 0;
    int32_t received = 0;
    int32_t contentLength = -1;
};

// Unlinks the record and deletes it.
void HttpReq_Remove(HTTP_REQ_CONTEXT* record);
// Records in the list (tests, the debug report).
int32_t HttpReq_Count();

// Queues an already-completed request: its map becomes async_load and
// other-event (7, number) runs in a later step; the map is destroyed after.
void AsyncEvent_Post(int32_t mapIndex, int32_t number);
// The same; the buffer slot is freed after the event.
void AsyncEvent_PostWithBuffer(int32_t mapIndex, int32_t bufferSlot, int32_t number);
// Other-event (7, number) on every instance whose object has it; numbers
// outside 60 to 80, and 65 and 76 to 79, deliver nothing.
void Event_DispatchAsync(int32_t number);
// Reaps finished web request threads and starts waiting ones; web
// requests are not built yet, so there is nothing to do.
void LoadSave_HttpReap();
// The step's asynchronous phase: the web layer's reaping, then, under the
// two mutexes, the deferred calls and one walk of the request list.
void AsyncEvent_DeliverPosted();
// Deletes every record (game end), running cleanups.
void AsyncEvent_Reset();
// The buffer-slot release that posted buffers use; installed by whoever
// owns the buffer table (engine/buffers cannot be reached from here).
void AsyncEvent_SetBufferRelease(void (*release)(int32_t slot));

// event_perform_async (event number, ds_map).
void F_EventPerformAsync(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
