#pragma once
// A calibration list wired to its own preferences, curve model and scripted
// prompt, with a calibration directory of its own.
#include "calibration/CMicroListProc.h"
#include "common/CScriptedPrompt.h"
#include "curve/CGraphical.h"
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

  TempDir m_dir;
  std::unique_ptr<CGraphical> m_graph = std::make_unique<CGraphical>();
  CScriptedPrompt m_prompt;
  CMicroListProc m_micro;
  std::vector<bool> m_indicator;
};
