#pragma once
// Shared pieces of the engine tests: a curve that counts its notifications
// and freezes the core's recording as the session does, and bounded waiting.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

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
