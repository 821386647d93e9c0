/*
 * Judges one calibration file. Load reads its points through CCalibrationPoints, then refuses the
 * file on the first test it fails, in a fixed order: unreadable, no points, a NUL byte with data
 * after it, an ambiguous comma, then the level, frequency and neighbour checks. If no test fails,
 * the file is accepted. Each check reports through Refuse, which stores one message line and
 * returns false, so a check can end with return Refuse(...). Number and Hertz format values for
 * those messages. Warnings gathered about commas stay even when a later test refuses the file.
 */
#include "calibration/CalibrationFile.h"

#include "common/CClassicLocale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A number as a message shows it: "1000", "-38.6", "-1e+308".
std::string Number(double value) {
  const CClassicLocale classic;  // a '.' whatever the desktop's locale
  // 32 bytes hold any %g form of a double, whose longest forms are like "-2.22507e-308".
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The points keep each frequency as its base-10 logarithm: 3 gives "1000 Hz" and 2 gives "100 Hz".
std::string Hertz(double logFrequency) { return Number(std::pow(10.0, logFrequency)) + " Hz"; }

}  // namespace

bool CalibrationFile::Refuse(const std::string& why) {
  m_refusal = why;
  return false;
}

bool CalibrationFile::Load(const std::string& path) {
  m_path = path;
  // These are cleared first so that a second Load on the same object reports only on the new file.
  m_refusal.clear();
  m_warnings.clear();
  std::string why;
  switch (m_points.Read(path.c_str(), &why)) {
    case CCalibrationPoints::EResult::CannotRead:
      return Refuse("cannot read the calibration file " + path + ": " + why);
    case CCalibrationPoints::EResult::NoPoints:
      return Refuse("no calibration points in " + path);
    case CCalibrationPoints::EResult::Read:
      break;
  }
  // Any negative value passes this test; only a non-negative byte offset refuses the file.
  if (m_points.NulWithDataAfter() >= 0) {
    return Refuse(path + " holds a NUL byte at byte " + std::to_string(m_points.NulWithDataAfter()) +
                  " with more after it: a damaged file, or not a text file");
  }
  for (const CCalibrationPoints::CCommaNote& note : m_points.CommaNotes()) {
    const std::string where = "line " + std::to_string(note.m_line) + " of " + path + " (\"" + note.m_text + "\")";
    // The first ambiguous comma refuses the file, but warnings already pushed for earlier lines
    // stay in Warnings().
    if (note.m_commas == EFrequencyCommas::Ambiguous) {
      return Refuse(where + ": the comma in its frequency may be a decimal comma or a thousands separator; " +
                    "write the frequency without it");
    }
    m_warnings.push_back(where + ": frequency read as " + Number(note.m_frequency) +
                         " Hz, its comma taken for a thousands separator");
  }
  // The && stops at the first failing check, so Refusal() names only that one.
  return CheckLevels() && CheckFrequencies() && CheckNeighbours();
}

bool CalibrationFile::CheckLevels() {
  const int32_t count = m_points.Count();
  // Load only gets here with at least one point, so Level(0) exists and lowest and highest can
  // start from it.
  double lowest = m_points.Level(0);
  double highest = lowest;
  for (int32_t i = 0; i < count; ++i) {
    const double level = m_points.Level(i);
    // The bound is inclusive: 100 and -100 dB pass, while 100.5 dB is refused.
    if (std::fabs(level) > kMaxLevelDb) {
      return Refuse(m_path + " gives " + Number(level) + " dB at " + Hertz(m_points.LogFrequency(i)) + " (line " +
                    std::to_string(m_points.Line(i)) + "): a calibration level lies within +-100 dB");
    }
    lowest = std::min(lowest, level);
    highest = std::max(highest, level);
  }
  // The file is refused only when all levels sit on one side of 0 dB, at 20 dB or more: -45 to -30
  // dB is refused, while -30 to +5 dB passes.
  if (lowest >= kFarFromZeroDb || highest <= -kFarFromZeroDb) {
    return Refuse("every level in " + m_path + " lies 20 dB or more from 0 dB (" + Number(lowest) + " to " +
                  Number(highest) +
                  " dB): absolute sensitivities? A calibration file gives the deviation from a flat response");
  }
  return true;
}

bool CalibrationFile::CheckFrequencies() {
  // Index 0 and the last index are taken as the lowest and highest frequency, so this relies on
  // the points being in ascending frequency order.
  const double lowest = m_points.LogFrequency(0);
  const double highest = m_points.LogFrequency(m_points.Count() - 1);
  const std::string span = " (" + Hertz(lowest) + " to " + Hertz(highest) + ")";
  // A file spanning 5 Hz to 15 Hz is refused here; 5 Hz to 25 Hz passes because its highest point
  // lies above 20 Hz.
  if (highest <= std::log10(kLowestHz) && lowest < std::log10(kLowestHz)) {
    return Refuse("every frequency in " + m_path + " lies at or below 20 Hz" + span +
                  ": frequencies in kHz? A calibration file gives them in Hz");
  }
  if (lowest >= std::log10(kHighestHz) && highest > std::log10(kHighestHz)) {
    return Refuse("every frequency in " + m_path + " lies at or above 20 kHz" + span +
                  ": a calibration file gives them in Hz");
  }
  return true;
}

// A point is out of line when each point beside it (in frequency order) lies
// 20 dB or more away: a typing error, or a line that is no point. An end point
// has one point beside it, and counts only when that one agrees with the next:
// otherwise the point beside it is the odd one.
bool CalibrationFile::CheckNeighbours() {
  const int32_t count = m_points.Count();
  const auto apart = [this](int32_t i, int32_t j) {
    return std::fabs(m_points.Level(i) - m_points.Level(j)) >= kOutlierDb;
  };
  // Middle points are tested first, and the loop stops at the first point that is apart from both
  // neighbours: levels 0, 0, 25, 0 give odd = 2.
  int32_t odd = -1;
  for (int32_t i = 1; i + 1 < count && odd < 0; ++i) {
    if (apart(i, i - 1) && apart(i, i + 1)) odd = i;
  }
  // Levels 30, 0, 1 make the first point odd; with only two points, at 0 and 30 dB, the first one
  // is taken.
  if (odd < 0 && count >= 2 && apart(0, 1) && (count == 2 || !apart(1, 2))) odd = 0;
  // Levels 0, 1, 30 make the last point odd; the count >= 3 test leaves a two-point file to the
  // line above.
  if (odd < 0 && count >= 3 && apart(count - 1, count - 2) && !apart(count - 2, count - 3)) odd = count - 1;
  if (odd < 0) return true;
  return Refuse("the point " + Hertz(m_points.LogFrequency(odd)) + " " + Number(m_points.Level(odd)) + " dB on line " +
                std::to_string(m_points.Line(odd)) + " of " + m_path +
                " lies 20 dB or more from the points beside it: a typing error, or a line that is no point " +
                "(a sensitivity line needs a '*' first)");
}
