#pragma once
// The project's table of contents, project.ini: the options, then one
// [measurement] section per recording, in the list's order, naming its files
// in the archive with a check sum each, so that a damaged file is refused
// rather than silently misread; its last line is its own check sum. Plain
// "key = value" lines a person can read.
#include "analysis/project/ProjectArchive.h"

#include <string>
#include <vector>

class MeasurementProject;

class ProjectIndex {
 public:
  static constexpr const char* kIndexName = "project.ini";

  // The archive's entries: the index first, then the recordings and calibration files.
  static std::vector<ProjectArchive::Entry> Entries(const MeasurementProject& project);
  // The project the entries hold; false, with why set, on anything missing or damaged.
  static bool Read(const std::vector<ProjectArchive::Entry>& entries, MeasurementProject& project, std::string& why);

  // A 64-bit FNV-1a sum of bytes, as 16 hexadecimal digits.
  static std::string Check(const std::string& bytes);
};
