#pragma once

#include "tracer/CTraceFrame.h"

// Reads a calibration file onto the tracer's frame for display: the file's
// points, interpolated in log-frequency at every column and extended flat
// beyond the first and last point.
class CCalibrationChartReader
{
public:
    static constexpr int kMaxPoints = 2000;
    using RowArray = int[kTraceColumns];

    virtual ~CCalibrationChartReader() = default;

    // On success `rows` holds the file's curve; on failure it is unchanged.
    bool ReadCalibrationIntoChart(const char* path, RowArray& rows);

private:
    double m_calLogFreq[kMaxPoints] = {};
    double m_calDb[kMaxPoints] = {};
};
