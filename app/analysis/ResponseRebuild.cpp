#include "app/analysis/ResponseRebuild.h"

#include <QtConcurrentMap>

ResponseRebuild::ResponseRebuild(QObject* parent) : QObject(parent) {}

void ResponseRebuild::Build(const CDeconvolution& deconvolution, bool distortion, const CResponseOptions& options,
                            CResponse& response) {
  CResponseOptions own = options;
  own.m_distortion = distortion;
  CResponseBuilder::Build(deconvolution, own, response);
}

void ResponseRebuild::Start(std::vector<Job> jobs, const CResponseOptions& options) {
  Drop();
  auto* watcher = new QFutureWatcher<Result>(this);
  m_current = watcher;
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    // A superseded or already delivered rebuild only goes away.
    if (watcher == m_current) Deliver(watcher);
    watcher->deleteLater();
  });
  // The jobs own copies of everything they read: the window may change its
  // list, options or calibration while they run.
  watcher->setFuture(QtConcurrent::mapped(std::move(jobs), [options](const Job& job) {
    CResponseOptions own = options;
    own.m_calibration = job.m_calibration.get();
    Result result{job.m_id, {}};
    Build(*job.m_deconvolution, job.m_distortion, own, result.m_response);
    return result;
  }));
}

void ResponseRebuild::Drop() {
  if (m_current == nullptr) return;
  m_current->cancel();
  m_current = nullptr;
}

void ResponseRebuild::Finish() {
  if (m_current == nullptr) return;
  m_current->waitForFinished();
  Deliver(m_current);
}

void ResponseRebuild::Deliver(QFutureWatcher<Result>* watcher) {
  m_current = nullptr;
  emit Finished(watcher->future().results());
}
