#pragma once
// The outputs measure and analyse write from one curve: the points of a run
// copied into a curve that may carry the calibration, then the pictures and PDF
// (drawn by the helper program) and the CSV, all from the points as shown, so
// every output of a run is corrected alike.

#include <string>

class CGraphOutput;
class ResponseCurve;

class CCurveOutputs {
 public:
  // measured's points, as measured, into curve (its calibration kept).
  static void Take(const ResponseCurve& measured, ResponseCurve& curve);
  // The graph outputs, then the CSV when csv is given; false after a message.
  // recording: the replayed recording's name for the caption (empty: a live
  // measurement); title: the printed page's title.
  static bool Write(const char* command, const CGraphOutput& output, const ResponseCurve& curve, double fMin,
                    double fMax, const std::string& recording, const std::string& title, const char* csv);
};
