#pragma once

#include "tracer/CAreaResampler.h"

#include <string>

// The command line of one curvitrace-cli command: one input file and the
// options "-o FILE", "--rows FILE", "--png FILE", "--box L,T,R,B" and
// "--overwrite"; "--" ends the options. "--rows -" writes the rows to standard output.
struct CTracerArguments {
  std::string m_input;
  std::string m_output;
  std::string m_rowsPath;
  std::string m_pngPath;
  bool m_hasBox = false;
  CPictureBox m_box;
  bool m_overwrite = false;

  // argv[0] is the first argument after the command's name. False, with
  // `error` set, on an unknown option, a missing value or a bad box.
  bool Parse(int argc, char** argv, std::string& error);
};
