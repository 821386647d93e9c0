#include "wave/CReplaySession.h"

#include <chrono>

#include "audio/sim/CSimLoopback.h"

namespace {

constexpr int32_t kWaitSliceMs = 10;
// However slow the machine, a replay in fast mode never takes longer than the
// recording lasts in real time plus this margin.
constexpr int32_t kMarginMs = 10000;
constexpr bool kFastSimulation = true;

} // namespace

CReplaySession::CReplaySession()
    : m_audio(std::make_unique<CAudio>(std::make_unique<CSimLoopback>(kFastSimulation))),
      m_graph(std::make_unique<CGraphical>())
{
    m_audio->SetGraph(m_graph.get());
    m_graph->SetNotifications(this, nullptr, OnCurveFull);
    m_audio->SetReplayEndHandler(this, OnReplayEnd);
}

CReplaySession::~CReplaySession()
{
    // The engine's threads end before the graph they feed goes away.
    m_audio.reset();
    m_graph.reset();
}

// Producer thread: the graph refused its first point after the last one.
void CReplaySession::OnCurveFull(void* context)
{
    auto* session = static_cast<CReplaySession*>(context);
    session->m_audio->FreezeRecording();
    session->Notify(session->m_curveFull);
}

// Playback thread: the engine has cleared m_replaying and scheduled the end of
// the output; the samples are freed once that thread has stopped.
void CReplaySession::OnReplayEnd(void* context)
{
    auto* session = static_cast<CReplaySession*>(context);
    session->Notify(session->m_samplesUsed);
}

void CReplaySession::Notify(std::atomic<int32_t>& flag)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        flag.store(1);
    }
    m_changed.notify_all();
}

bool CReplaySession::OpenOutputDevice()
{
    CAudio& audio = *m_audio;
    if (audio.PlaybackThreadExists())
        audio.StopPlayback();
    if (audio.m_waveOut.load() == nullptr) {
        audio.m_outputCount = audio.ListOutputs();
        audio.m_outputId = kDefaultOutput;
        audio.m_outputOpen.store(0);
        audio.m_outputRate = audio.m_requestedRate.load();
        audio.m_outputChannels = 2;
        audio.m_outputBits = 16;
        if (audio.OpenOutput(audio.m_requestedRate.load(), audio.m_outputId) != kWaveOk) {
            m_error = "Could Not Open the Audio Output Device";
            return false;
        }
        audio.Device()->ResetWaveOut();
        audio.m_outputOpen.store(1);
    }
    if (!audio.StartPlayback()) {
        m_error = "Could not start Audio play thread";
        return false;
    }
    return true;
}

bool CReplaySession::WaitForEnd(int32_t sampleCount)
{
    const auto limit = std::chrono::milliseconds(int64_t(sampleCount) * 1000 / CAudio::kEngineRate + kMarginMs);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_curveFull.load() == 0 && m_samplesUsed.load() == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            m_error = "the replay did not end in time";
            return false;
        }
        m_changed.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs));
    }
    return true;
}

// Stops the output and frees the samples only once the playback thread is gone.
void CReplaySession::EndReplay()
{
    CAudio& audio = *m_audio;
    audio.m_replaying.store(0);
    audio.StopPlayback();
    if (audio.m_waveOut.load() != nullptr)
        audio.CloseOutput();
    audio.FreeLoadedRecording();
    audio.MoveRecordingToStart();
}

// As StartReplay, without its pauses: they let a window repaint and a capture
// thread notice the flags, and here there is neither.
bool CReplaySession::Run(CWavSamples&& samples)
{
    CAudio& audio = *m_audio;
    m_curveFull.store(0);
    m_samplesUsed.store(0);
    m_error.clear();
    m_graph->m_measurementEnded.store(0);
    m_graph->ResetCurve();
    audio.ResetMeasurement();
    const int32_t count = samples.count;
    audio.SetLoadedRecording(std::move(samples.samples), count, samples.channels, samples.rate);
    samples = CWavSamples{};
    audio.m_replaying.store(1);
    audio.m_measuring.store(0);
    const bool ok = OpenOutputDevice() && WaitForEnd(count);
    EndReplay();
    return ok;
}
