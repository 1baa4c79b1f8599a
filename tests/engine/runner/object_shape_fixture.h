// A fixture for tests of object hierarchies: objects described as shapes
// (index, parent, their own events in record order, made by hand or as a
// load makes them) and filed into the object table, every event running one
// empty code entry.
#pragma once

#include "tests/engine/runner/event_fixture.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct ObjectShape {
    int32_t index;
    int32_t parent;
    std::vector<std::pair<int32_t, int32_t>> events;  // (type, number), record order
    bool byHand = false;
};

// Per object index, its own events by key.
using OwnEvents = std::map<int32_t, std::map<int64_t, CEvent*>>;

inline void ObjectShape_EmptyCode(CInstance*, CInstance*) {}

class ObjectShapeTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        m_code = AddCode("vsl_Object_shape_Event_0", ObjectShape_EmptyCode);
    }

    // Files the objects as the loader does (store ones) or by hand, each
    // event with its own CEvent; answers each object's own events by key.
    OwnEvents Build(const std::vector<ObjectShape>& shapes)
    {
        OwnEvents own;
        for (const ObjectShape& shape : shapes) {
            CObject* object = nullptr;
            if (shape.byHand) {
                object = AddObject(shape.index, shape.parent);
                for (const auto& [type, number] : shape.events)
                    object->events.Insert(Object_EventKey(type, number), ObjectEvent_Create(m_code, shape.index));
            } else {
                ObjectRecord record;
                record.parentIndex = shape.parent;
                for (const auto& [type, number] : shape.events)
                    record.events.push_back({type, number, m_code});
                object = ObjectTable_Make(shape.index, shapes.size());
                object->LoadFromRecord(record, record.events.data(), record.events.size());
            }
            for (const auto& [type, number] : shape.events)
                own[shape.index][Object_EventKey(type, number)] = object->GetEvent(type, number);
        }
        return own;
    }

    int32_t m_code = -1;
};
