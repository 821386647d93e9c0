#pragma once
// The responses of the ready measurements built again for new options, off
// the interface thread: an ungated build transforms the whole impulse
// response, tens of milliseconds a measurement, too long to hold the window
// for eight of them. A newer rebuild supersedes one still under way, whose
// results are then dropped.
#include "analysis/CDeconvolution.h"
#include "analysis/CResponseBuilder.h"
#include "common/CalibrationText.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>

#include <memory>
#include <vector>

class ResponseRebuild : public QObject {
  Q_OBJECT
 public:
  struct Job {
    int m_id = 0;
    std::shared_ptr<const CDeconvolution> m_deconvolution;
    bool m_distortion = false;                                // the selected measurement's harmonics too
    std::shared_ptr<const CCalibrationPoints> m_calibration;  // the recording's own; null: none
  };
  struct Result {
    int m_id = 0;
    CResponse m_response;
  };

  explicit ResponseRebuild(QObject* parent = nullptr);

  // The one build both paths use: options with the harmonics asked or not.
  static void Build(const CDeconvolution& deconvolution, bool distortion, const CResponseOptions& options,
                    CResponse& response);

  // Each job brings its calibration (options.m_calibration is ignored).
  void Start(std::vector<Job> jobs, const CResponseOptions& options);
  // The rebuild under way, if any, is cancelled; its results never arrive.
  void Drop();
  bool Running() const { return m_current != nullptr; }
  // Waits for the rebuild under way and delivers its results now.
  void Finish();

 signals:
  void Finished(const QList<ResponseRebuild::Result>& results);

 private:
  void Deliver(QFutureWatcher<Result>* watcher);

  QFutureWatcher<Result>* m_current = nullptr;
};
