#pragma once
// A calibration list wired to its own preferences, curve model and scripted
// prompt, with a calibration directory of its own.
#include "calibration/MicrophoneCalibrations.h"
#include "common/CScriptedPrompt.h"
#include "curve/ResponseCurve.h"
#include "tests/common/PrefsFixture.h"

#include <memory>
#include <vector>

class CalibrationFixture : public PrefsFixture {
 protected:
  void SetUp() override {
    PrefsFixture::SetUp();
    m_prefs.SetString(m_dir.Path().c_str(), "CalibFiles");
    m_micro.Attach(&m_prefs, m_graph.get(), &m_prompt);
    m_micro.SetIndicator([this](bool on) { m_indicator.push_back(on); });
  }

  // The points of the one file in the directory, as the curve keeps them once
  // its correction is loaded.
  const CCalibrationPoints& LoadedPoints() {
    EXPECT_EQ(m_micro.ScanCalibrationFiles(), 1);
    EXPECT_TRUE(m_micro.LoadCorrection(0, 20.0, 20000.0)) << m_micro.Refusal();
    return m_graph->CalibrationPoints();
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < m_micro.Count(); ++i)
      names.push_back(m_micro.Name(i));
    return names;
  }

  TempDir m_dir;
  std::unique_ptr<ResponseCurve> m_graph = std::make_unique<ResponseCurve>();
  CScriptedPrompt m_prompt;
  MicrophoneCalibrations m_micro;
  std::vector<bool> m_indicator;
};
