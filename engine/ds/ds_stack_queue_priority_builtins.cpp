// The ds_stack_*, ds_queue_* and ds_priority_* built-ins: thin handle
// checks around the classes. None takes a lock: these tables are used from
// the main thread only.
#include <memory>

#include "engine/vm/builtin_arity.h"
#include "engine/ds/ds_builtins.h"
#include "engine/ds/ds_priority.h"
#include "engine/ds/ds_stack_queue.h"

namespace {
// The members every family shares, over the family's class C.
template <typename C, int32_t Tag, DsHandleTable<C>& (*Table)()>
struct Family {
    static C* Arg(const RValue* args, int32_t n) { return DsArg_Container(args, n, Tag, Table()); }

    static void Create(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
    {
        auto container = std::make_unique<C>();
        DsHandle_Init(result, Tag, DsTable_Add(Table(), std::move(container)));
    }
    static void Destroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
    {
        PaddedArgs<1> padded(argc, args);
        DsHandleTable<C>& table = Table();
        const int32_t index = Arg_GetHandleIndex(padded.Get(), 0, Tag, table.count, table.Raw(), false, false);
        DsTable_Remove(table, index);
    }
    static void Clear(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
    {
        PaddedArgs<1> padded(argc, args);
        if (C* container = Arg(padded.Get(), 0))
            container->Clear();
    }
    static void Copy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
    {
        PaddedArgs<2> padded(argc, args);
        C* container = Arg(padded.Get(), 0);
        if (container == nullptr)
            return;
        C* source = Arg(padded.Get(), 1);
        // A copy onto itself leaves the container as it is.
        if (source != nullptr && source != container)
            container->Copy(source);
    }
    static void Size(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
    {
        PaddedArgs<1> padded(argc, args);
        if (C* container = Arg(padded.Get(), 0))
            RValue_InitReal(result, container->Size());
    }
    static void Empty(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
    {
        PaddedArgs<1> padded(argc, args);
        if (C* container = Arg(padded.Get(), 0))
            RValue_InitReal(result, container->IsEmpty() ? 1.0 : 0.0);
    }
    static void Write(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
    {
        PaddedArgs<1> padded(argc, args);
        if (C* container = Arg(padded.Get(), 0))
            container->WriteText(result);
    }
    // legacy: the reading of the optional third argument, which differs
    // between the families.
    template <bool (*Legacy)(const RValue* args)>
    static void Read(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
    {
        PaddedArgs<2> padded(argc, args);
        RValue* a = padded.Get();
        C* container = Arg(a, 0);
        if (container == nullptr)
            return;
        const char* text = KZGS(a, 1);
        container->ReadText(text, argc == 3 && Legacy(args));
    }
};

bool LegacyInteger(const RValue* args) { return KZGI32(args, 2) > 0; }
bool LegacyFlag(const RValue* args) { return KZGB(args, 2); }

using Stack = Family<CDS_Stack, kDsTagStack, DsStack_HandleTable>;
using Queue = Family<CDS_Queue, kDsTagQueue, DsQueue_HandleTable>;
using Priority = Family<CDS_Priority, kDsTagPriority, DsPriority_HandleTable>;

// result takes over a value a pop or dequeue handed over (its reference
// included); undefined for none.
void TakeHandOver(RValue* result, RValue* handed)
{
    if (handed == nullptr)
        return;
    RValue_Release(result);
    *result = *handed;
    result->kind &= kRValueKindMask;
}

void ReturnCopyOrNothing(RValue* result, const RValue* value)
{
    if (value != nullptr)
        DsValue_ReturnCopy(result, value);
}

void F_DsStackPush(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    CDS_Stack* stack = Stack::Arg(padded.Get(), 0);
    if (stack == nullptr)
        return;
    for (int32_t i = 1; i < argc; ++i)
        stack->Push(&args[i]);
}

void F_DsStackPop(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_Stack* stack = Stack::Arg(padded.Get(), 0))
        TakeHandOver(result, stack->Pop());
}

void F_DsStackTop(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_Stack* stack = Stack::Arg(padded.Get(), 0))
        ReturnCopyOrNothing(result, stack->Top());
}

void F_DsQueueEnqueue(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    CDS_Queue* queue = Queue::Arg(padded.Get(), 0);
    if (queue == nullptr)
        return;
    for (int32_t i = 1; i < argc; ++i)
        queue->Enqueue(&args[i]);
}

void F_DsQueueDequeue(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_Queue* queue = Queue::Arg(padded.Get(), 0))
        TakeHandOver(result, queue->Dequeue());
}

void F_DsQueueHead(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_Queue* queue = Queue::Arg(padded.Get(), 0))
        ReturnCopyOrNothing(result, queue->Head());
}

void F_DsQueueTail(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_Queue* queue = Queue::Arg(padded.Get(), 0))
        ReturnCopyOrNothing(result, queue->Tail());
}

void F_DsPriorityAdd(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    if (CDS_Priority* priority = Priority::Arg(a, 0))
        priority->Add(&a[1], &a[2]);
}

void F_DsPriorityChangePriority(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<3> padded(argc, args);
    RValue* a = padded.Get();
    if (CDS_Priority* priority = Priority::Arg(a, 0))
        priority->ChangePriority(&a[1], &a[2]);
}

void F_DsPriorityFindPriority(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    if (CDS_Priority* priority = Priority::Arg(a, 0))
        ReturnCopyOrNothing(result, priority->FindPriority(&a[1]));
}

void F_DsPriorityDeleteValue(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> padded(argc, args);
    RValue* a = padded.Get();
    if (CDS_Priority* priority = Priority::Arg(a, 0))
        priority->DeleteValue(&a[1]);
}

template <bool Max>
void DeleteExtreme(RValue* result, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    CDS_Priority* priority = Priority::Arg(padded.Get(), 0);
    if (priority == nullptr)
        return;
    RValue removed;
    removed.i64 = 0;
    removed.flags = 0;
    removed.kind = VALUE_UNDEFINED;
    if (Max)
        priority->DeleteMax(&removed);
    else
        priority->DeleteMin(&removed);
    RValue_Release(result);
    *result = removed;
    result->kind &= kRValueKindMask;
}

void F_DsPriorityDeleteMin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    DeleteExtreme<false>(result, argc, args);
}

void F_DsPriorityDeleteMax(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    DeleteExtreme<true>(result, argc, args);
}

void F_DsPriorityFindMin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_Priority* priority = Priority::Arg(padded.Get(), 0))
        ReturnCopyOrNothing(result, priority->FindMin());
}

void F_DsPriorityFindMax(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> padded(argc, args);
    if (CDS_Priority* priority = Priority::Arg(padded.Get(), 0))
        ReturnCopyOrNothing(result, priority->FindMax());
}

// The shared members under their own handler names.
constexpr BuiltinHandler F_DsStackCreate = Stack::Create;
constexpr BuiltinHandler F_DsStackDestroy = Stack::Destroy;
constexpr BuiltinHandler F_DsStackClear = Stack::Clear;
constexpr BuiltinHandler F_DsStackCopy = Stack::Copy;
constexpr BuiltinHandler F_DsStackSize = Stack::Size;
constexpr BuiltinHandler F_DsStackEmpty = Stack::Empty;
constexpr BuiltinHandler F_DsStackWrite = Stack::Write;
constexpr BuiltinHandler F_DsStackRead = Stack::Read<LegacyInteger>;
constexpr BuiltinHandler F_DsQueueCreate = Queue::Create;
constexpr BuiltinHandler F_DsQueueDestroy = Queue::Destroy;
constexpr BuiltinHandler F_DsQueueClear = Queue::Clear;
constexpr BuiltinHandler F_DsQueueCopy = Queue::Copy;
constexpr BuiltinHandler F_DsQueueSize = Queue::Size;
constexpr BuiltinHandler F_DsQueueEmpty = Queue::Empty;
constexpr BuiltinHandler F_DsQueueWrite = Queue::Write;
constexpr BuiltinHandler F_DsQueueRead = Queue::Read<LegacyInteger>;
constexpr BuiltinHandler F_DsPriorityCreate = Priority::Create;
constexpr BuiltinHandler F_DsPriorityDestroy = Priority::Destroy;
constexpr BuiltinHandler F_DsPriorityClear = Priority::Clear;
constexpr BuiltinHandler F_DsPriorityCopy = Priority::Copy;
constexpr BuiltinHandler F_DsPrioritySize = Priority::Size;
constexpr BuiltinHandler F_DsPriorityEmpty = Priority::Empty;
constexpr BuiltinHandler F_DsPriorityWrite = Priority::Write;
constexpr BuiltinHandler F_DsPriorityRead = Priority::Read<LegacyFlag>;

constexpr BuiltinBinding kBindings[] = {
    {"ds_stack_create", F_DsStackCreate},
    {"ds_stack_destroy", F_DsStackDestroy},
    {"ds_stack_clear", F_DsStackClear},
    {"ds_stack_copy", F_DsStackCopy},
    {"ds_stack_size", F_DsStackSize},
    {"ds_stack_empty", F_DsStackEmpty},
    {"ds_stack_push", F_DsStackPush},
    {"ds_stack_pop", F_DsStackPop},
    {"ds_stack_top", F_DsStackTop},
    {"ds_stack_write", F_DsStackWrite},
    {"ds_stack_read", F_DsStackRead},
    {"ds_queue_create", F_DsQueueCreate},
    {"ds_queue_destroy", F_DsQueueDestroy},
    {"ds_queue_clear", F_DsQueueClear},
    {"ds_queue_copy", F_DsQueueCopy},
    {"ds_queue_size", F_DsQueueSize},
    {"ds_queue_empty", F_DsQueueEmpty},
    {"ds_queue_enqueue", F_DsQueueEnqueue},
    {"ds_queue_dequeue", F_DsQueueDequeue},
    {"ds_queue_head", F_DsQueueHead},
    {"ds_queue_tail", F_DsQueueTail},
    {"ds_queue_write", F_DsQueueWrite},
    {"ds_queue_read", F_DsQueueRead},
    {"ds_priority_create", F_DsPriorityCreate},
    {"ds_priority_destroy", F_DsPriorityDestroy},
    {"ds_priority_clear", F_DsPriorityClear},
    {"ds_priority_copy", F_DsPriorityCopy},
    {"ds_priority_size", F_DsPrioritySize},
    {"ds_priority_empty", F_DsPriorityEmpty},
    {"ds_priority_add", F_DsPriorityAdd},
    {"ds_priority_change_priority", F_DsPriorityChangePriority},
    {"ds_priority_find_priority", F_DsPriorityFindPriority},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin},
    {"ds_priority_find_min", F_DsPriorityFindMin},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax},
    {"ds_priority_find_max", F_DsPriorityFindMax},
    {"ds_priority_write", F_DsPriorityWrite},
    {"ds_priority_read", F_DsPriorityRead},
};
} // namespace

BuiltinBindings DsStackQueuePriority_Bindings() { return kBindings; }
