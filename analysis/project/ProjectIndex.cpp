/*
 * Turns a MeasurementProject into archive entries and back. Entries writes the options and one
 * section per measurement, plus an optional impedance section, into a project.ini text. Each
 * recording or calibration file becomes its own entry, named in the text with an FNV-1a check of
 * its bytes, and the text ends with a check line over everything above it. Read reverses this: it
 * verifies the check line, parses the sections, reads the files named in them and verifies their
 * checks. It fills a scratch project and assigns it to the caller's only when every section has
 * been read.
 */
#include "analysis/project/ProjectIndex.h"

#include "analysis/project/MeasurementProject.h"
#include "common/CClassicLocale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

using ECalibration = ProjectMeasurement::ECalibration;
// The word's position is the ECalibration value: Entries indexes this array by the enum, and
// ReadMeasurement casts the found position back, so the order must follow the enum's.
constexpr const char* kCalibrationWords[] = {"recorded", "none", "chosen"};
// Read refuses a project once a 401st [measurement] section appears.
constexpr size_t kMaxMeasurements = 400;
constexpr const char* kCheckLine = "# check ";  // the last line: the sum of everything above it

// Keeps a name on one "key = value" line by writing backslash, newline and carriage return as
// two-character escapes. Doubling the backslash keeps it reversible: a name holding a backslash
// followed by n comes back unchanged rather than as a newline.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// Reverses Escape. A backslash at the very end is kept as it is. Any other escaped character
// stands for itself, so "\\x" gives "x".
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

// %.17g gives enough digits for the double to read back to the same value. The classic locale
// keeps '.' as the decimal point whatever the user's locale is, so files move between machines.
std::string Number(double v) {
  CClassicLocale classic;
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// True only when strtod consumed the whole text and the result is finite: "", "1.5x", "inf" and
// "nan" all fail.
bool ReadNumber(const std::string& text, double& v) {
  CClassicLocale classic;
  char* end = nullptr;
  v = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(v);
}

std::string Yes(bool on) { return on ? "yes" : "no"; }

bool ReadYes(const std::string& text, bool& on) {
  if (text != "yes" && text != "no") return false;
  on = text == "yes";
  return true;
}

// One-based, at least two digits: index 0 gives "recordings/01.wav", and index 99 gives
// "recordings/100.wav".
std::string Numbered(const char* folder, size_t index, const char* ending) {
  char text[64];
  std::snprintf(text, sizeof text, "%s/%02zu.%s", folder, index + 1, ending);
  return text;
}

// One section's keys and values, and the line it starts on for the messages.
struct Section {
  std::string m_name;
  int m_line = 0;
  std::map<std::string, std::string> m_values;
};

// Line numbers count blank and comment lines too, so messages match what an editor shows. A "\r"
// before "\n" is dropped. A key given twice in a section keeps its last value. A "key = value"
// line before any section header fails.
bool ParseSections(const std::string& text, std::vector<Section>& sections, std::string& why) {
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // "[]" gives a section with an empty name, which Read later refuses as unknown.
    if (line.front() == '[' && line.back() == ']') {
      sections.push_back({line.substr(1, line.size() - 2), number, {}});
      continue;
    }
    // The first " = " splits the line, so a value may itself contain " = ".
    const size_t equals = line.find(" = ");
    if (equals == std::string::npos || sections.empty()) {
      why = "line " + std::to_string(number) + " of project.ini is not \"key = value\"";
      return false;
    }
    sections.back().m_values[line.substr(0, equals)] = line.substr(equals + 3);
  }
  return true;
}

// Null, with why naming the missing key and the section's line.
const std::string* Value(const Section& s, const char* key, std::string& why) {
  const auto it = s.m_values.find(key);
  if (it != s.m_values.end()) return &it->second;
  why = "the section on line " + std::to_string(s.m_line) + " of project.ini has no " + key;
  return nullptr;
}

bool Bad(const Section& s, const char* key, std::string& why) {
  why = "the " + std::string(key) + " on the section of line " + std::to_string(s.m_line) +
        " of project.ini is not valid";
  return false;
}

// The format must match kFormat exactly, so an older format number is refused with the same "later
// version" message.
bool ReadOptions(const Section& s, ProjectOptions& o, std::string& why) {
  const std::string* format = Value(s, "format", why);
  if (format == nullptr) return false;
  if (*format != std::to_string(MeasurementProject::kFormat)) {
    why = "it is a project of a later version (format " + *format + ")";
    return false;
  }
  double smoothing = 0.0, view = 0.0;
  // Every key is looked up before any is tested, minimum_phase_band first. When several are
  // missing, why ends up naming the last missing one in the order band, gate_ms, smoothing, phase,
  // calibration, view.
  const std::string* band = Value(s, "minimum_phase_band", why);
  const std::string* values[] = {Value(s, "gate_ms", why),     Value(s, "smoothing", why), Value(s, "phase", why),
                                 Value(s, "calibration", why), Value(s, "view", why),      band};
  for (const std::string* v : values) {
    if (v == nullptr) return false;
  }
  if (!ReadNumber(*values[0], o.m_gateMs) || o.m_gateMs < 0.0) return Bad(s, "gate_ms", why);
  if (!ReadNumber(*values[1], smoothing) || smoothing < 0 || smoothing > 1000) return Bad(s, "smoothing", why);
  if (!ReadYes(*values[2], o.m_phaseShown)) return Bad(s, "phase", why);
  if (!ReadYes(*values[3], o.m_calibrated)) return Bad(s, "calibration", why);
  if (!ReadNumber(*values[4], view) || view < 0 || view > 100) return Bad(s, "view", why);
  // The band is "from:to" split at the first colon, e.g. "20:20000". The two numbers are not
  // compared with each other.
  const size_t colon = band->find(':');
  if (colon == std::string::npos || !ReadNumber(band->substr(0, colon), o.m_bandFromHz) ||
      !ReadNumber(band->substr(colon + 1), o.m_bandToHz)) {
    return Bad(s, "minimum_phase_band", why);
  }
  // The checks above allow fractions, which are cut here: a smoothing of 2.7 becomes 2.
  o.m_smoothing = static_cast<int32_t>(smoothing);
  o.m_view = static_cast<int32_t>(view);
  return true;
}

// The entry named by key, its check sum verified.
bool ReadFile(const Section& s, const char* key, const char* checkKey,
              const std::map<std::string, const std::string*>& files, std::string& bytes, std::string& why) {
  // Each lookup runs only if the one before it succeeded, so why names the first missing key.
  const std::string* name = Value(s, key, why);
  const std::string* check = name != nullptr ? Value(s, checkKey, why) : nullptr;
  if (check == nullptr) return false;
  const auto it = files.find(*name);
  if (it == files.end()) {
    why = *name + " is missing from it";
    return false;
  }
  // The stored check is compared as text, so it must be the 16 lower-case digits Check writes.
  if (ProjectIndex::Check(*it->second) != *check) {
    why = *name + " in it is damaged (its check sum differs)";
    return false;
  }
  bytes = *it->second;
  return true;
}

bool ReadMeasurement(const Section& s, const std::map<std::string, const std::string*>& files, ProjectMeasurement& m,
                     std::string& why) {
  // The chain stops at the first missing key, and why names that one.
  const std::string* name = Value(s, "name", why);
  const std::string* colour = name != nullptr ? Value(s, "colour", why) : nullptr;
  const std::string* visible = colour != nullptr ? Value(s, "visible", why) : nullptr;
  const std::string* calibration = visible != nullptr ? Value(s, "calibration", why) : nullptr;
  const std::string* microphone = calibration != nullptr ? Value(s, "microphone", why) : nullptr;
  if (microphone == nullptr) return false;
  m.m_name = Unescape(*name);
  m.m_microphone = Unescape(*microphone);
  m.m_colour = *colour;
  if (m.m_name.empty()) return Bad(s, "name", why);
  // Exactly '#' and six hex digits of either case, e.g. "#1a2B3c".
  if (m.m_colour.size() != 7 || m.m_colour[0] != '#' ||
      m.m_colour.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
    return Bad(s, "colour", why);
  }
  if (!ReadYes(*visible, m.m_visible)) return Bad(s, "visible", why);
  size_t word = 0;
  // Linear search of the word list; the position found becomes the enum value.
  while (word < std::size(kCalibrationWords) && *calibration != kCalibrationWords[word])
    ++word;
  if (word == std::size(kCalibrationWords)) return Bad(s, "calibration", why);
  m.m_calibration = static_cast<ECalibration>(word);
  if (!ReadFile(s, "recording", "recording_check", files, m.m_recording, why)) return false;
  // Cleared first, because calibration_file is optional and m may hold an earlier value.
  m.m_calibrationFile.clear();
  return s.m_values.count("calibration_file") == 0 ||
         ReadFile(s, "calibration_file", "calibration_check", files, m.m_calibrationFile, why);
}

bool ReadImpedance(const Section& s, const std::map<std::string, const std::string*>& files, ProjectImpedance& z,
                   std::string& why) {
  const std::string* name = Value(s, "name", why);
  const std::string* resistor = name != nullptr ? Value(s, "resistor_ohm", why) : nullptr;
  const std::string* channel = resistor != nullptr ? Value(s, "driver_channel", why) : nullptr;
  if (channel == nullptr) return false;
  z.m_name = Unescape(*name);
  if (!ReadNumber(*resistor, z.m_resistorOhm)) return Bad(s, "resistor_ohm", why);
  // Only the exact texts "1" and "2" pass, so " 1" or "01" fail.
  if (*channel != "1" && *channel != "2") return Bad(s, "driver_channel", why);
  z.m_driverChannel = *channel == "1" ? 1 : 2;
  if (!ReadFile(s, "recording", "recording_check", files, z.m_recording, why)) return false;
  // An empty recording is refused. Read depends on this to tell whether an [impedance] section was
  // already read.
  if (z.m_recording.empty()) return Bad(s, "recording", why);
  z.m_parameters.clear();
  return s.m_values.count("parameters") == 0 ||
         ReadFile(s, "parameters", "parameters_check", files, z.m_parameters, why);
}

}  // namespace

// 64-bit FNV-1a: start from the offset basis, then for each byte XOR it in and multiply by the
// prime, wrapping modulo 2^64.
std::string ProjectIndex::Check(const std::string& bytes) {
  unsigned long long sum = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    sum ^= static_cast<unsigned char>(c);
    sum *= 0x100000001b3ULL;
  }
  char text[17];
  // Zero-padded to 16 lower-case digits, so the text always has the same length.
  std::snprintf(text, sizeof text, "%016llx", sum);
  return text;
}

// Measurement i's files are numbered i + 1, so the names follow the list's order.
std::vector<ProjectArchive::Entry> ProjectIndex::Entries(const MeasurementProject& project) {
  const ProjectOptions& o = project.m_options;
  std::string ini =
      "# A set of Phonometrica measurements. Each [measurement] names its recording (and the\n"
      "# calibration file applied to it) in this archive; a check is the file's FNV-1a sum.\n"
      "[project]\n";
  ini += "format = " + std::to_string(MeasurementProject::kFormat) + "\n";
  ini += "gate_ms = " + Number(o.m_gateMs) + "\n";
  ini += "smoothing = " + std::to_string(o.m_smoothing) + "\n";
  ini += "phase = " + Yes(o.m_phaseShown) + "\n";
  ini += "calibration = " + Yes(o.m_calibrated) + "\n";
  ini += "view = " + std::to_string(o.m_view) + "\n";
  ini += "minimum_phase_band = " + Number(o.m_bandFromHz) + ":" + Number(o.m_bandToHz) + "\n";
  std::vector<ProjectArchive::Entry> files;
  for (size_t i = 0; i < project.m_measurements.size(); ++i) {
    const ProjectMeasurement& m = project.m_measurements[i];
    ini += "\n[measurement]\n";
    ini += "name = " + Escape(m.m_name) + "\n";
    ini += "colour = " + m.m_colour + "\n";
    ini += "visible = " + Yes(m.m_visible) + "\n";
    files.push_back({Numbered("recordings", i, "wav"), m.m_recording});
    ini += "recording = " + files.back().m_name + "\n";
    ini += "recording_check = " + Check(m.m_recording) + "\n";
    // Indexes the word list by the enum value.
    ini += std::string("calibration = ") + kCalibrationWords[static_cast<size_t>(m.m_calibration)] + "\n";
    ini += "microphone = " + Escape(m.m_microphone) + "\n";
    if (!m.m_calibrationFile.empty()) {
      files.push_back({Numbered("calibrations", i, "txt"), m.m_calibrationFile});
      ini += "calibration_file = " + files.back().m_name + "\n";
      ini += "calibration_check = " + Check(m.m_calibrationFile) + "\n";
    }
  }
  const ProjectImpedance& z = project.m_impedance;
  // The impedance section is written only when there is a recording, matching ReadImpedance's
  // refusal of an empty one.
  if (!z.m_recording.empty()) {
    ini += "\n[impedance]\n";
    ini += "name = " + Escape(z.m_name) + "\n";
    ini += "resistor_ohm = " + Number(z.m_resistorOhm) + "\n";
    ini += "driver_channel = " + std::to_string(z.m_driverChannel) + "\n";
    files.push_back({"impedance/jig.wav", z.m_recording});
    ini += "recording = " + files.back().m_name + "\n";
    ini += "recording_check = " + Check(z.m_recording) + "\n";
    if (!z.m_parameters.empty()) {
      files.push_back({"impedance/parameters.json", z.m_parameters});
      ini += "parameters = " + files.back().m_name + "\n";
      ini += "parameters_check = " + Check(z.m_parameters) + "\n";
    }
  }
  // The check covers every byte before this line, including the comments at the top, so any edit
  // to the file is detected.
  ini += std::string(kCheckLine) + Check(ini) + "\n";
  // The index goes first so that it is the archive's first entry.
  files.insert(files.begin(), {kIndexName, ini});
  return files;
}

bool ProjectIndex::Read(const std::vector<ProjectArchive::Entry>& entries, MeasurementProject& project,
                        std::string& why) {
  // When two entries share a name, the later one wins.
  std::map<std::string, const std::string*> files;
  for (const ProjectArchive::Entry& e : entries)
    files[e.m_name] = &e.m_bytes;
  const auto index = files.find(kIndexName);
  if (index == files.end()) {
    why = std::string("it holds no ") + kIndexName;
    return false;
  }
  const std::string& text = *index->second;
  // Searching from size - 2 skips the final newline and finds the one ending the line before the
  // check line. For "a\n# check X\n" it finds index 1, so body is "a\n". Text of one byte or with
  // no earlier newline leaves last at npos.
  const size_t last = text.size() > 1 ? text.rfind('\n', text.size() - 2) : std::string::npos;
  const std::string body = last == std::string::npos ? std::string() : text.substr(0, last + 1);
  // The rest after body must be exactly "# check ", the sum of body and "\n". A missing final
  // newline therefore fails too.
  if (last == std::string::npos || text.compare(last + 1, std::string::npos, kCheckLine + Check(body) + "\n") != 0) {
    why = std::string(kIndexName) + " in it is damaged or was edited (its check line differs)";
    return false;
  }
  std::vector<Section> sections;
  if (!ParseSections(body, sections, why)) return false;
  // The first section must be [project]. Any later [project] is refused as unknown, since only
  // measurement and impedance are accepted after it.
  if (sections.empty() || sections.front().m_name != "project") {
    why = std::string(kIndexName) + " does not start with its [project] section";
    return false;
  }
  // Filled in place of project, so a failure part way leaves the caller's project untouched.
  MeasurementProject read;
  if (!ReadOptions(sections.front(), read.m_options, why)) return false;
  for (size_t i = 1; i < sections.size(); ++i) {
    if (sections[i].m_name == "impedance") {
      // A non-empty recording means an impedance section was already read, since ReadImpedance
      // never accepts an empty one.
      if (!read.m_impedance.m_recording.empty()) {
        why = "project.ini has two [impedance] sections";
        return false;
      }
      if (!ReadImpedance(sections[i], files, read.m_impedance, why)) return false;
      continue;
    }
    if (sections[i].m_name != "measurement") {
      why = "project.ini has an unknown section [" + sections[i].m_name + "]";
      return false;
    }
    // Checked before adding, so the limit is kMaxMeasurements exactly.
    if (read.m_measurements.size() == kMaxMeasurements) {
      why = "it holds more than " + std::to_string(kMaxMeasurements) + " measurements";
      return false;
    }
    read.m_measurements.emplace_back();
    if (!ReadMeasurement(sections[i], files, read.m_measurements.back(), why)) return false;
  }
  project = std::move(read);
  return true;
}
