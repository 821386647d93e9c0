#pragma once
// The expensive step off the interface thread: a recording loaded with the
// checks of Load Audio File (or samples just measured) and deconvolved on a
// thread of its own, and its first response built there too with the
// window's options at the time. Results come back on the interface thread.
#include "analysis/CDeconvolution.h"
#include "analysis/CResponseBuilder.h"
#include "common/CalibrationText.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <vector>

class AnalysisWorker : public QObject {
  Q_OBJECT
 public:
  explicit AnalysisWorker(QObject* parent = nullptr);
  ~AnalysisWorker() override;

  // The options the first response is built with; calibration is kept alive
  // by the job (the window may change its own meanwhile).
  struct JobOptions {
    CResponseOptions m_options;
    std::shared_ptr<const CCalibrationPoints> m_calibration;
  };
  struct Result {
    std::shared_ptr<const CDeconvolution> m_deconvolution;  // null on failure
    std::shared_ptr<const CResponse> m_response;
    JobOptions m_options;  // what m_response was built with
    QString m_error;
  };

  void AnalyseFile(int id, const QString& path, const JobOptions& options);
  void AnalyseSamples(int id, std::vector<int16_t> samples, double fMin, double fMax, const JobOptions& options);
  int Pending() const { return m_pending; }

 signals:
  void Finished(int id, const AnalysisWorker::Result& result);

 private:
  void Deliver(int id, Result result);

  QThreadPool m_pool;
  int m_pending = 0;
};
