#pragma once
// The application state of Phonometrica that is not kept by the engine or the
// curve model: one instance, owned by the application object.
#include "app/MainActivity.h"
#include "graph/CGraphView.h"

#include <cstdint>

struct AppState {
  static constexpr int32_t kPathSize = 520;

  MainActivity m_activity;
  char m_exeDir[kPathSize] = {};
  char m_installDataDir[kPathSize] = {};
  // Recordings directory after start-up, later the last recording loaded or saved.
  char m_wavPath[kPathSize] = {};
  char m_helpPath[kPathSize] = {};
  // Display and measured range, smoothing flag and caption the graph draws.
  CGraphView m_view;
};
