// Main window: the display frequency range boxes and their up-down controls.
#include "app/MainWindow.h"

#include "app/PhonometricaApp.h"
#include "common/CPreferences.h"
#include "common/CPrompt.h"
#include "common/CUtil.h"

#include <QLineEdit>
#include <cmath>

namespace {
// The box text is cut to this many UTF-8 bytes before it is parsed.
constexpr int kMaxBoxChars = 63;
// A step is treated as equal to a tenth, or ten times, the other end when it lies this close. This
// keeps stepping from narrowing the range below one decade.
constexpr double kDecadeTolerance = 0.01;

double ReadBox(const QLineEdit* box) {
  // The text is parsed by CUtil::ParseFrequency after the cut.
  const QByteArray text = box->text().toUtf8().left(kMaxBoxChars);
  return CUtil::ParseFrequency(text.constData());
}
}  // namespace

// Each write of the preferences goes to the disk at once: an unchanged value is not written again.
void MainWindow::StoreFrequency(const char* name, double f) {
  // Reading with f + 1.0 as the default makes a missing key always differ from f, so it gets
  // written. Example: f = 100 with no key stored reads 101, and 100 is written.
  if (m_app.m_prefs.GetDouble(f + 1.0, name) != f) m_app.m_prefs.SetDouble(f, name);
}

void MainWindow::InitDisplayRange() {
  // Each end is read from the preferences, or falls back to the CDisplayRange default. When
  // ValidateRange returns 0, both ends are written back.
  m_range.m_fMin = m_app.m_prefs.GetDouble(CDisplayRange::kDefaultFMin, "Fmin");
  m_range.m_fMax = m_app.m_prefs.GetDouble(CDisplayRange::kDefaultFMax, "Fmax");
  SetFMax(m_range.m_fMax, true);
  SetFMin(m_range.m_fMin, true);
  if (m_range.ValidateRange() == 0) StoreRange();
}

// One end of the range: the upper one (box 1033, "Fmax") or the lower one.
double& MainWindow::RangeEnd(bool upper) { return upper ? m_range.m_fMax : m_range.m_fMin; }

// Stores the end, copies it into the view and writes its box text as CDisplayRange::BoxText
// formats it.
void MainWindow::ShowRangeEnd(bool upper) {
  const double f = RangeEnd(upper);
  StoreFrequency(upper ? "Fmax" : "Fmin", f);
  (upper ? m_app.m_state.m_view.m_fMax : m_app.m_state.m_view.m_fMin) = f;
  (upper ? m_controls.m_fMaxBox : m_controls.m_fMinBox)->setText(QString::fromStdString(CDisplayRange::BoxText(f)));
}

void MainWindow::SetRangeEnd(bool upper, double f, bool validate) {
  RangeEnd(upper) = f;
  // When ValidateRange returns 0, the other end is stored and shown again through a non-validating
  // call, so the recursion goes only one level deep.
  if (validate && m_range.ValidateRange() == 0) {
    StoreFrequency(upper ? "Fmin" : "Fmax", RangeEnd(!upper));
    SetRangeEnd(!upper, RangeEnd(!upper), false);
  }
  ShowRangeEnd(upper);
}

// Parses the box into its end, then validates. A 0 result stores the other end and rewrites both
// boxes. The returned value is the end as validation left it.
double MainWindow::ReadRangeBox(bool upper) {
  RangeEnd(upper) = ReadBox(upper ? m_controls.m_fMaxBox : m_controls.m_fMinBox);
  if (m_range.ValidateRange() == 0) {
    StoreFrequency(upper ? "Fmin" : "Fmax", RangeEnd(!upper));
    SetFMax(m_range.m_fMax, false);
    SetFMin(m_range.m_fMin, false);
  }
  StoreFrequency(upper ? "Fmax" : "Fmin", RangeEnd(upper));
  (upper ? m_app.m_state.m_view.m_fMax : m_app.m_state.m_view.m_fMin) = RangeEnd(upper);
  return RangeEnd(upper);
}

void MainWindow::SetFMax(double f, bool validate) { SetRangeEnd(true, f, validate); }
void MainWindow::SetFMin(double f, bool validate) { SetRangeEnd(false, f, validate); }
double MainWindow::ReadFMaxBox() { return ReadRangeBox(true); }
double MainWindow::ReadFMinBox() { return ReadRangeBox(false); }

bool MainWindow::AskResetCapture() {
  const CGraphView& view = m_app.m_state.m_view;
  char text[CUtil::kFormatSize];
  // Both ends of the measured range are printed with %lg.
  CUtil::FormatText(text, "The curve was measured from %lg Hz to %lg Hz.\nDiscard it to show this range?",
                    view.m_measuredFMin, view.m_measuredFMax);
  return m_prompt.Question(text, "Phonometrica") == CPrompt::Answer::Yes;
}

void MainWindow::DiscardCurve() {
  // Zeroing the measured range marks that no curve is measured; the calibration code tests for a
  // measured minimum above zero.
  m_app.m_state.m_view.m_measuredFMin = 0.0;
  m_app.m_state.m_view.m_measuredFMax = 0.0;
  m_app.m_graph.ResetCurve();
  ResetCursor();
  RepaintNow();
}

// Widens one end to n; when that leaves the measured part of the curve on
// screen, asks whether to discard the curve or to go back to the measured end.
void MainWindow::WidenRange(bool upper, double n, bool hasCurve) {
  SetRangeEnd(upper, n, true);
  const CGraphView& view = m_app.m_state.m_view;
  const double measured = upper ? view.m_measuredFMax : view.m_measuredFMin;
  // Example: with a curve measured from 20 to 20000 Hz, raising the upper end above 20000 is
  // beyond the measurement. Yes discards the curve and keeps the new end; No puts the upper end
  // back to 20000.
  const bool beyond = upper ? measured < n : measured > n;
  if (hasCurve && beyond) {
    if (AskResetCapture()) {
      DiscardCurve();
      SetRangeEnd(upper, n, true);
    } else {
      SetRangeEnd(upper, measured, true);
    }
  } else {
    SetRangeEnd(upper, n, true);
  }
}

// A negative delta is the upper arrow: it raises the frequency.
void MainWindow::StepFMin(int delta) {
  const bool hasCurve = m_app.m_graph.HasData();
  // Both boxes are read first, so typed text is validated and stored before stepping.
  const double a = ReadFMinBox();
  const double b = ReadFMaxBox();
  const int32_t p = CDisplayRange::StepPosition(a);
  const double* steps = CDisplayRange::kFreqSteps;
  if (delta < 0) {
    // Raising stops at the last step, and when the step at fMin's position is already a tenth of
    // fMax. Example: with fMax at 20000, a step of 2000 is not raised.
    if (p != CDisplayRange::kLastStep && std::fabs(steps[p] - b / 10) >= kDecadeTolerance) SetFMin(steps[p + 1], true);
  } else if (delta > 0 && p > 0) {
    // Lowering fMin goes through WidenRange, because it can uncover frequencies below the measured
    // curve.
    WidenRange(false, steps[p - 1], hasCurve);
  }
  // The window is updated and then repainted at once, so the new range shows.
  update();
  RepaintNow();
}

void MainWindow::StepFMax(int delta) {
  const bool hasCurve = m_app.m_graph.HasData();
  const double a = ReadFMinBox();
  const double b = ReadFMaxBox();
  const int32_t p = CDisplayRange::StepPosition(b);
  const double* steps = CDisplayRange::kFreqSteps;
  if (delta < 0) {
    // Raising fMax may pass the measured end, so it goes through WidenRange.
    if (p < CDisplayRange::kLastStep) WidenRange(true, steps[p + 1], hasCurve);
  } else if (delta > 0 && p > 0 && std::fabs(steps[p] - a * 10) >= kDecadeTolerance) {
    SetFMax(steps[p - 1], true);
  }
  update();
  RepaintNow();
}
