#pragma once
// Shared pieces of the engine tests: a curve that counts its notifications
// and freezes the core's recording as the session does, a record of the
// device losses a part reports, and bounded waiting.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "audio/CAudioDevice.h"
#include "audio/MeasurementCore.h"
#include "curve/ResponseCurve.h"

struct CGraphProbe {
  ResponseCurve m_graph;
  std::atomic<int32_t> m_fullCount{0};
  MeasurementCore* m_core = nullptr;

  explicit CGraphProbe(MeasurementCore* core) : m_core(core) {
    m_graph.SetNotifications(this, nullptr, [](void* context) {
      auto* probe = static_cast<CGraphProbe*>(context);
      if (probe->m_core != nullptr) {
        probe->m_core->FreezeRecording();
      }
      probe->m_fullCount.fetch_add(1);
    });
    if (core != nullptr) {
      core->SetCurve(&m_graph);
    }
  }
};

// Polls `condition` every millisecond for at most `limitMs`.
inline bool WaitFor(const std::function<bool()>& condition, int limitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// What the capture's or the player's lost-device handler was told, and how often.
struct DeviceLossProbe {
  std::atomic<int32_t> m_calls{0};
  std::atomic<DeviceError> m_error{DeviceError::None};
  static void Handle(void* context, DeviceError error) {
    auto* probe = static_cast<DeviceLossProbe*>(context);
    probe->m_error.store(error);
    probe->m_calls.fetch_add(1);
  }
};
