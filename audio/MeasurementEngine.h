#pragma once
// The engine: the device and the parts that run over it, composed once and
// kept for the program's life. The measurement core (detector, rings,
// recording), the measurement signal and its player, the capture, and the
// device catalogue each keep their own state; the measurement session drives
// them, and the front ends reach the engine only through the session.
//
// Threads: built and destroyed on the controlling thread; the parts say which
// of their calls come from which thread.

#include <memory>
#include <string>

#include "audio/CAudioDevice.h"
#include "audio/CaptureStream.h"
#include "audio/DeviceCatalogue.h"
#include "audio/MeasurementCore.h"
#include "audio/MeasurementSignal.h"
#include "audio/SignalPlayer.h"

class CSimLoopback;

class MeasurementEngine {
 public:
  // The engine owns the device from here on; null: no device (an offline
  // analysis, or tests of the core).
  explicit MeasurementEngine(std::unique_ptr<CAudioDevice> device);
  ~MeasurementEngine();
  MeasurementEngine(const MeasurementEngine&) = delete;
  MeasurementEngine& operator=(const MeasurementEngine&) = delete;

  CAudioDevice* Device() { return m_device.get(); }
  const CAudioDevice* Device() const { return m_device.get(); }
  MeasurementCore& Core() { return *m_core; }
  const MeasurementCore& Core() const { return *m_core; }
  MeasurementSignal& Signal() { return *m_signal; }
  const MeasurementSignal& Signal() const { return *m_signal; }
  SignalPlayer& Player() { return m_player; }
  const SignalPlayer& Player() const { return m_player; }
  CaptureStream& Capture() { return m_capture; }
  const CaptureStream& Capture() const { return m_capture; }
  DeviceCatalogue& Catalogue() { return m_catalogue; }
  const DeviceCatalogue& Catalogue() const { return m_catalogue; }
  // Controlling thread, before the input opens: the input channel (1 or 2)
  // that carries the electrical reference (CaptureStream::kNoReference: none).
  // The simulated pair then loops its output back into its second input, as a
  // cable from the output to the interface's second input would.
  void SetReferenceChannel(int32_t channel);
  // Where the devices live, for the lock that keeps two measurements apart:
  // "" for a sound server's, which every process may use; the simulated
  // pair exists in this process alone ("process 1234").
  std::string DeviceScope() const;

 private:
  CSimLoopback* Simulated() const;

  // Declared in the order they are built: the device first, so that it goes last.
  std::unique_ptr<CAudioDevice> m_device;
  std::unique_ptr<MeasurementCore> m_core;
  std::unique_ptr<MeasurementSignal> m_signal;
  DeviceCatalogue m_catalogue;
  CaptureStream m_capture;
  SignalPlayer m_player;
};
