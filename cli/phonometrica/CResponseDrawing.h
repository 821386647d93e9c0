#pragma once
// What the response command needs from Qt: the picture and the microphone lookup
// by name. Only the drawing helper program has them; phonometrica-cli passes none
// and hands such a run over to that program whole.

#include <string>

struct CResponse;

struct CResponseDrawing {
  bool (*m_plot)(const CResponse& response, const std::string& title, const std::string& path, std::string& error);
  bool (*m_findCalibration)(const std::string& name, const std::string& programDir, std::string& path,
                            std::string& microphone, std::string& error);
  std::string m_programDir;  // phonometrica-cli's, where the data directories are found from
};

// The response command; drawing is null in phonometrica-cli itself.
int RunResponse(int argc, char** argv, const CResponseDrawing* drawing);
