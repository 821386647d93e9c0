#pragma once
// Runs the graph outputs (pictures, PDF) in the helper program
// phonometrica-cli-graph, which lies beside phonometrica-cli: only a run that
// asks for them loads Qt, so a run that writes points alone starts fast.
//
// The helper takes: COMMAND PROGRAM_DIR FMIN FMAX RECORDING TITLE MICROPHONE
// [graph options], PROGRAM_DIR being phonometrica-cli's directory (the data
// directories are found from it, wherever the helper is installed), MICROPHONE
// the applied calibration's name for the caption (empty: none); the points as
// shown, already corrected, on standard input (int32 count, then count
// doubles). It only draws; its messages go to stderr.
// Or it takes: --command COMMAND PROGRAM_DIR [the command's arguments], and runs
// that whole command with the drawing code at hand, on this process's own output.

#include <string>

class CGraphOutput;

class CGraphHelper {
 public:
  static constexpr const char* kProgramName = "phonometrica-cli-graph";

  struct CJob {
    const char* m_command;  // "analyse", for the helper's messages
    const double* m_points;
    int m_count;
    double m_fMin;
    double m_fMax;
    std::string m_recording;
    std::string m_title;
    std::string m_microphone;
  };
  static constexpr int kFixedArguments = 8;  // the program's name included

  // Runs the helper. False when it failed (it has said why on stderr) or could
  // not be started (error set).
  static bool Run(const CGraphOutput& output, const CJob& job, std::string& error);

  static constexpr const char* kCommandMode = "--command";
  // Runs command with its arguments in the helper and returns its exit status;
  // -1, with error set, when the helper cannot be started.
  static int RunCommand(const char* command, int argc, char** argv, std::string& error);
};
