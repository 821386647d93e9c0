#include "app/analysis/AnalysisWorker.h"

#include "analysis/CAnalysisError.h"
#include "analysis/CSweepDeconvolver.h"
#include "wave/CRecordingFile.h"

namespace {
// Deconvolves samples and builds the first response.
AnalysisWorker::Result Analyse(const int16_t* samples, int32_t count, double fMin, double fMax,
                               const AnalysisWorker::JobOptions& options) {
  AnalysisWorker::Result result;
  result.m_options = options;
  auto d = std::make_shared<CDeconvolution>();
  const EAnalysisError error = CSweepDeconvolver::Run(samples, count, fMin, fMax, *d);
  if (error != EAnalysisError::None) {
    result.m_error = QString::fromStdString(CAnalysisError::Describe(error, d->m_clippedSamples));
    return result;
  }
  CResponseOptions built = options.m_options;
  built.m_calibration = options.m_calibration.get();
  built.m_distortion = true;
  auto response = std::make_shared<CResponse>();
  CResponseBuilder::Build(*d, built, *response);
  result.m_deconvolution = std::move(d);
  result.m_response = std::move(response);
  return result;
}
}  // namespace

AnalysisWorker::AnalysisWorker(QObject* parent) : QObject(parent) {
  // One recording at a time: each analysis already spreads over two cores in
  // short bursts, and the interface and audio keep their share between them.
  m_pool.setMaxThreadCount(1);
}

AnalysisWorker::~AnalysisWorker() {
  m_pool.clear();
  m_pool.waitForDone();
}

void AnalysisWorker::Deliver(int id, Result result) {
  // Queued to this object's (the interface) thread; dropped if it is gone by then.
  QMetaObject::invokeMethod(
      this,
      [this, id, result = std::move(result)] {
        --m_pending;
        emit Finished(id, result);
      },
      Qt::QueuedConnection);
}

void AnalysisWorker::AnalyseFile(int id, const QString& path, const JobOptions& options) {
  ++m_pending;
  m_pool.start([this, id, path, options] {
    auto wave = std::make_unique<CWave>();
    CRecordingFile::CLoaded loaded = CRecordingFile::Load(path.toUtf8().constData(), *wave);
    if (loaded.result != CRecordingFile::ELoad::Accepted) {
      Result refused;
      refused.m_error = QString::fromStdString(loaded.message);
      Deliver(id, std::move(refused));
      return;
    }
    Deliver(id, Analyse(loaded.samples.samples.get(), loaded.samples.count, loaded.fMin, loaded.fMax, options));
  });
}

void AnalysisWorker::AnalyseSamples(int id, std::vector<int16_t> samples, double fMin, double fMax,
                                    const JobOptions& options) {
  ++m_pending;
  m_pool.start([this, id, samples = std::move(samples), fMin, fMax, options] {
    Deliver(id, Analyse(samples.data(), static_cast<int32_t>(samples.size()), fMin, fMax, options));
  });
}
