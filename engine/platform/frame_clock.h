// CFrameClock: the frame loop's clock. With a fixed rate (the game speed) it
// advances by exactly one frame a tick whatever real time did; without one it
// follows the runner's microsecond clock. Fields are 64-bit atomics: only the
// main thread writes them, the audio and collector threads may read them.
// May call: the platform timing.
#pragma once

#include <atomic>
#include <cstdint>

class CFrameClock {
public:
    void Tick();
    double GetFPS() const;
    // Both return the previous lastTick.
    int64_t Reset();
    int64_t SetFixedFPS(double rate);

    bool HasFixedRate() const { return m_fixedRate.load() > 0.0; }
    int64_t Accumulated() const { return m_accumulated.load(); }
    int64_t LastTick() const { return m_lastTick.load(); }
    int64_t LastDelta() const { return m_lastDelta.load(); }
    void SetPaused(bool paused) { m_paused.store(paused ? 1 : 0); }

private:
    std::atomic<int64_t> m_accumulated{0};
    std::atomic<int64_t> m_lastTick{0};
    std::atomic<uint8_t> m_paused{0};
    std::atomic<double> m_fixedRate{0.0};
    std::atomic<int64_t> m_lastDelta{0};
};

extern CFrameClock GameClock;
