/*
 * Runs the deconvolution of a recording file or a buffer of samples on a one-thread pool, counting
 * the jobs not yet delivered. Each job posts its outcome back through Deliver, which lowers the
 * count and emits Finished on the object's thread. Failure gives a null deconvolution and an error
 * text.
 */
#include "app/analysis/CAnalysisWorker.h"

#include "analysis/CAnalysisError.h"
#include "analysis/CSweepDeconvolver.h"
#include "wave/CRecordingFile.h"

namespace {
// Deconvolves samples; the error text is empty on success.
QString Deconvolve(const int16_t* samples, int32_t count, double fMin, double fMax, CDeconvolution& d) {
  const EAnalysisError result = CSweepDeconvolver::Run(samples, count, fMin, fMax, d);
  if (result == EAnalysisError::None) return {};
  QString text = QString::fromUtf8(CAnalysisError::Text(result));
  // For a clipped recording the text also gives the number of samples at full scale.
  if (result == EAnalysisError::Clipped) text += QString(" (%1 samples at full scale)").arg(d.m_clippedSamples);
  return text;
}
}  // namespace

CAnalysisWorker::CAnalysisWorker(QObject* parent) : QObject(parent) {
  // One recording at a time: the machine's other core keeps the interface and audio going.
  m_pool.setMaxThreadCount(1);
}

CAnalysisWorker::~CAnalysisWorker() {
  // Queued jobs that have not started are dropped, and the running one is waited for, so no job
  // reaches this object after it is destroyed.
  m_pool.clear();
  m_pool.waitForDone();
}

void CAnalysisWorker::Deliver(int id, std::shared_ptr<const CDeconvolution> d, const QString& error) {
  // Queued to this object's (the interface) thread; dropped if it is gone by then.
  QMetaObject::invokeMethod(
      this,
      [this, id, d = std::move(d), error] {
        // Lowered on the receiving thread, just before the signal, so the handler of Finished
        // already sees the new count.
        --m_pending;
        emit Finished(id, d, error);
      },
      Qt::QueuedConnection);
}

void CAnalysisWorker::AnalyseFile(int id, const QString& path) {
  ++m_pending;
  m_pool.start([this, id, path] {
    auto wave = std::make_unique<CWave>();
    CRecordingFile::CLoaded loaded = CRecordingFile::Load(path.toUtf8().constData(), *wave);
    // A rejected file is delivered with a null deconvolution and the loader's message.
    if (loaded.result != CRecordingFile::ELoad::Accepted) {
      Deliver(id, nullptr, QString::fromStdString(loaded.message));
      return;
    }
    auto d = std::make_shared<CDeconvolution>();
    const QString error =
        Deconvolve(loaded.samples.samples.get(), loaded.samples.count, loaded.fMin, loaded.fMax, *d);
    // Only a successful deconvolution is handed on; on failure the caller gets null plus the
    // error.
    Deliver(id, error.isEmpty() ? d : nullptr, error);
  });
}

void CAnalysisWorker::AnalyseSamples(int id, std::vector<int16_t> samples, double fMin, double fMax) {
  ++m_pending;
  m_pool.start([this, id, samples = std::move(samples), fMin, fMax] {
    auto d = std::make_shared<CDeconvolution>();
    const QString error = Deconvolve(samples.data(), static_cast<int32_t>(samples.size()), fMin, fMax, *d);
    Deliver(id, error.isEmpty() ? d : nullptr, error);
  });
}
