#pragma once
// What the capture side of the main window is doing. Every change goes through
// one of MainActivity's transitions, so the window never shows a measurement
// running with its input closed.
enum class Activity {
  Idle,       // the capture device is closed
  Listening,  // the capture device is open for the level meter
  Measuring,  // a measurement started with the start button runs (the input is open)
};

class MainActivity {
 public:
  Activity Current() const { return m_activity; }
  bool InputOpen() const { return m_activity != Activity::Idle; }
  bool Measuring() const { return m_activity == Activity::Measuring; }
  // A measurement ended in full and was neither saved nor replaced since.
  bool Unsaved() const { return m_unsaved; }

  // Idle -> Listening (a measurement keeps running when the input is reopened).
  void InputOpened() {
    if (m_activity == Activity::Idle) m_activity = Activity::Listening;
  }
  // Any -> Idle: closing the input also ends a measurement.
  void InputClosed() { m_activity = Activity::Idle; }
  // Listening -> Measuring; the previous measurement is replaced.
  void MeasurementStarted() {
    m_activity = Activity::Measuring;
    m_unsaved = false;
  }
  // Measuring -> Idle with a complete recording to keep.
  void MeasurementCompleted() {
    m_activity = Activity::Idle;
    m_unsaved = true;
  }
  // The recording was written, or the curve replaced by a loaded one.
  void RecordingKept() { m_unsaved = false; }

 private:
  Activity m_activity = Activity::Idle;
  bool m_unsaved = false;
};
