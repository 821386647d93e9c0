#pragma once
// The audio engine: measurement signal and playback, capture, the real-time
// analysis that turns the capture into response points, and the device lists.
// One long-lived object (about 11 MB in one bulk allocation); every
// buffer is a fixed member, nothing is allocated while samples flow.
//
// Threads: the user-interface thread opens, starts, stops and closes; the
// capture thread (live input) or the playback thread (replay) is the producer
// that calls IntakeFrame; the device's notification thread runs WaveOutProc;
// the engine's one-shot timer thread runs PlaybackEndProc. Shared words are
// atomics; the analysis reset is serialised with the intake by m_intakeLock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/CAudioDevice.h"
#include "audio/CAutoResetEvent.h"
#include "audio/CIntakeLock.h"
#include "audio/CMeasurementHealth.h"
#include "audio/COneShotTimer.h"
#include "audio/CTestSignal.h"
#include "audio/CThreadStage.h"
#include "common/CBulkMemory.h"

class ResponseCurve;

class CAudio {
 public:
  // ---- constants -----------------------------------------------------------
  static constexpr int32_t kEngineRate = CTestSignal::kRate;
  static constexpr int32_t kBlockLength = 960;
  static constexpr int32_t kRingSize = 8192;
  static constexpr int32_t kRecordingSize = 4194304;
  static constexpr int32_t kPreTrigger = 25440;
  static constexpr int32_t kLearnLength = 16000;
  static constexpr double kThresholdMargin = 15.0;
  static constexpr int32_t kSkippedBlocks = 48;
  static constexpr int32_t kSignalSize = 1280000;
  static constexpr int32_t kChordLength = 24000;
  // The signal's layout: silence, chord, silence, one period of the start
  // frequency, the sweep, a tail at the end frequency.
  static constexpr int32_t kSilenceLength = 24000;
  static constexpr int32_t kSweepSamples = 20 * kEngineRate;
  static constexpr int32_t kTailLength = kEngineRate / 5 + 1;
  static constexpr int32_t kSweepPartStart = 2 * kSilenceLength + kChordLength;  // where the start period begins
  static constexpr int32_t kSineTableSize = CTestSignal::kSineTableSize;
  static constexpr int32_t kPlayBuffers = 128;
  static constexpr int32_t kFramesPerBuffer = 128;
  static constexpr int32_t kPlayBufferBytes = 512;
  static constexpr int32_t kMaxDevices = 32;
  static constexpr int32_t kDeviceNameSize = 512;
  static constexpr int32_t kChosenNameSize = 1024;
  static constexpr int32_t kErrorTextSize = 2048;
  // The last output entry: the system's default output. Stored settings and
  // command lines may still name it by its former name.
  static constexpr const char* kMapperName = "System default output";
  static constexpr const char* kFormerMapperName = "Windows Audio Mapper";
  // wanted, or the default entry's name when wanted is its former name.
  static const char* OutputNameAlias(const char* wanted);

  // The object lives in bulk memory: its buffers start as zero pages that are
  // only faulted in when first used (in huge pages where offered), so
  // constructing it touches almost nothing.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory, std::size_t size) noexcept;

  // The device layer is owned by the engine from here on.
  explicit CAudio(std::unique_ptr<CAudioDevice> device);
  ~CAudio();
  CAudio(const CAudio&) = delete;
  CAudio& operator=(const CAudio&) = delete;

  // Where AnalyseBlock hands its points (may be null: points are discarded).
  void SetGraph(ResponseCurve* graph) { m_graph = graph; }
  // The main window's end-of-replay handler, run on the playback thread when
  // the loaded recording is exhausted. It must not wait for other threads.
  void SetReplayEndHandler(void* context, void (*handler)(void* context));
  // Run on the capture thread as it leaves with a failure code (the device or
  // the sound server gone). It must not wait for other threads.
  void SetDeviceLostHandler(void* context, void (*handler)(void* context, int32_t code));
  CAudioDevice* Device() { return m_device.get(); }

  // ---- measurement core --------------------------------------------------
  void IntakeFrame(int32_t left, int32_t right);
  void AnalyseBlock();
  bool DetectSweepStart(double sample);
  double BandPass(int filter, double x);
  void ResetMeasurement();
  // Freezes the recording length (m_savedLength = m_recordedCount); called on
  // the producer thread when the graph refuses its first point after a reset.
  void FreezeRecording();
  // Moves the frozen recording to the start of the ring, keeping its order;
  // the recording then starts at 0, so a second call changes nothing.
  void MoveRecordingToStart();
  // 20·log10(max(peak·2^-31, 2.5e-16)): the level of a block in dB.
  static double BlockLevelDb(int32_t peak);
  // The level meter's reading: the peaks held since the last reading, each
  // then halved in one atomic step, so that a peak the producer raises
  // between the reading and the halving is never lost.
  void TakePeaks(int32_t& left, int32_t& right);
  void ClearPeaks();
  int32_t PeakLeft() const { return m_peakLeft.load(); }
  int32_t PeakRight() const { return m_peakRight.load(); }

  // ---- signal and playback -------------------------------------------------
  int32_t BuildTestSignal(double fMin, double fMax);
  void BuildChord();
  int32_t OpenOutput(int32_t fallbackRate, int32_t device);
  bool CloseOutput();
  bool StartPlayback();
  void StopPlayback();
  bool FillSweepBuffer(int32_t buffer);
  bool FillReplayBuffer(int32_t buffer);
  void PlaybackThreadProc();
  static void WaveOutProc(void* context, EWaveMessage message, CWaveHeader* header);
  void PlaybackEndProc();
  // Runs PlaybackEndProc once after `delayMs` on the timer thread.
  void SchedulePlaybackEnd(int32_t delayMs);
  bool PlaybackThreadExists() const { return m_playStage.Exists(); }
  // A loaded recording for replay; the engine owns it. Replace or free it only
  // while no playback thread runs, or from the end-of-replay handler.
  void SetLoadedRecording(CBulkArray<int16_t> samples, int32_t count);
  void FreeLoadedRecording();

  // ---- capture -------------------------------------------------------------
  int32_t OpenInput(int32_t index);
  int32_t StartCapture();
  void StopCapture();
  void CloseInput();
  void CaptureThreadProc();
  const char* ErrorText(int32_t code);
  // A captured sample times 1.33 and the gain, limited to ±2147483647.
  static int32_t ScaleCaptured(int32_t sample, double gain);
  bool CaptureThreadExists() const { return m_captureStage.Alive(); }
  // Dropouts and clipping of the live measurement running or last run.
  const CMeasurementHealth& Health() const { return m_health; }
  // Clears them before a start, so that nothing of the last one shows.
  void ResetHealth() { m_health.Reset(); }

  // ---- read-only views for the front ends ----------------------------------
  bool Measuring() const { return m_measuring.load() != 0; }
  bool Replaying() const { return m_replaying.load() != 0; }
  bool OutputOpen() const { return m_waveOut.load() != nullptr; }
  // The frozen recording: SavedLength() samples from Recording().
  const int16_t* Recording() const { return m_recording; }
  int32_t SavedLength() const { return m_savedLength.load(); }
  const int16_t* TestSignal() const { return m_testSignal; }
  const char* InputNameAt(int32_t index) const { return m_inputNames[index]; }
  const char* OutputNameAt(int32_t index) const { return m_outputNames[index]; }
  const char* InputName() const { return m_inputName; }
  const char* OutputName() const { return m_outputName; }

  // ---- catalogue -----------------------------------------------------------
  int32_t ListInputs(int32_t& count);
  int32_t ListOutputs();
  bool SetOutputVolume(float level);
  bool GetOutputVolume(float& level);
  static bool AddSoundDeviceName(void* context, const char* description);

  // ==== measurement core fields ==============================================
  std::atomic<int32_t> m_learnCount{0};
  std::atomic<int32_t> m_savedLength{0};
  std::atomic<int32_t> m_recordedCount{0};
  std::atomic<int32_t> m_recordWrite{0};
  std::atomic<int32_t> m_recordStart{0};
  int16_t m_recording[kRecordingSize];
  // Entries [0, m_recordTouched) of m_recording may be non-zero; the rest are
  // zero, so clearing the ring clears only this part.
  std::atomic<int32_t> m_recordTouched{0};
  int32_t m_leftRing[kRingSize];
  int32_t m_rightRing[kRingSize];
  double m_bandLevel[3];
  double m_threshold = 0.0;
  std::atomic<double> m_inputGain{1.0};
  double m_noiseLevel = 0.0;
  std::atomic<int32_t> m_replaying{0};
  std::atomic<int32_t> m_peakLeft{0};
  std::atomic<int32_t> m_peakRight{0};
  std::atomic<int32_t> m_blockFill{0};
  std::atomic<int32_t> m_blocksSinceTrigger{0};
  std::atomic<int32_t> m_ringWrite{0};
  std::atomic<int32_t> m_measuring{0};
  std::atomic<int32_t> m_triggered{0};
  double m_bandState[3][4][2];

  // ==== signal and playback fields ===========================================
  CAudioFormat m_waveFormat;
  CWaveHeader m_waveHeaders[kPlayBuffers];
  std::atomic<CAudioDevice*> m_waveOut{nullptr};
  int32_t m_engineRate = kEngineRate;
  int32_t m_outputChannels = 1;
  int32_t m_outputBits = 16;
  std::atomic<int32_t> m_requestedRate{0};
  std::atomic<int32_t> m_playPosition{0};
  int32_t m_signalLength = 0;
  int32_t m_outputScale = 65535;
  uint8_t m_playBuffers[kPlayBuffers][kPlayBufferBytes];
  double m_sineTable[kSineTableSize + 1];
  int16_t m_testSignal[kSignalSize];
  int16_t m_chord[kChordLength];
  CBulkArray<int16_t> m_loadedSamples;
  std::atomic<int32_t> m_loadedCount{0};
  int32_t m_replayPosition = 0;
  CThreadStage m_playStage;  // the playback thread's life cycle
  CAutoResetEvent m_playEvent;
  CAutoResetEvent m_playEnded;     // the playback thread has left
  CAutoResetEvent m_outputClosed;  // the device's close notification came
  uint32_t m_lastBufferTime = 0;
  int32_t m_playIndex = 0;
  std::atomic<int32_t> m_endCallbackBusy{0};
  std::atomic<int32_t> m_outputOpen{0};
  std::atomic<int32_t> m_closingOutput{0};

  // ==== capture fields =======================================================
  std::atomic<CAudioDevice*> m_inputDevice{nullptr};    // endpoint open
  std::atomic<CAudioDevice*> m_audioClient{nullptr};    // client initialised
  std::atomic<CAudioDevice*> m_captureClient{nullptr};  // stream started
  uint32_t m_bufferFrames = 0;
  int64_t m_bufferMicros = 0;
  std::atomic<int32_t> m_mmcssTask{0};  // 1 while real-time scheduling is granted
  CAudioFormat m_mixFormat;
  char m_errorText[kErrorTextSize];
  CThreadStage m_captureStage;  // the capture thread's life cycle
  std::atomic<int32_t> m_captureError{0};

  // ==== catalogue fields =====================================================
  CAudioDevice* m_enumerator = nullptr;  // set once the inputs have been listed
  uint32_t m_captureDevices = 0;         // endpoints listed
  int32_t m_inputIndex = -1;
  int32_t m_outputCount = 0;
  int32_t m_outputId = -1;
  char m_outputCaps[kMaxDevices][32];  // product names as the device reports them
  char m_inputNames[kMaxDevices][kDeviceNameSize];
  char m_outputNames[kMaxDevices][kDeviceNameSize];
  char m_inputName[kChosenNameSize];
  char m_outputName[kChosenNameSize];
  static std::atomic<int32_t> s_volumeBusy;

 private:
  void ClearRecordingState();
  void ResetDetector();
  bool FinishAndQueue(int32_t buffer, bool endLoop);
  bool FillForCurrentSource(int32_t buffer, bool& queued);
  bool PrepareHeaders();
  bool PrimeBuffers();
  // What the playback thread does after a refill pass.
  enum class ERefill { WaitAgain, StartOver, Leave };
  ERefill RefillDoneBuffers();
  void MarkPlaybackEnded();
  void CloseDevice();
  void ReleaseCapture();
  int32_t RunCaptureLoop();
  int32_t FeedPacket(const int32_t* data, uint32_t frames, uint32_t flags);
  // The response point the next captured frame falls into (CMeasurementHealth).
  int32_t CapturePoint() const;
  int32_t EndpointName(int32_t index, char* name, size_t size);
  int32_t VolumeDevice() const;

  std::unique_ptr<CAudioDevice> m_device;
  ResponseCurve* m_graph = nullptr;
  void* m_replayEndContext = nullptr;
  void (*m_replayEndHandler)(void*) = nullptr;
  void* m_deviceLostContext = nullptr;
  void (*m_deviceLostHandler)(void*, int32_t) = nullptr;
  CIntakeLock m_intakeLock;  // serialises the reset with the intake of a frame
  std::mutex m_threadLock;   // creation and joining of the engine's threads
  std::thread m_playWorker;
  std::thread m_captureWorker;
  COneShotTimer m_endTimer;
  CMeasurementHealth m_health;
  char m_soundDeviceNames[kMaxDevices][kDeviceNameSize];
  int32_t m_soundDeviceCount = 0;
};
