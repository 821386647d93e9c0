#include "tracer/CCalibrationChartReader.h"

#include "common/CalibrationText.h"

#include <cmath>
#include <string>

bool CCalibrationChartReader::ReadCalibrationIntoChart(const char* path, RowArray& rows)
{
    std::string text;
    if (!ReadCalibrationText(path, text))
        return false;
    const int count = ParseCalibrationPoints(text.c_str(), m_calLogFreq, m_calDb, kMaxPoints);
    for (int c = 0; c < kTraceColumns; ++c)
    {
        const double t = std::log10(CTraceFrame::ColumnFrequency(c));
        rows[c] = CTraceFrame::DbToRow(InterpolateCalibrationLevel(t, m_calLogFreq, m_calDb, count));
    }
    return true;
}
