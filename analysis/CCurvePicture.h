#pragma once
// What a picture of curves over frequency shows, without Qt: a title, the
// value axis's name and unit, and named curves on the same frequencies.

#include <string>
#include <vector>

struct CCurvePicture {
  struct CCurve {
    std::string m_name;
    std::vector<double> m_values;
  };
  std::string m_title;
  std::string m_unit;  // "ms", "deg"
  std::vector<double> m_frequency;
  std::vector<CCurve> m_curves;
};
