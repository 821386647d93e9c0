#include "tracer/CCalibrationChartReader.h"

#include "common/CalibrationText.h"

#include <cmath>
#include <string>

namespace
{
// Points closer than this in log-frequency count as the same frequency.
constexpr double kSameFrequency = 2.5e-16;
} // namespace

bool CCalibrationChartReader::ReadCalibrationIntoChart(const char* path, RowArray& rows)
{
    std::string text;
    if (!ReadCalibrationText(path, text))
        return false;
    const int count = ParseCalibrationPoints(text.c_str(), m_calLogFreq, m_calDb, kMaxPoints);
    for (int c = 0; c < kTraceColumns; ++c)
        rows[c] = CTraceFrame::DbToRow(LevelAt(std::log10(CTraceFrame::ColumnFrequency(c)), count));
    return true;
}

// Points are walked in file order: with points out of order the first one
// above t wins.
double CCalibrationChartReader::LevelAt(double t, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        if (std::fabs(t - m_calLogFreq[i]) < kSameFrequency)
            return m_calDb[i];
        if (m_calLogFreq[i] > t)
        {
            if (i == 0)
                return m_calDb[0];
            if (std::fabs(t - m_calLogFreq[i - 1]) < kSameFrequency)
                return m_calDb[i - 1];
            return m_calDb[i - 1]
                   + (t - m_calLogFreq[i - 1]) * (m_calDb[i] - m_calDb[i - 1]) / (m_calLogFreq[i] - m_calLogFreq[i - 1]);
        }
    }
    return count > 0 ? m_calDb[count - 1] : 0.0;
}
