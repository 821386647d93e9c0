#pragma once
// The replay of a loaded recording without a window: the samples go through the
// engine's playback thread on the simulated output in fast mode, and every sample
// enters the analysis as a replayed frame, exactly as a replay from the window does.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "audio/CAudio.h"
#include "graph/CGraphical.h"
#include "wave/LoadWavSamples.h"

class CReplaySession {
public:
    CReplaySession();
    ~CReplaySession();
    CReplaySession(const CReplaySession&) = delete;
    CReplaySession& operator=(const CReplaySession&) = delete;

    // Replays until the curve is full or the samples are used up; false, with
    // Error() set, when the replay could not run.
    bool Run(CWavSamples&& samples);
    const std::string& Error() const { return m_error; }
    const CAudio& Audio() const { return *m_audio; }
    const CGraphical& Graph() const { return *m_graph; }
    int32_t PointCount() const { return m_graph->PointCount(); }

private:
    static void OnCurveFull(void* context);
    static void OnReplayEnd(void* context);
    void Notify(std::atomic<int32_t>& flag);
    bool OpenOutputDevice();
    bool WaitForEnd(int32_t sampleCount);
    void EndReplay();

    std::unique_ptr<CAudio> m_audio;
    std::unique_ptr<CGraphical> m_graph;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::atomic<int32_t> m_curveFull{0};
    std::atomic<int32_t> m_samplesUsed{0};
    std::string m_error;
};
