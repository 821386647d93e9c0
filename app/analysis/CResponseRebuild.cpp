/*
 * Rebuilds the responses of a list of jobs in parallel with QtConcurrent::mapped, tracked by one
 * current watcher. Start supersedes any earlier run, Drop cancels it, and Finish waits for it and
 * delivers at once. Each delivery emits Finished with one result per job, carrying the job's id.
 */
#include "app/analysis/CResponseRebuild.h"

#include <QtConcurrentMap>

CResponseRebuild::CResponseRebuild(QObject* parent) : QObject(parent) {}

void CResponseRebuild::Build(const CDeconvolution& deconvolution, bool distortion, const CResponseOptions& options,
                             CResponse& response) {
  CResponseOptions own = options;
  // The per-job flag overrides whatever the shared options say about distortion.
  own.m_distortion = distortion;
  CResponseBuilder::Build(deconvolution, own, response);
}

void CResponseRebuild::Start(std::vector<CJob> jobs, const CResponseOptions& options,
                             std::shared_ptr<const CCalibrationPoints> calibration) {
  Drop();
  auto* watcher = new QFutureWatcher<CResult>(this);
  // Only the watcher held here may deliver; older ones are deleted when they finish.
  m_current = watcher;
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    // A superseded or already delivered rebuild only goes away.
    if (watcher == m_current) Deliver(watcher);
    watcher->deleteLater();
  });
  // The jobs own copies of everything they read: the window may change its
  // list, options or calibration while they run.
  watcher->setFuture(QtConcurrent::mapped(std::move(jobs), [options, calibration](const CJob& job) {
    CResponseOptions own = options;
    // The raw pointer comes from the captured shared pointer, which keeps the curve alive for as
    // long as the jobs run.
    own.m_calibration = calibration.get();
    CResult result{job.m_id, {}};
    Build(*job.m_deconvolution, job.m_distortion, own, result.m_response);
    return result;
  }));
}

void CResponseRebuild::Drop() {
  if (m_current == nullptr) return;
  m_current->cancel();
  m_current = nullptr;
}

void CResponseRebuild::Finish() {
  if (m_current == nullptr) return;
  m_current->waitForFinished();
  // Delivers synchronously, and the later finished signal then finds m_current cleared and does
  // not deliver again.
  Deliver(m_current);
}

void CResponseRebuild::Deliver(QFutureWatcher<CResult>* watcher) {
  // Cleared before emitting, so a handler that calls Start or Drop sees no run in progress.
  m_current = nullptr;
  emit Finished(watcher->future().results());
}
