#include "engine/runner/room.h"

#include "engine/runtime/instance.h"

CRoom* g_CurrentRoom = nullptr;

void CRoom::FlushPendingDestroys(bool) {}
void CRoom::ScrollViews() {}
void CRoom::UpdateLayers() {}
void CRoom::ApplyActivationChanges() {}

void Run_SetCurrentRoom(CRoom* room) { g_CurrentRoom = room; }

void RoomInstanceList::Append(CInstance* instance)
{
    instance->m_pNext = nullptr;
    instance->m_pPrev = m_pLast;
    if (m_pLast != nullptr)
        m_pLast->m_pNext = instance;
    else
        m_pFirst = instance;
    m_pLast = instance;
    ++m_Count;
}

void RoomInstanceList::Remove(CInstance* instance)
{
    if (instance->m_pPrev != nullptr)
        instance->m_pPrev->m_pNext = instance->m_pNext;
    else if (m_pFirst == instance)
        m_pFirst = instance->m_pNext;
    else
        return;  // not on this list
    if (instance->m_pNext != nullptr)
        instance->m_pNext->m_pPrev = instance->m_pPrev;
    else
        m_pLast = instance->m_pPrev;
    instance->m_pNext = nullptr;
    instance->m_pPrev = nullptr;
    --m_Count;
}
