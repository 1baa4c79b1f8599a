#include "engine/world/async_events.h"

#include <cstring>
#include <memory>

#include "engine/ds/ds_map.h"
#include "engine/ds/ds_tables.h"
#include "engine/platform/mutex.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_args.h"
#include "engine/world/deferred_calls.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/sequences/sequences.h"

namespace {

constexpr int32_t kEventOther = 7;
constexpr int32_t kEventHttp = 62;

struct RequestList {
    HTTP_REQ_CONTEXT* head = nullptr;
    int32_t nextId = 0;
    void (*releaseBuffer)(int32_t slot) = nullptr;
};

RequestList g_Requests;

Mutex& HttpMutex()
{
    static Mutex mutex("HttpMutex");
    return mutex;
}

struct PostedEvent {
    int32_t map;
    int32_t number;
    int32_t bufferSlot;
};

int32_t ProcessPosted(HTTP_REQ_CONTEXT*, void* user, int32_t* mapIndex)
{
    const PostedEvent* posted = static_cast<const PostedEvent*>(user);
    *mapIndex = posted->map;
    return posted->number;
}

void CleanupPosted(HTTP_REQ_CONTEXT* record)
{
    PostedEvent* posted = static_cast<PostedEvent*>(record->user);
    if (posted->map >= 0 && DsMap_Get(posted->map) != nullptr)
        DsMap_Destroy(posted->map);
    if (posted->bufferSlot >= 0 && g_Requests.releaseBuffer != nullptr)
        g_Requests.releaseBuffer(posted->bufferSlot);
    std::unique_ptr<PostedEvent> owned(posted);
    record->user = nullptr;
}

bool AsyncNumberDelivers(int32_t number)
{
    if (number < 60 || number > 80)
        return false;
    return number != 65 && (number < 76 || number > 79);
}

void UnlinkRequest(HTTP_REQ_CONTEXT* record)
{
    for (HTTP_REQ_CONTEXT** link = &g_Requests.head; *link != nullptr; link = &(*link)->next)
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return;
        }
}

void DestroyAsyncLoadMap()
{
    if (g_AsyncLoadMap >= 0 && DsMap_Get(g_AsyncLoadMap) != nullptr)
        DsMap_Destroy(g_AsyncLoadMap);
    g_AsyncLoadMap = -1;
}

void SendProgress(HTTP_REQ_CONTEXT* record)
{
    const DsMapPairSpec pairs[] = {
        {"id", static_cast<double>(record->id), nullptr},
        {"status", 1.0, nullptr},
        {"url", 0.0, record->url != nullptr ? record->url : ""},
        {"contentLength", static_cast<double>(record->contentLength), nullptr},
        {"sizeDownloaded", static_cast<double>(record->received), nullptr},
    };
    g_AsyncLoadMap = DsMap_CreateFromPairs(5, pairs);
    Event_DispatchAsync(kEventHttp);
    DestroyAsyncLoadMap();
}

} // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t bufferSize, HttpProcessFunction process,
                                   HttpCleanupFunction cleanup, void* user, bool append)
    : user(user), process(process), cleanup(cleanup)
{
    MutexLock hold(HttpMutex());
    DsMutexGuard maps;
    if (bufferSize > 0) {
        data = static_cast<uint8_t*>(Mem_Alloc(static_cast<size_t>(bufferSize), __FILE__, __LINE__, false));
        if (data != nullptr)
            std::memset(data, 0xFF, static_cast<size_t>(bufferSize));
    }
    capacity = bufferSize > 0 ? bufferSize : 0;
    if (append && g_Requests.head != nullptr) {
        HTTP_REQ_CONTEXT* tail = g_Requests.head;
        while (tail->next != nullptr)
            tail = tail->next;
        tail->next = this;
    } else {
        next = g_Requests.head;
        g_Requests.head = this;
    }
    this->url = url != nullptr ? String_Duplicate(url) : nullptr;
    id = g_Requests.nextId++;
    headersMap = DsMap_CreateFromPairs(0, nullptr);
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    MutexLock hold(HttpMutex());
    if (data != nullptr)
        Mem_Free(data);
    if (url != nullptr)
        Mem_Free(url);
    if (headersMap != -1) {
        DsMutexGuard maps;
        if (DsMap_Get(headersMap) != nullptr)
            DsMap_Destroy(headersMap);
        headersMap = -1;
    }
}

void HttpReq_Remove(HTTP_REQ_CONTEXT* record)
{
    if (record == nullptr)
        return;
    MutexLock hold(HttpMutex());
    UnlinkRequest(record);
    std::unique_ptr<HTTP_REQ_CONTEXT> owned(record);
}

int32_t HttpReq_Count()
{
    MutexLock hold(HttpMutex());
    int32_t count = 0;
    for (HTTP_REQ_CONTEXT* record = g_Requests.head; record != nullptr; record = record->next)
        ++count;
    return count;
}

void AsyncEvent_SetBufferRelease(void (*release)(int32_t slot)) { g_Requests.releaseBuffer = release; }

void AsyncEvent_PostWithBuffer(int32_t mapIndex, int32_t bufferSlot, int32_t number)
{
    auto posted = std::make_unique<PostedEvent>(PostedEvent{mapIndex, number, bufferSlot});
    MutexLock hold(HttpMutex());
    // The list owns the record from its construction on.
    HTTP_REQ_CONTEXT* record =
        std::make_unique<HTTP_REQ_CONTEXT>(nullptr, 0, &ProcessPosted, &CleanupPosted, posted.release(), true)
            .release();
    record->status = kHttpFinished;
}

void AsyncEvent_Post(int32_t mapIndex, int32_t number) { AsyncEvent_PostWithBuffer(mapIndex, -1, number); }

void Event_DispatchAsync(int32_t number)
{
    if (!AsyncNumberDelivers(number))
        return;
    // Running sequences see the event first (they act on the system event).
    CSequenceRegistry::FireRoomEvent(g_CurrentRoom, kEventOther, number);
    const int64_t pass = EventPass_Begin();
    const ObjectEventList& list = ObjectLists_Get(kEventOther, number);
    for (int32_t i = 0; i < list.count; ++i) {
        CObject* object = ObjectType_Find(list.objects[i]);
        if (object == nullptr)
            continue;
        ObjectInstanceNode* next = nullptr;
        for (ObjectInstanceNode* node = object->instances.head; node != nullptr; node = next) {
            next = node->next;
            CInstance* instance = node->instance;
            if (EventPass_Reaches(instance, pass))
                Event_DispatchAsObject(instance, instance, object->index, kEventOther, number);
        }
    }
}

void LoadSave_HttpReap() {}

void AsyncEvent_DeliverPosted()
{
    LoadSave_HttpReap();
    MutexLock hold(HttpMutex());
    DsMutexGuard maps;
    DeferredCall_RunAll();
    // Only the records that were there when the walk began take part.
    const int32_t firstLater = g_Requests.nextId;
    HTTP_REQ_CONTEXT* record = g_Requests.head;
    while (record != nullptr) {
        if (record->active != 1 || record->id >= firstLater) {
            record = record->next;
            continue;
        }
        if (record->poll != nullptr)
            record->poll(record);
        if (record->status == kHttpReceiving && record->process != nullptr)
            SendProgress(record);
        if (record->status != kHttpFinished) {
            record = record->next;
            continue;
        }
        UnlinkRequest(record);
        g_AsyncLoadMap = -1;
        if (record->process != nullptr) {
            const int32_t number = record->process(record, record->user, &g_AsyncLoadMap);
            if (number >= 60)
                Event_DispatchAsync(number);
        }
        DestroyAsyncLoadMap();
        if (record->cleanup != nullptr)
            record->cleanup(record);
        std::unique_ptr<HTTP_REQ_CONTEXT>(record).reset();
        record = g_Requests.head;
    }
}

void AsyncEvent_Reset()
{
    MutexLock hold(HttpMutex());
    DsMutexGuard maps;
    while (HTTP_REQ_CONTEXT* record = g_Requests.head) {
        g_Requests.head = record->next;
        if (record->cleanup != nullptr)
            record->cleanup(record);
        std::unique_ptr<HTTP_REQ_CONTEXT>(record).reset();
    }
}

void F_EventPerformAsync(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t number = KZGI32(args, 0);
    const int32_t map = Arg_GetHandleIndex(args, 1, kDsTagMap, DsMap_HandleTable().count,
                                           reinterpret_cast<void* const*>(DsMap_HandleTable().slots), false, false);
    if (map < 0 || DsMap_Get(map) == nullptr)
        return;
    AsyncEvent_Post(map, number);
}
