#pragma once
// Shared pieces of the engine tests: a heap engine, a graph that counts its
// notifications, and bounded waiting.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "audio/CAudio.h"
#include "curve/ResponseCurve.h"

struct CGraphProbe {
  ResponseCurve m_graph;
  std::atomic<int32_t> m_fullCount{0};
  CAudio* m_audio = nullptr;

  explicit CGraphProbe(CAudio* audio) : m_audio(audio) {
    m_graph.SetNotifications(this, nullptr, [](void* context) {
      auto* probe = static_cast<CGraphProbe*>(context);
      if (probe->m_audio != nullptr) {
        probe->m_audio->FreezeRecording();
      }
      probe->m_fullCount.fetch_add(1);
    });
    if (audio != nullptr) {
      audio->SetGraph(&m_graph);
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
