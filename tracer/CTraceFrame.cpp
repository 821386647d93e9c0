#include "tracer/CTraceFrame.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kLowestFrequency = 20.0;
constexpr double kFrequencySpan = 1000.0;
constexpr double kBottomDb = -30.0;
constexpr double kDbBelowZero = 30.0;
constexpr double kTopDb = 20.0;
constexpr double kDbSpan = 50.0;
} // namespace

double CTraceFrame::ColumnFrequency(int column)
{
    return kLowestFrequency * std::pow(kFrequencySpan, column / 999.0);
}

int CTraceFrame::DbToRow(double levelDb)
{
    if (std::isnan(levelDb))
        return 0; // a "nan" read from a file must not reach an integer conversion
    const double d = std::clamp(levelDb, kBottomDb, kTopDb);
    return ClampRow((d + kDbBelowZero) * 249.0 / kDbSpan);
}

double CTraceFrame::RowToDb(int row)
{
    return row * kDbSpan / 249.0 - kDbBelowZero;
}

int CTraceFrame::ClampRow(double row)
{
    if (std::isnan(row))
        return 0;
    const double rounded = std::round(row);
    return static_cast<int>(std::clamp(rounded, 0.0, static_cast<double>(kTopRow)));
}
