#include "engine/platform/mutex.h"

#include "os/os_sync.h"

Mutex::~Mutex()
{
    OS_CriticalSection_Destroy(m_section);
    m_section = nullptr;
}

void Mutex::Init(const char* /*name*/)
{
    if (m_section == nullptr)
        m_section = OS_CriticalSection_Create();
}

bool Mutex::Lock()
{
    OS_CriticalSection_Enter(m_section);
    return true;
}

void Mutex::Unlock() { OS_CriticalSection_Leave(m_section); }
