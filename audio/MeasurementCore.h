#pragma once
// The measurement core: captured (or replayed) frames in, one level per block
// of kBlockLength frames out to the curve once the chord detector has found
// the measurement signal. It also keeps the recording (the louder channel of
// every frame, 16-bit, in a ring of kRecordingSize; with an electrical
// reference, the microphone's channel there and the reference's in a second
// ring of the same size and positions), the ring of the last
// frames that the block analysis reads, and the held peaks of the level meter.
// Nothing is allocated while frames flow: every buffer is a member, and the
// object lives in bulk memory (zero pages faulted in when first used).
//
// Threads: one producer at a time feeds frames (the capture thread, the
// playback thread of a heard replay, or the caller of an offline analysis).
// Reset and MoveRecordingToStart come from the controlling thread and are
// serialised with the intake of a frame. Everything read "from any thread"
// is an atomic.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/CIntakeLock.h"
#include "audio/ChordDetector.h"

class ResponseCurve;

// What the engine is doing with the frames: nothing but recording them, a
// live measurement (the signal plays and its echo is analysed), or the
// replay of a recording through the analysis.
enum class EMeasureMode : int32_t { Idle, Measuring, Replaying };

class MeasurementCore {
 public:
  static constexpr int32_t kBlockLength = 960;
  static constexpr int32_t kRingSize = 8192;
  // A power of two: 174 s, room for MeasurementSignal::kMaxRepeat sweeps.
  static constexpr int32_t kRecordingSize = 8388608;
  // Samples kept from before the block in which the chord was found.
  static constexpr int32_t kPreTrigger = 25440;
  // Blocks after the detection that give no point (chord, silence, lead-in).
  static constexpr int32_t kSkippedBlocks = 48;
  // A recorded 16-bit sample enters the core as this multiple on both channels.
  static constexpr int32_t kReplayScale = 65535;
  // A recording starts kPreTrigger samples before the end of the block in
  // which the live detection fired, which is not a multiple of the block
  // length: a replay from its first sample starts its block count this far
  // into a block, so that its blocks, and therefore its points, are the live ones.
  static constexpr int32_t kReplayBlockPhase = (kBlockLength - kPreTrigger % kBlockLength) % kBlockLength;
  // No response point yet: the signal has not been found.
  static constexpr int32_t kNoPoint = INT32_MIN;

  static void* operator new(std::size_t size);
  static void operator delete(void* memory, std::size_t size) noexcept;

  // Defined out of line, so that it is user-provided: `make_unique` then
  // leaves the bulk arrays alone instead of zeroing all 16 MiB first (they
  // are zero already, and only the pages used get faulted in).
  MeasurementCore();
  MeasurementCore(const MeasurementCore&) = delete;
  MeasurementCore& operator=(const MeasurementCore&) = delete;

  // Controlling thread, while no producer runs: where the block levels go
  // (null: they are dropped).
  void SetCurve(ResponseCurve* curve) { m_curve = curve; }
  // Any thread: the mode; complete blocks are analysed in every mode but
  // Idle, frames are recorded in all of them.
  void SetMode(EMeasureMode mode) { m_mode.store(mode); }
  // Back to Idle if `mode` is the current one, in one step; true when it was.
  bool EndMode(EMeasureMode mode) { return m_mode.compare_exchange_strong(mode, EMeasureMode::Idle); }
  EMeasureMode Mode() const { return m_mode.load(); }
  bool Measuring() const { return Mode() == EMeasureMode::Measuring; }
  bool Replaying() const { return Mode() == EMeasureMode::Replaying; }

  // Producer thread: one frame of 32-bit samples.
  void Intake(int32_t left, int32_t right);
  // Producer thread: one frame of a measurement with an electrical reference:
  // the microphone alone feeds the analysis and the recording, the reference
  // its own ring; the level meter shows the microphone left, the reference right.
  void IntakeWithReference(int32_t microphone, int32_t reference);
  // Producer thread: one sample of a recording, as a replay feeds it.
  void IntakeRecorded(int16_t sample) { Intake(sample * kReplayScale, sample * kReplayScale); }
  // Producer thread: recorded samples from `samples`, at most `count` and no
  // further than the end of the block being filled, with the same effect as
  // IntakeRecorded on each in turn (the block is analysed once it is
  // complete), for an offline analysis that has them all at hand: one lock
  // and one set of counter updates per block instead of per sample. Returns
  // how many it took (at least one when count > 0).
  int32_t IntakeRecordedRun(const int16_t* samples, int32_t count);
  // Any thread (serialised with the intake): the block count restarts
  // `phase` frames into a block.
  void RestartBlocks(int32_t phase);

  // Controlling thread: clears the recording, the rings, the peaks and the
  // detector for a new measurement or replay.
  void Reset();
  // Producer thread, as a capture starts: clears the recording and the peaks
  // but keeps the detector.
  void ClearRecording();
  // Producer thread (the curve refused its first point): the recording's
  // length is fixed at what has been recorded since the detection.
  void FreezeRecording() { m_savedLength.store(m_recordedCount.load()); }
  // Controlling thread: the same, no longer than `length` (what a measurement
  // of repeated sweeps needs, however late its end is noticed).
  void FreezeRecordingAt(int32_t length) { m_savedLength.store(std::min(m_recordedCount.load(), length)); }
  // Controlling thread, no producer running: moves the frozen recording to
  // the start of the ring, keeping its order; a second call changes nothing.
  void MoveRecordingToStart();

  // 20·log10(max(peak·2^-31, 2.5e-16)): the level of a block in dB.
  static double BlockLevelDb(int32_t peak);

  // Any thread: the level meter's reading, the peaks held since the last
  // reading, each then halved in one atomic step, so that a peak the producer
  // raises between the reading and the halving is never lost.
  void TakePeaks(int32_t& left, int32_t& right);
  void ClearPeaks();
  int32_t PeakLeft() const { return m_peakLeft.load(); }
  int32_t PeakRight() const { return m_peakRight.load(); }

  // Any thread: the detector has found the signal.
  bool Triggered() const { return m_detector.Triggered(); }
  // Producer thread: the response point the next frame's block gives
  // (kNoPoint before the detection; negative within the skipped blocks).
  int32_t NextPoint() const;
  // The frozen recording: SavedLength() samples from Recording() (after
  // MoveRecordingToStart; RecordStart() before it).
  const int16_t* Recording() const { return m_recording; }
  int32_t SavedLength() const { return m_savedLength.load(); }
  int32_t RecordStart() const { return m_recordStart.load(); }
  // The reference channel of the frozen recording, at the same positions;
  // null when the frames came without one.
  const int16_t* ReferenceRecording() const { return m_referenceTouched.load() > 0 ? m_referenceRecording : nullptr; }

  // Where the intake stands (any thread; consistent on the producer thread
  // or while none runs).
  struct Progress {
    int32_t m_recorded;     // frames recorded (kPreTrigger at the detection)
    int32_t m_recordWrite;  // next ring entry of the recording
    int32_t m_ringWrite;    // next entry of the analysis ring
    int32_t m_blockFill;    // frames of the block being filled
    int32_t m_learned;      // samples the detector took as noise
    int32_t m_blocksSinceDetection;
    double m_threshold;  // the detector's threshold in dB
  };
  Progress ReadProgress() const;
  // The analysis ring's entry `index` (both channels), for the same readers.
  int32_t RingLeft(int32_t index) const { return m_leftRing[index]; }

 private:
  // With the intake lock held: one frame, `recorded` into the recording.
  void Accept(int32_t left, int32_t right, int32_t recorded, int32_t meterRight);
  // Producer thread, intake lock held: the block step of the frame just
  // written at analysis-ring entry `ring`, which brings the block to `fill` frames.
  void StepBlock(int32_t ring, int32_t fill);
  void AnalyseBlock();
  int64_t RingPeak(int32_t from, int32_t to) const;
  void OnDetection();
  void ClearRecordingLocked();
  // One ring's recording of `length` from `start` moved to its start.
  static void MoveToStart(int16_t* ring, std::atomic<int32_t>& touched, int32_t start, int32_t length);

  std::atomic<int32_t> m_savedLength{0};
  std::atomic<int32_t> m_recordedCount{0};
  std::atomic<int32_t> m_recordWrite{0};
  std::atomic<int32_t> m_recordStart{0};
  // Entries [0, m_recordTouched) of m_recording may be non-zero; the rest are
  // zero, so clearing the ring clears only this part.
  std::atomic<int32_t> m_recordTouched{0};
  // The same for the reference ring, which a measurement without one never touches.
  std::atomic<int32_t> m_referenceTouched{0};
  std::atomic<int32_t> m_peakLeft{0};
  std::atomic<int32_t> m_peakRight{0};
  std::atomic<int32_t> m_blockFill{0};
  std::atomic<int32_t> m_blocksSinceTrigger{0};
  std::atomic<int32_t> m_ringWrite{0};
  std::atomic<EMeasureMode> m_mode{EMeasureMode::Idle};
  ResponseCurve* m_curve = nullptr;
  CIntakeLock m_intakeLock;  // serialises the reset with the intake of a frame
  ChordDetector m_detector;
  // Zero from operator new: not initialised here, so that constructing the
  // core touches none of their pages.
  int32_t m_leftRing[kRingSize];
  int32_t m_rightRing[kRingSize];
  int16_t m_recording[kRecordingSize];
  int16_t m_referenceRecording[kRecordingSize];
};
