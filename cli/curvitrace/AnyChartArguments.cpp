/*
 * Parses the arguments after extract for a chart of any layout into AnyChartArguments. Applies
 * looks for an axis, axes-file or colour option before any "--". Parse reads the options and at
 * most one input name in one pass, then checks the combination: input, output and at least one
 * colour must be present, and the axes must come from a file or from both axis options. There may
 * be no more names than colours, and the format comes from --format or from the output's
 * extension. The number parsers switch to the classic locale so that '.' is the decimal point.
 */
#include "cli/curvitrace/AnyChartArguments.h"

#include "common/CClassicLocale.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
constexpr const char* kAxisOptions[] = {"--x-axis", "--y-axis", "--axes-file", "--colour", "--color"};
constexpr int kAxisFields = 6;
constexpr double kMaxTolerance = 255.0;
constexpr int kMaxPointsPerOctave = 1000;
constexpr int kMaxPointCount = 100000;

// "PX1,PY1,V1,PX2,PY2,V2"
bool ParseAxis(const std::string& text, AxisPoint (&points)[2]) {
  const CClassicLocale classic;
  double fields[kAxisFields] = {};
  const char* at = text.c_str();
  for (int i = 0; i < kAxisFields; ++i) {
    char* end = nullptr;
    fields[i] = std::strtod(at, &end);
    if (end == at || !std::isfinite(fields[i])) return false;
    // Each number must end at a comma, and the sixth must end at the string's end:
    // "10,20,100,300,20,1000" passes, while "1,2,3,4,5" and "1,2,3,4,5,6," fail.
    if (*end != (i + 1 < kAxisFields ? ',' : '\0')) return false;
    at = end + 1;
  }
  points[0] = {fields[0], fields[1], fields[2]};
  points[1] = {fields[3], fields[4], fields[5]};
  return true;
}

// "#RRGGBB" or "RRGGBB".
bool ParseColour(std::string text, std::uint32_t& colour) {
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  // Exactly six hex digits are needed: "#FF8000" gives 0xFF8000, while "#F80" is refused.
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  colour = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
  return true;
}

bool ParseNumber(const std::string& text, double low, double high, double& value) {
  const CClassicLocale classic;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The whole text must be a number within [low, high], bounds included: "12abc" is refused, and
  // so is "0" when low is 1.
  return end != text.c_str() && *end == '\0' && value >= low && value <= high;
}

std::string Extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last '/' belongs to a folder, so "out.d/curve" has no extension; "Curve.FRD"
  // gives "frd".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}
}  // namespace

bool AnyChartArguments::Applies(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    // Anything after "--" is a file name, so an option spelled there does not count.
    if (std::strcmp(argv[i], "--") == 0) return false;
    for (const char* option : kAxisOptions)
      if (std::strcmp(argv[i], option) == 0) return true;
  }
  return false;
}

bool AnyChartArguments::Parse(int argc, char** argv, std::string& error) {
  // A negative value means --tolerance was not given. The value is applied after the loop to every
  // colour, so --tolerance may come before or after the --colour options.
  double tolerance = -1.0;
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" and every argument after "--" are taken as the input; a second such argument is
    // an error.
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      if (!m_input.empty()) {
        error = "unexpected argument " + argument;
        return false;
      }
      m_input = argument;
      continue;
    }
    if (argument == "--log-x") {
      m_calibration.m_logX = true;
      continue;
    }
    if (argument == "--log-y") {
      m_calibration.m_logY = true;
      continue;
    }
    if (argument == "--min-phase") {
      m_minimumPhase = true;
      continue;
    }
    if (argument == "--overwrite") {
      m_overwrite = true;
      continue;
    }
    // The flags are handled above; every other option takes the next argument as its value and
    // advances i past it.
    if (i + 1 >= argc) {
      error = argument + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    double number = 0.0;
    if (argument == "-o" || argument == "--output") {
      m_output = value;
    } else if (argument == "--x-axis" || argument == "--y-axis") {
      const bool x = argument == "--x-axis";
      if (!ParseAxis(value, x ? m_calibration.m_xAxis : m_calibration.m_yAxis)) {
        error = argument + " needs PX1,PY1,VALUE1,PX2,PY2,VALUE2 (six numbers): " + value;
        return false;
      }
      (x ? m_hasXAxis : m_hasYAxis) = true;
    } else if (argument == "--axes-file") {
      m_axesFile = value;
    } else if (argument == "--save-axes") {
      m_saveAxesFile = value;
    } else if (argument == "--colour" || argument == "--color") {
      CurveColour colour;
      if (!ParseColour(value, colour.m_colour)) {
        error = argument + " needs a colour as #RRGGBB: " + value;
        return false;
      }
      m_colours.push_back(colour);
    } else if (argument == "--name") {
      m_names.push_back(value);
    } else if (argument == "--tolerance") {
      if (!ParseNumber(value, 1.0, kMaxTolerance, tolerance)) {
        error = "--tolerance needs a number from 1 to 255: " + value;
        return false;
      }
    } else if (argument == "--format") {
      if (!ResponseFileWriter::FormatNamed(value, m_format)) {
        error = "--format needs txt, frd, zma or csv: " + value;
        return false;
      }
      m_hasFormat = true;
    } else if (argument == "--ppo") {
      // The floor test refuses fractions such as "2.5".
      if (!ParseNumber(value, 1.0, kMaxPointsPerOctave, number) || number != std::floor(number)) {
        error = "--ppo needs a whole number of points per octave from 1 to 1000: " + value;
        return false;
      }
      m_pointsPerOctave = static_cast<int>(number);
    } else if (argument == "--points") {
      if (!ParseNumber(value, 2.0, kMaxPointCount, number) || number != std::floor(number)) {
        error = "--points needs a whole number from 2 to 100000: " + value;
        return false;
      }
      m_pointCount = static_cast<int>(number);
    } else if (argument == "--grid") {
      m_gridFile = value;
    } else {
      error = "unknown option " + argument;
      return false;
    }
  }
  if (m_input.empty()) {
    error = "no input picture given";
    return false;
  }
  if (m_output.empty()) {
    error = "-o FILE is required";
    return false;
  }
  if (m_colours.empty()) {
    error = "--colour '#RRGGBB' is required: the colour of the curve to trace";
    return false;
  }
  if (!m_axesFile.empty() && (m_hasXAxis || m_hasYAxis)) {
    error = "--axes-file and --x-axis/--y-axis cannot be given together";
    return false;
  }
  // The axes come either from a file or from both axis options, never from a mix.
  if (m_axesFile.empty() && !(m_hasXAxis && m_hasYAxis)) {
    error = "both --x-axis and --y-axis are required (or --axes-file)";
    return false;
  }
  if (m_names.size() > m_colours.size()) {
    error = "more --name than --colour options";
    return false;
  }
  if (tolerance > 0.0)
    for (CurveColour& colour : m_colours)
      colour.m_tolerance = tolerance;
  // Without --format, the output's extension decides: "-o curve.FRD" names frd.
  if (!m_hasFormat && !ResponseFileWriter::FormatNamed(Extension(m_output), m_format)) {
    error = "--format txt|frd|zma|csv is required when -o does not end in one of them: " + m_output;
    return false;
  }
  // Only CSV holds several curves, so more than one colour needs it.
  if (m_format != ResponseFileWriter::Format::Csv && m_colours.size() > 1) {
    error = "several curves go into one file only as --format csv";
    return false;
  }
  return true;
}
