#include "audio/MeasurementEngine.h"

#include <unistd.h>

#include "audio/sim/CSimLoopback.h"

MeasurementEngine::MeasurementEngine(std::unique_ptr<CAudioDevice> device)
    : m_device(std::move(device)),
      m_core(std::make_unique<MeasurementCore>()),
      m_signal(std::make_unique<MeasurementSignal>()),
      m_catalogue(m_device.get()),
      m_capture(m_device.get(), *m_core),
      m_player(m_device.get(), *m_core, *m_signal) {}

// The threads end (the player's and the capture's destructors stop them)
// before the core, the signal and the device go.
MeasurementEngine::~MeasurementEngine() = default;

CSimLoopback* MeasurementEngine::Simulated() const { return dynamic_cast<CSimLoopback*>(m_device.get()); }

std::string MeasurementEngine::DeviceScope() const {
  return Simulated() != nullptr ? "process " + std::to_string(::getpid()) : std::string();
}

void MeasurementEngine::SetReferenceChannel(int32_t channel) {
  m_capture.SetReferenceChannel(channel);
  if (CSimLoopback* simulated = Simulated(); simulated != nullptr) {
    simulated->SetPlayedOnSecondChannel(channel != CaptureStream::kNoReference);
  }
}
