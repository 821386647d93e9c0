// Main window: the display frequency range boxes and their up-down controls.
#include "app/CPhonometDlg.h"

#include "app/CPhonometApp.h"
#include "common/CPreferences.h"
#include "common/CPrompt.h"
#include "common/CUtil.h"

#include <QLineEdit>
#include <cmath>

namespace {
// Box text is cut to this many UTF-8 bytes before it is parsed.
constexpr int kMaxBoxChars = 63;
// A bound is not stepped to within this distance of a tenth (for the minimum) or ten times (for
// the maximum) of the other bound; with a maximum of 20000, a minimum step at 2000 is not raised.
constexpr double kDecadeTolerance = 0.01;

double ReadBox(const QLineEdit* box) {
  const QByteArray text = box->text().toUtf8().left(kMaxBoxChars);
  return CUtil::ParseFrequency(text.constData());
}
}  // namespace

void CPhonometDlg::InitDisplayRange() {
  m_range.m_fMin = m_app.m_prefs.GetDouble(CDisplayRange::kDefaultFMin, "Fmin");
  m_range.m_fMax = m_app.m_prefs.GetDouble(CDisplayRange::kDefaultFMax, "Fmax");
  // The maximum is applied before the minimum; each setter writes the preferences, the view state
  // and its box, and a final ValidateRange result of 0 stores the range.
  SetFMax(m_range.m_fMax, true);
  SetFMin(m_range.m_fMin, true);
  if (m_range.ValidateRange() == 0) StoreRange();
}

void CPhonometDlg::SetFMax(double f, bool validate) {
  m_range.m_fMax = f;
  // A result of 0 from ValidateRange makes the other bound be written back; the false flag keeps
  // SetFMin from calling back into this method.
  if (validate && m_range.ValidateRange() == 0) {
    m_app.m_prefs.SetDouble(m_range.m_fMin, "Fmin");
    SetFMin(m_range.m_fMin, false);
  }
  m_app.m_prefs.SetDouble(m_range.m_fMax, "Fmax");
  m_app.m_state.m_view.m_fMax = m_range.m_fMax;
  m_controls.m_fMaxBox->setText(QString::fromStdString(CDisplayRange::BoxText(m_range.m_fMax)));
}

void CPhonometDlg::SetFMin(double f, bool validate) {
  m_range.m_fMin = f;
  if (validate && m_range.ValidateRange() == 0) {
    m_app.m_prefs.SetDouble(m_range.m_fMax, "Fmax");
    SetFMax(m_range.m_fMax, false);
  }
  m_app.m_prefs.SetDouble(m_range.m_fMin, "Fmin");
  m_app.m_state.m_view.m_fMin = m_range.m_fMin;
  m_controls.m_fMinBox->setText(QString::fromStdString(CDisplayRange::BoxText(m_range.m_fMin)));
}

double CPhonometDlg::ReadFMaxBox() {
  m_range.m_fMax = ReadBox(m_controls.m_fMaxBox);
  // The boxes are rewritten only when ValidateRange returns 0; otherwise the typed text stays as
  // it is while the parsed value goes to the preferences and the view.
  if (m_range.ValidateRange() == 0) {
    m_app.m_prefs.SetDouble(m_range.m_fMin, "Fmin");
    SetFMax(m_range.m_fMax, false);
    SetFMin(m_range.m_fMin, false);
  }
  m_app.m_prefs.SetDouble(m_range.m_fMax, "Fmax");
  m_app.m_state.m_view.m_fMax = m_range.m_fMax;
  return m_range.m_fMax;
}

double CPhonometDlg::ReadFMinBox() {
  m_range.m_fMin = ReadBox(m_controls.m_fMinBox);
  if (m_range.ValidateRange() == 0) {
    m_app.m_prefs.SetDouble(m_range.m_fMax, "Fmax");
    SetFMax(m_range.m_fMax, false);
    SetFMin(m_range.m_fMin, false);
  }
  m_app.m_prefs.SetDouble(m_range.m_fMin, "Fmin");
  m_app.m_state.m_view.m_fMin = m_range.m_fMin;
  return m_range.m_fMin;
}

bool CPhonometDlg::AskResetCapture() {
  const CGraphView& view = m_app.m_state.m_view;
  char text[CUtil::kFormatSize];
  CUtil::FormatText(text, "The frequency range of this curve goes from %lgHz to %lgHz\nDo you want to reset the capture ?",
                    view.m_measuredFMin, view.m_measuredFMax);
  // Only an explicit Yes counts as consent.
  return m_prompt.Question(text, "Phonometrica") == CPrompt::Answer::Yes;
}

void CPhonometDlg::DiscardCurve() {
  m_app.m_state.m_view.m_measuredFMin = 0.0;
  m_app.m_state.m_view.m_measuredFMax = 0.0;
  m_app.m_graph.ResetCurve();
  RepaintNow();
}

// A negative delta is the upper arrow: it raises the frequency.
void CPhonometDlg::StepFMin(int delta) {
  // Both boxes are read first, so a value typed but not yet confirmed takes effect before
  // stepping; a higher step index is a higher frequency.
  const bool hasCurve = m_app.m_graph.HasData();
  const double a = ReadFMinBox();
  const double b = ReadFMaxBox();
  const int32_t p = CDisplayRange::StepPosition(a);
  const double* steps = CDisplayRange::kFreqSteps;
  if (delta < 0) {
    if (p != CDisplayRange::kLastStep && std::fabs(steps[p] - b / 10) >= kDecadeTolerance)
      SetFMin(steps[p + 1], true);
  } else if (delta > 0 && p > 0) {
    const double n = steps[p - 1];
    SetFMin(n, true);
    const double measured = m_app.m_state.m_view.m_measuredFMin;
    // Lowering the minimum below the start of a held curve asks first: yes drops the curve and
    // keeps the step, no stops at the curve's measured minimum.
    if (hasCurve && measured > n) {
      if (AskResetCapture()) {
        DiscardCurve();
        SetFMin(n, true);
      } else {
        SetFMin(measured, true);
      }
    } else {
      SetFMin(n, true);
    }
  }
  update();
  RepaintNow();
}

void CPhonometDlg::StepFMax(int delta) {
  const bool hasCurve = m_app.m_graph.HasData();
  const double a = ReadFMinBox();
  const double b = ReadFMaxBox();
  const int32_t p = CDisplayRange::StepPosition(b);
  const double* steps = CDisplayRange::kFreqSteps;
  if (delta < 0) {
    // Raising stops at the last step; going above the end of a held curve asks as in StepFMin, and
    // a refusal sets the maximum to the curve's measured maximum.
    if (p < CDisplayRange::kLastStep) {
      const double n = steps[p + 1];
      SetFMax(n, true);
      const double measured = m_app.m_state.m_view.m_measuredFMax;
      if (hasCurve && measured < n) {
        if (AskResetCapture()) {
          DiscardCurve();
          SetFMax(n, true);
        } else {
          SetFMax(measured, true);
        }
      } else {
        SetFMax(n, true);
      }
    }
  } else if (delta > 0 && p > 0 && std::fabs(steps[p] - a * 10) >= kDecadeTolerance) {
    SetFMax(steps[p - 1], true);
  }
  update();
  RepaintNow();
}
