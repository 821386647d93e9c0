#pragma once
// What the response command needs from Qt: the picture. Only the drawing helper
// program has it; phonometrica-cli passes none and hands a run that asks for a
// picture over to that program whole.

#include <string>

struct CResponse;

struct CResponseDrawing {
  bool (*m_plot)(const CResponse& response, const std::string& title, const std::string& path, std::string& error);
  std::string m_programDir;  // phonometrica-cli's, where the data directories are found from
};

// The response command; drawing is null in phonometrica-cli itself.
int RunResponse(int argc, char** argv, const CResponseDrawing* drawing);
