#pragma once
// Application state that the main window and the overlay share for the life of
// Curvitrace. One instance, owned by the application object.
#include <QImage>
#include <QtGlobal>
#include <string>

class TracerWindow;

struct TracerState {
  // Filled at start-up; the two data directories follow the file commands.
  std::string m_exeDir;
  std::string m_helpPath;
  std::string m_installDataDir;
  std::string m_calibDir;
  std::string m_graphicsDir;

  // Hand-over from the main window to the overlay when it opens.
  std::string m_pendingImagePath;  // picture file to load; empty when none
  QImage m_pendingBitmap;          // pasted picture; null when none

  // Hand-over from the overlay back to the main window.
  QImage m_scaledImage;  // the picture stretched to the overlay's client area
  QImage m_capture;      // the part of m_scaledImage under the plot rectangle
  bool m_extracted = false;
  bool m_forcePaint = false;
  qint64 m_lastPaintMs = -1;

  // Set once the main window has initialised; painting waits for it.
  TracerWindow* m_mainWindow = nullptr;
  bool m_ready = false;
};
