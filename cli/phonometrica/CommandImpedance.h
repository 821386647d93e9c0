#pragma once
// What the impedance command needs from Qt: its picture. Only the drawing
// helper program has it; phonometrica-cli passes none and hands a run that
// asks for a picture over to that program whole.

#include <string>

struct ComplexCurve;

struct ImpedanceDrawing {
  bool (*m_plot)(const ComplexCurve& impedance, const std::string& title, const std::string& path, std::string& error);
};

// The impedance command; drawing is null in phonometrica-cli itself.
int RunImpedance(int argc, char** argv, const ImpedanceDrawing* drawing);
