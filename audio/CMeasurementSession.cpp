/*
 * Connects a front end to a MeasurementEngine and a ResponseCurve, and turns each device step into
 * a CDeviceResult. The constructor registers static callbacks with this session as their context,
 * and the destructor clears them. The callbacks run on the engine's threads and forward to the
 * optional listener. A measurement runs StartMeasurement (build the signal, claim the device
 * locks, open the output) and ends with StopMeasurement, which ends the sweep, closes the input
 * and releases the locks. A replay loads samples with LoadRecording, plays them with StartReplay,
 * and stops with EndReplay or FreeRecording.
 */
#include "audio/CMeasurementSession.h"

#include <algorithm>
#include <cmath>

#include "audio/CHealthWarnings.h"
#include "audio/CRealtime.h"
#include "audio/MeasurementEngine.h"
#include "curve/ResponseCurve.h"

namespace {

// These pauses are only taken when m_settlePauses is set; see Settle.
constexpr int32_t kSettleMs = 10;      // after opening the input or starting the playback
constexpr int32_t kStopSettleMs = 20;  // after ending a sweep
constexpr int32_t kPlaybackEndDelayMs = 20;
// Recorded after the last repeated sweep's end: its decay, within the silence
// before the signal would start again.
constexpr int32_t kRepeatDecay = MeasurementSignal::kRate / 4;

}  // namespace

// The core is pointed at the graph before any notification is registered. The same DeviceLost
// function serves both the capture and the player, and InputFailure later works out which side
// failed.
CMeasurementSession::CMeasurementSession(MeasurementEngine& engine, ResponseCurve& graph,
                                         IMeasurementListener* listener)
    : m_engine(engine), m_graph(graph), m_listener(listener) {
  m_engine.Core().SetCurve(&m_graph);
  m_graph.SetNotifications(this, PointAdded, CurveFull);
  m_engine.Player().SetReplayEndHandler(this, ReplayEnded);
  m_engine.Capture().SetDeviceLostHandler(this, DeviceLost);
  m_engine.Player().SetOutputLostHandler(this, DeviceLost);
}

CMeasurementSession::~CMeasurementSession() {
  // The engine must not call into a listener that is gone.
  m_graph.SetNotifications(nullptr, nullptr, nullptr);
  m_engine.Player().SetReplayEndHandler(nullptr, nullptr);
  m_engine.Capture().SetDeviceLostHandler(nullptr, nullptr);
  m_engine.Player().SetOutputLostHandler(nullptr, nullptr);
}

// ---- notifications, on the engine's threads ---------------------------------

void CMeasurementSession::PointAdded(void* context) {
  // The listener may be null; each forward checks it, so a session without a listener still keeps
  // the core's state.
  auto* session = static_cast<CMeasurementSession*>(context);
  if (session->m_listener != nullptr) {
    session->m_listener->OnPointAdded();
  }
}

void CMeasurementSession::CurveFull(void* context) {
  auto* session = static_cast<CMeasurementSession*>(context);
  // The recording is frozen before the listener hears of completion, so the listener only ever
  // sees a completed measurement with a fixed recording.
  session->m_engine.Core().FreezeRecording();
  if (session->m_listener != nullptr) {
    session->m_listener->OnMeasurementComplete();
  }
}

// The player has left the replay mode and scheduled the end of the output;
// this thread is the only reader of the samples, so they can go at once.
void CMeasurementSession::ReplayEnded(void* context) {
  auto* session = static_cast<CMeasurementSession*>(context);
  session->m_engine.Player().FreeRecording();
  if (session->m_listener != nullptr) {
    session->m_listener->OnReplayEnded();
  }
}

void CMeasurementSession::DeviceLost(void* context, DeviceError error) {
  auto* session = static_cast<CMeasurementSession*>(context);
  if (session->m_listener != nullptr) {
    // The error travels as its integer code, and InputFailure maps it back with ErrorOfCode.
    session->m_listener->OnDeviceLost(session->InputFailure(static_cast<int32_t>(error)));
  }
}

// ---- devices ------------------------------------------------------------------

CDeviceResult CMeasurementSession::ListInputs(int32_t& count) {
  const DeviceError listed = m_engine.Catalogue().ListInputs(count);
  if (listed != DeviceError::None) {
    // On failure the count is zeroed, so a caller never walks a count that the failed listing left
    // behind.
    count = 0;
    return CDeviceResult::Failure(EDeviceStep::ListInputs, listed).Explained(ServerMessage());
  }
  return CDeviceResult::Success();
}

int32_t CMeasurementSession::ListOutputs(int32_t limit) { return m_engine.Catalogue().ListOutputs(limit); }

const char* CMeasurementSession::InputNameAt(int32_t index) const { return m_engine.Catalogue().InputNameAt(index); }

const char* CMeasurementSession::OutputNameAt(int32_t index) const { return m_engine.Catalogue().OutputNameAt(index); }

CDeviceResult CMeasurementSession::ChooseInput(int32_t index, int32_t listed) {
  // A listing of zero entries, or an index at or past it, is refused without asking the catalogue.
  // The result carries no error, so Text gives the "is not one of the listed ones" sentence,
  // naming InputName().
  if (listed < 1 || index >= listed || !m_engine.Catalogue().ChooseInput(index)) {
    return InputStepFailure(EDeviceStep::ChooseInput, DeviceError::None);
  }
  return CDeviceResult::Success();
}

void CMeasurementSession::PresetInput(int32_t index, const char* name) {
  m_engine.Catalogue().PresetInput(index, name);
}

void CMeasurementSession::ChooseOutput(int32_t entry) { m_engine.Catalogue().ChooseOutput(entry); }

void CMeasurementSession::PresetOutput(const char* name) { m_engine.Catalogue().PresetOutput(name); }

const char* CMeasurementSession::InputName() const { return m_engine.Catalogue().InputName(); }

const char* CMeasurementSession::OutputName() const { return m_engine.Catalogue().OutputName(); }

void CMeasurementSession::SetInputGain(double gain) { m_engine.Capture().SetGain(gain); }

double CMeasurementSession::InputGain() const { return m_engine.Capture().Gain(); }

// The amplitude rule 10^(dB/20): 6 dB gives about 1.995, and −20 dB gives 0.1.
double CMeasurementSession::GainOfDb(double db) { return std::pow(10.0, db / 20.0); }

bool CMeasurementSession::SetOutputVolume(float level) { return m_engine.Catalogue().SetOutputVolume(level); }

bool CMeasurementSession::GetOutputVolume(float& level) { return m_engine.Catalogue().GetOutputVolume(level); }

bool CMeasurementSession::DescribeDevices(std::string& text) {
  // Returns false when the engine has no device, without touching `text`.
  return m_engine.Device() != nullptr && m_engine.Device()->DescribeDevices(text);
}

std::string CMeasurementSession::ServerMessage() const {
  const CAudioDevice* device = m_engine.Device();
  return device != nullptr ? device->ServerMessage() : "";
}

CDeviceResult CMeasurementSession::InputStepFailure(EDeviceStep step, DeviceError error) const {
  CDeviceResult result = CDeviceResult::Failure(step, error);
  // The server's explanation is attached only when there is an error. A step failing with None
  // therefore shows no stale server message.
  result.Naming(InputName()).Explained(error != DeviceError::None ? ServerMessage() : "");
  return result;
}

CDeviceResult CMeasurementSession::OutputStepFailure(EDeviceStep step, DeviceError error) const {
  CDeviceResult result = CDeviceResult::Failure(step, error);
  result.Naming(OutputName()).Explained(error != DeviceError::None ? ServerMessage() : "");
  return result;
}

// Where the measurement was cut: on the points' clock once the sweep's start
// was found, as dropouts and the partial outputs tell it; before, the time
// since the input opened.
CDeviceResult CMeasurementSession::InputFailure(int32_t code) const {
  const CaptureStream& capture = m_engine.Capture();
  // If the capture reports no rate, the signal's rate is used instead, so the division below never
  // divides by zero.
  const int32_t rate = capture.Rate() > 0 ? capture.Rate() : MeasurementSignal::kRate;
  const DeviceError error = CDeviceResult::ErrorOfCode(code);
  // The output's failure when the output failed first (the server gone
  // fails both; it reads the same either way).
  const bool output = m_engine.Player().LostError() != DeviceError::None && capture.LastError() == DeviceError::None;
  CDeviceResult result =
      output ? OutputStepFailure(EDeviceStep::Playback, error) : InputStepFailure(EDeviceStep::Capture, error);
  const int32_t point = m_engine.Core().NextPoint();
  // Points before the sweep (negative, the chord and skipped blocks) count as 0 s. At 0.02 s per
  // point, point 310 reads as 6.2 s.
  result.CutAt(point != MeasurementCore::kNoPoint ? CHealthWarnings::PointSeconds(point < 0 ? 0 : point)
                                                  : static_cast<double>(capture.FramesCaptured()) / rate);
  return result;
}

// ---- measurement and replay ------------------------------------------------------

int32_t CMeasurementSession::BuildSignal(double fMin, double fMax) { return m_engine.Signal().Build(fMin, fMax); }

const int16_t* CMeasurementSession::Signal() const { return m_engine.Signal().Samples(); }

void CMeasurementSession::Clear() {
  m_graph.ResetCurve();
  m_graph.ClearMeasurementEnded();
  m_engine.Core().Reset();
  m_engine.Capture().ClearError();
}

void CMeasurementSession::SetReferenceChannel(int32_t channel) { m_engine.SetReferenceChannel(channel); }

CDeviceResult CMeasurementSession::OpenInput() {
  // Measuring mode ends before the input opens. Opening and starting fail under separate steps, so
  // Text says "could not be opened" or "could not be started".
  m_engine.Core().EndMode(EMeasureMode::Measuring);
  CaptureStream& capture = m_engine.Capture();
  const DeviceError opened = capture.Open(m_engine.Catalogue(), m_engine.Catalogue().InputIndex());
  if (opened != DeviceError::None) {
    return InputStepFailure(EDeviceStep::OpenInput, opened);
  }
  const DeviceError started = capture.Start();
  if (started != DeviceError::None) {
    return InputStepFailure(EDeviceStep::StartCapture, started);
  }
  Settle(kSettleMs);
  return CDeviceResult::Success();
}

void CMeasurementSession::CloseInput() {
  CaptureStream& capture = m_engine.Capture();
  // The capture is only stopped if its thread is alive. The pause then comes before Close in
  // either case.
  if (capture.ThreadAlive()) {
    capture.Stop();
  }
  Settle(kSettleMs);
  capture.Close();
  // The peaks are cleared, so the next TakePeaks after reopening does not report levels from the
  // closed input.
  m_engine.Core().ClearPeaks();
}

CDeviceResult CMeasurementSession::OpenOutput() {
  SignalPlayer& player = m_engine.Player();
  // A running playback thread is stopped first, while an output that is already open is reused.
  if (player.PlaybackThreadExists()) {
    player.StopPlayback();
  }
  if (!player.OutputOpen()) {
    const DeviceError opened = player.OpenOutput(m_engine.Catalogue().OutputDevice());
    if (opened != DeviceError::None) {
      // The failure is built first, naming the output as chosen; only then is the choice forgotten
      // and any sweep stopped.
      const CDeviceResult failure = OutputStepFailure(EDeviceStep::OpenOutput, opened);
      m_engine.Catalogue().ForgetOutput();
      StopSweep();
      return failure;
    }
  }
  m_engine.Core().EndMode(EMeasureMode::Measuring);
  // If the playback thread cannot be started, this is reported as NoThread.
  if (!player.StartPlayback()) {
    return OutputStepFailure(EDeviceStep::StartPlayback, DeviceError::NoThread);
  }
  Settle(kSettleMs);
  return CDeviceResult::Success();
}

CDeviceResult CMeasurementSession::ClaimDevices() {
  // Any locks held from before are dropped, so each claim starts from nothing.
  m_deviceLock.Release();
  struct CClaim {
    DeviceLock::EKind m_kind;
    const char* m_device;
    EDeviceStep m_step;
  };
  // The output is claimed before the input. A refusal of either releases everything, including a
  // lock this call has just taken.
  const CClaim claims[] = {
      {DeviceLock::EKind::Output, OutputName(), EDeviceStep::OpenOutput},
      {DeviceLock::EKind::Input, InputName(), EDeviceStep::OpenInput},
  };
  const std::string scope = m_engine.DeviceScope();
  for (const CClaim& claim : claims) {
    std::string refusal;
    const DeviceLock::EClaim taken = m_deviceLock.Take(claim.m_kind, claim.m_device, refusal, scope);
    if (taken != DeviceLock::EClaim::Taken) {
      m_deviceLock.Release();
      // A lock that cannot be used is no device's answer: no error of its own.
      CDeviceResult result = CDeviceResult::Failure(
          claim.m_step, taken == DeviceLock::EClaim::Busy ? DeviceError::DeviceBusy : DeviceError::None);
      // The lock's refusal text stands in the server-explanation slot. A Busy claim reads "is in
      // use by another program".
      result.Naming(claim.m_device).Explained(refusal.c_str());
      return result;
    }
  }
  return CDeviceResult::Success();
}

CDeviceResult CMeasurementSession::StartMeasurement(double fMin, double fMax, int32_t repeat) {
  // This is cleared so that RepeatsRecorded computes its target afresh for this measurement.
  m_repeatTarget = 0;
  if (m_engine.Signal().Build(fMin, fMax, repeat) == 0) {
    // If no signal can be built, nothing has been claimed or opened yet.
    return CDeviceResult::Failure(EDeviceStep::BuildSignal);
  }
  const CDeviceResult claimed = ClaimDevices();
  if (!claimed.Ok()) {
    return claimed;
  }
  // A replay is ended before the output is reused for the sweep.
  m_engine.Core().EndMode(EMeasureMode::Replaying);
  const CDeviceResult opened = OpenOutput();
  if (!opened.Ok()) {
    // If the output cannot be opened, the locks taken above are handed back. The input is not
    // opened here.
    m_deviceLock.Release();
    return opened;
  }
  // Measuring mode is set only after the output plays.
  m_engine.Core().SetMode(EMeasureMode::Measuring);
  return opened;
}

void CMeasurementSession::StopSweep() {
  SignalPlayer& player = m_engine.Player();
  // This does nothing unless measuring. It also serves OpenOutput's failure path, where the end is
  // only scheduled if an output or thread exists.
  if (m_engine.Core().Measuring()) {
    if (player.OutputOpen() || player.PlaybackThreadExists()) {
      player.SchedulePlaybackEnd(kPlaybackEndDelayMs);
    }
    m_engine.Core().EndMode(EMeasureMode::Measuring);
  }
}

// The order is: sweep end scheduled, 20 ms pause, input closed, recording moved to its start, and
// locks released last.
void CMeasurementSession::StopMeasurement() {
  StopSweep();
  Settle(kStopSettleMs);
  CloseInput();
  m_engine.Core().MoveRecordingToStart();
  m_deviceLock.Release();
}

void CMeasurementSession::FreezeRecording() { m_engine.Core().FreezeRecording(); }

bool CMeasurementSession::RepeatsRecorded() {
  const MeasurementSignal& signal = m_engine.Signal();
  // A single sweep is complete as soon as the curve fills, so this returns true at once.
  if (signal.Repeat() <= 1) {
    return true;
  }
  if (m_repeatTarget == 0) {
    // The curve filled at the first sweep's end: the others follow a period apart.
    const int32_t target = SavedLength() + (signal.Repeat() - 1) * signal.SweepPeriod() + kRepeatDecay;
    m_repeatTarget = std::min(target, MeasurementCore::kRecordingSize - MeasurementSignal::kRate);
  }
  // Returns false until enough has been recorded. The recording is then frozen exactly at the
  // target.
  if (m_engine.Core().ReadProgress().m_recorded < m_repeatTarget) {
    return false;
  }
  m_engine.Core().FreezeRecordingAt(m_repeatTarget);
  return true;
}

void CMeasurementSession::LoadRecording(CBulkArray<int16_t> samples, int32_t count) {
  // The samples are moved into the player, so the caller's array no longer owns them.
  m_engine.Player().LoadRecording(std::move(samples), count);
}

CDeviceResult CMeasurementSession::StartReplay() {
  // Replaying mode is set before OpenOutput, whose EndMode(Measuring) leaves replay mode
  // untouched.
  m_engine.Core().SetMode(EMeasureMode::Replaying);
  return OpenOutput();
}

void CMeasurementSession::EndReplay() {
  SignalPlayer& player = m_engine.Player();
  const bool replaying = m_engine.Core().EndMode(EMeasureMode::Replaying);
  // If the session is neither replaying nor holding a loaded count, there is nothing to stop.
  if (!replaying && player.LoadedCount() == 0) {
    return;
  }
  player.ForgetLoadedCount();
  if (player.PlaybackThreadExists()) {
    player.StopPlayback();
  }
}

void CMeasurementSession::FreeRecording() {
  EndReplay();
  SignalPlayer& player = m_engine.Player();
  // A replay that ended by itself may still be in its thread's last step, which
  // frees the samples too: that thread has left before they go here.
  if (!m_engine.Core().Measuring() && player.PlaybackThreadExists()) {
    player.StopPlayback();
  }
  player.FreeRecording();
}

void CMeasurementSession::AnalyseRecording(const int16_t* samples, int32_t count) {
  MeasurementCore& core = m_engine.Core();
  // The block clock restarts at the replay phase, so the points of a fed recording fall where a
  // live measurement put them.
  core.RestartBlocks(MeasurementCore::kReplayBlockPhase);
  core.SetMode(EMeasureMode::Replaying);
  // The curve refuses its first point past the last one and the recording is
  // frozen then (CurveFull): what a replay feeds after that changes nothing.
  // A run ends at a block's end, the only place where the curve can fill.
  for (int32_t i = 0; i < count && core.SavedLength() == 0;) {
    i += core.IntakeRecordedRun(samples + i, count - i);
  }
  core.EndMode(EMeasureMode::Replaying);
}

// Checks are made in precedence order: Measuring, then Replaying, then an input that is open or
// has a live thread, then Idle.
ESessionState CMeasurementSession::State() const {
  if (Measuring()) {
    return ESessionState::Measuring;
  }
  if (Replaying()) {
    return ESessionState::Replaying;
  }
  if (CaptureThreadExists() || m_engine.Capture().Initialised()) {
    return ESessionState::InputOpen;
  }
  return ESessionState::Idle;
}

bool CMeasurementSession::Measuring() const { return m_engine.Core().Measuring(); }

bool CMeasurementSession::Replaying() const { return m_engine.Core().Replaying(); }

bool CMeasurementSession::OutputOpen() const { return m_engine.Player().OutputOpen(); }

bool CMeasurementSession::PlaybackThreadExists() const { return m_engine.Player().PlaybackThreadExists(); }

bool CMeasurementSession::CaptureThreadExists() const { return m_engine.Capture().ThreadAlive(); }

bool CMeasurementSession::RecordingLoaded() const { return m_engine.Player().HasRecording(); }

bool CMeasurementSession::AnythingRuns() const {
  // Replay mode alone does not count; it shows up here through its open output or playback thread.
  return Measuring() || OutputOpen() || PlaybackThreadExists() || CaptureThreadExists();
}

bool CMeasurementSession::SignalDetected() const { return m_engine.Core().Triggered(); }

const int16_t* CMeasurementSession::Recording() const { return m_engine.Core().Recording(); }

int32_t CMeasurementSession::SavedLength() const { return m_engine.Core().SavedLength(); }

const int16_t* CMeasurementSession::ReferenceRecording() const { return m_engine.Core().ReferenceRecording(); }

const CMeasurementHealth& CMeasurementSession::Health() const { return m_engine.Capture().Health(); }

void CMeasurementSession::ResetHealth() { m_engine.Capture().ResetHealth(); }

void CMeasurementSession::TakePeaks(int32_t& left, int32_t& right) { m_engine.Core().TakePeaks(left, right); }

void CMeasurementSession::Settle(int32_t ms) const {
  // With m_settlePauses off, every settle pause in this session is skipped and the steps run back
  // to back.
  if (m_settlePauses) {
    CRealtime::SleepMs(ms);
  }
}
