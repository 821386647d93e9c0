#pragma once
// The life cycle of one of the engine's threads, one atomic word:
//
//   None --Start--> Running --Stop--> Stopping --Leave--> Left --Join--> None
//                   Running ---------------------Leave--> Left
//
// Start: the controlling thread creates the thread. Stop: asked to leave (by
// the controlling thread, or by the thread itself when its device fails).
// Leave: the thread's procedure has ended. Join: the thread object is joined
// (or was never created). Every change goes through Apply; an event that does
// not apply to the current stage changes nothing.
#include <atomic>
#include <cstdint>

enum class EThreadStage : int32_t { None, Running, Stopping, Left };
enum class EThreadEvent : int32_t { Start, Stop, Leave, Join };

class CThreadStage {
 public:
  EThreadStage Get() const { return m_stage.load(); }
  // The thread is to keep working.
  bool Running() const { return Get() == EThreadStage::Running; }
  // The thread's procedure has not ended yet (it may have been asked to).
  bool Alive() const {
    const EThreadStage stage = Get();
    return stage == EThreadStage::Running || stage == EThreadStage::Stopping;
  }
  // A thread object exists: created and not joined yet.
  bool Exists() const { return Get() != EThreadStage::None; }

  // Applies `event`; false when it does not apply to the current stage.
  bool Apply(EThreadEvent event) {
    EThreadStage stage = m_stage.load();
    for (;;) {
      const EThreadStage next = Next(stage, event);
      if (next == stage) {
        return false;
      }
      if (m_stage.compare_exchange_weak(stage, next)) {
        return true;
      }
    }
  }

 private:
  // The one table of transitions.
  static EThreadStage Next(EThreadStage stage, EThreadEvent event) {
    switch (event) {
      case EThreadEvent::Start:
        return stage == EThreadStage::None ? EThreadStage::Running : stage;
      case EThreadEvent::Stop:
        return stage == EThreadStage::Running ? EThreadStage::Stopping : stage;
      case EThreadEvent::Leave:
        return stage == EThreadStage::Running || stage == EThreadStage::Stopping ? EThreadStage::Left : stage;
      case EThreadEvent::Join:
        return EThreadStage::None;
    }
    return stage;
  }

  std::atomic<EThreadStage> m_stage{EThreadStage::None};
};
