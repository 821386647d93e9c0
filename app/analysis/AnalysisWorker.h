#pragma once
// The expensive step off the interface thread: a recording (a file loaded with
// the checks of Load Audio File, samples just measured, or a recording out of
// a project) and its calibration read, deconvolved on a thread of its own, and
// its first response built there too with the window's options at the time.
// Results come back on the interface thread.
#include "analysis/CDeconvolution.h"
#include "analysis/CResponseBuilder.h"
#include "analysis/project/MeasurementProject.h"
#include "app/analysis/RecordingCalibration.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SweepReferenceCache;

class AnalysisWorker : public QObject {
  Q_OBJECT
 public:
  // The impulse view's stretch of every impulse response: from kImpulseLeadMs
  // before the peak to kImpulseShownMs after it.
  static constexpr double kImpulseLeadMs = 5.0;
  static constexpr double kImpulseShownMs = 200.0;
  static constexpr double kSamplesPerMs = CDeconvolution::kRate / 1000.0;
  static int32_t ImpulseLead();
  // The impulse view's stretch of a deconvolution. Any thread.
  static std::shared_ptr<const std::vector<double>> ImpulseOf(const CDeconvolution& deconvolution);

  explicit AnalysisWorker(QObject* parent = nullptr);
  ~AnalysisWorker() override;

  // The options the first response is built with (their calibration is the
  // recording's own, when calibrated), and the calibration folder's microphones.
  struct JobOptions {
    CResponseOptions m_options;
    bool m_calibrated = true;
    RecordingCalibration::Microphones m_microphones;
  };
  struct Result {
    std::shared_ptr<const CDeconvolution> m_deconvolution;  // null on failure
    std::shared_ptr<const CResponse> m_response;
    std::shared_ptr<const std::vector<double>> m_impulse;  // as the impulse view shows it
    std::shared_ptr<const std::string> m_recording;
    RecordingCalibration m_calibration;
    std::string m_recordedMicrophone;  // the one the recording's tags name
    JobOptions m_options;              // what m_response was built with
    QString m_error;
  };

  // Called on the interface thread.
  void AnalyseFile(int id, const QString& path, const JobOptions& options);
  // microphone: the calibration the samples were measured with (empty: none).
  void AnalyseSamples(int id, std::vector<int16_t> samples, double fMin, double fMax, int32_t sweeps,
                      const std::string& microphone, const JobOptions& options);
  void AnalyseProject(int id, const ProjectMeasurement& measurement, const JobOptions& options);
  int Pending() const { return m_pending; }

 signals:
  void Finished(int id, const AnalysisWorker::Result& result);

 private:
  void Deliver(int id, Result result);

  // The played sweep of each range, built once for all the recordings of that
  // range (the pool's tasks use it: it outlives them).
  std::unique_ptr<SweepReferenceCache> m_references;
  QThreadPool m_pool;
  int m_pending = 0;
};
