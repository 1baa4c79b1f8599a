#include "engine/gamecode/call.h"

#include "engine/platform/kavo_assert.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/variables.h"

namespace gamecode_detail {

namespace {
GameFrame& Innermost()
{
    // Calls are made from compiled functions, each inside its frame.
    GameFrame* frame = GameFrame::Innermost();
    KAVO_ASSERT_MSG(frame != nullptr, "a call from compiled code outside any GameFrame");
    return *frame;
}
} // namespace

Value CallBuiltin(const Function& function, int32_t argc, RValue** argv)
{
    GameFrame& frame = Innermost();
    Value result;
    CallBuiltinByIndex(frame.Self(), frame.Other(), result.Raw(), argc, function.Index(), argv);
    return result;
}

Value CallScript(CompiledScriptFunction script, int32_t argc, RValue** argv)
{
    GameFrame& frame = Innermost();
    Value result;
    script(frame.Self(), frame.Other(), result.Raw(), argc, argv);
    return result;
}

Value CallValue(const Value& callee, int32_t argc, RValue** argv)
{
    GameFrame& frame = Innermost();
    Value result;
    CallMethodValue(frame.Self(), frame.Other(), result.Raw(), argc, callee.Raw(), argv);
    return result;
}

} // namespace gamecode_detail

Value Method(CompiledScriptFunction script, Target boundSelf)
{
    Value method{Value::Uninitialised{}};
    RValue_MakeMethod(method.Raw(), script, boundSelf.Object());
    return method;
}

Value Struct(std::initializer_list<StructMember> members)
{
    Value object{Value::Uninitialised{}};
    RValue_NewStruct(object.Raw());
    KZObjectBase* holder = object.Raw()->obj;
    for (const StructMember& member : members)
        Variable_SetOnObject(holder, member.name.Id(), kNoArrayIndex, member.value.Raw());
    return object;
}

Value Array(std::initializer_list<Value> elements)
{
    Value array;
    // Filled from the last element, so that the record grows once.
    for (int32_t i = static_cast<int32_t>(elements.size()); i-- > 0;) {
        RValue* element = RValue_ArrayElementForWrite(array.Raw(), i);
        if (element != nullptr)
            RValue_Assign(element, (elements.begin() + i)->Raw());
        GC_PopOwners(1);
    }
    if (elements.size() == 0) {
        // An empty literal is still an array.
        RValue_PrepareArrayWrite(array.Raw(), -1);
    }
    return array;
}
