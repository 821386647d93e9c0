#pragma once
// Levels over time and frequency from an impulse response: the cumulative
// spectral decay (CWaterfall) and the spectrogram (CSonogram) alike. A
// row per time (ms from the impulse response's peak), a level in dB per
// frequency of the response's grid; the window is described in words for
// the files and pictures.

#include <string>
#include <vector>

class CTimeFrequency {
 public:
  CTimeFrequency(std::vector<double> frequency, std::vector<double> timesMs, std::vector<std::vector<double>> levelDb,
                 std::string window)
      : m_frequency(std::move(frequency)),
        m_timesMs(std::move(timesMs)),
        m_levelDb(std::move(levelDb)),
        m_window(std::move(window)) {}

  const std::vector<double>& Frequency() const { return m_frequency; }
  const std::vector<double>& TimesMs() const { return m_timesMs; }
  const std::vector<std::vector<double>>& LevelDb() const { return m_levelDb; }  // [time][frequency]
  const std::string& Window() const { return m_window; }

 private:
  std::vector<double> m_frequency;
  std::vector<double> m_timesMs;
  std::vector<std::vector<double>> m_levelDb;
  std::string m_window;
};
