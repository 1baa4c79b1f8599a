#include "engine/platform/frame_clock.h"

#include "engine/platform/timing.h"

#include <cmath>

CFrameClock GameClock;

void CFrameClock::Tick()
{
    const double rate = m_fixedRate.load();
    const int64_t last = m_lastTick.load();
    const int64_t now = rate > 0.0 ? last + static_cast<int64_t>(std::trunc(1000000.0 / rate)) : Timing_GetMicroseconds();
    const int64_t delta = now - last;
    m_lastDelta.exchange(delta);
    if (m_paused.load() == 0)
        m_accumulated.fetch_add(delta);
    m_lastTick.exchange(now);
}

double CFrameClock::GetFPS() const
{
    const double rate = m_fixedRate.load();
    if (rate > 0.0)
        return rate;
    const int64_t delta = m_lastDelta.load();
    if (delta < 1)
        return 30.0;
    return 1000000.0 / static_cast<double>(delta);
}

int64_t CFrameClock::Reset()
{
    m_accumulated.exchange(0);
    const int64_t previous = m_lastTick.exchange(m_fixedRate.load() > 0.0 ? Timing_GetMicroseconds() : 0);
    m_lastDelta.exchange(0);
    m_paused.exchange(0);
    return previous;
}

int64_t CFrameClock::SetFixedFPS(double rate)
{
    m_fixedRate.exchange(rate);
    return Reset();
}
