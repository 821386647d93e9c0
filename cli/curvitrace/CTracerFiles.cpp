/*
 * Runs the checks a tracer command makes before any work. CheckFiles validates the calibration
 * output name, then hands every input and output to a CFilePlan, whose Check reports the first
 * problem. CheckBox tests a parsed --box against the decoded picture's size. Both leave a one-line
 * reason in message and return false, so the caller prints it and stops. CheckFiles needs only the
 * parsed arguments, while CheckBox needs the picture's size and so runs after decoding.
 */
#include "cli/curvitrace/CTracerFiles.h"

#include "cli/curvitrace/CTracerArguments.h"
#include "common/picture/CFilePlan.h"

#include <QSize>

#include <cstdio>

namespace {
// Compares only when text is at least as long as ending, so the offset given to compare cannot
// wrap below zero.
bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Only '/' separates directories here; a path without one is its own base name.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

bool CTracerFiles::CheckFiles(const CTracerArguments& arguments, bool calibrationOutput, std::string& message) {
  // The writer gives the calibration file a .txt name: any other name would be
  // a different file than the one asked for.
  if (calibrationOutput && (!EndsWith(arguments.m_output, kCalibrationExtension) ||
                            BaseName(arguments.m_output).size() <= std::string(kCalibrationExtension).size())) {
    // The base name must be longer than ".txt" alone, so "dir/.txt" is refused, while "out/a.txt"
    // (base "a.txt", 5 characters against 4) passes.
    message = "-o needs a calibration file name ending in .txt: " + arguments.m_output;
    return false;
  }
  CFilePlan plan;
  // The label only names the input in messages: the picture for extract, a calibration file for
  // render.
  plan.Input(arguments.m_input, calibrationOutput ? "the picture" : "the calibration file");
  plan.Output(arguments.m_output, "-o");
  // Only --rows is given the dash meaning, so "--rows -" goes to standard output while -o and
  // --png are planned as plain files.
  if (!arguments.m_rowsPath.empty()) plan.Output(arguments.m_rowsPath, "--rows", CFileReplace::EDash::StandardOutput);
  if (!arguments.m_pngPath.empty()) plan.Output(arguments.m_pngPath, "--png");
  return plan.Check(message);
}

bool CTracerFiles::CheckBox(const CTracerArguments& arguments, const QSize& picture, std::string& message) {
  if (!arguments.m_hasBox) return true;
  const CPictureBox& box = arguments.m_box;
  // The last pixel index is width-1, and the box may reach kBoxTolerance past it: for a
  // 1000-pixel-wide picture, right may go up to 999 + 4 = 1003, and left and top down to -4.
  const double right = picture.width() - 1 + kBoxTolerance;
  const double bottom = picture.height() - 1 + kBoxTolerance;
  if (box.m_left >= -kBoxTolerance && box.m_top >= -kBoxTolerance && box.m_right <= right && box.m_bottom <= bottom)
    return true;
  char text[256];
  std::snprintf(text, sizeof text, "--box %g,%g,%g,%g does not lie within the picture of %d x %d pixels", box.m_left,
                box.m_top, box.m_right, box.m_bottom, picture.width(), picture.height());
  message = text;
  return false;
}
