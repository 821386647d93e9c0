#pragma once
// The expensive step off the interface thread: a recording loaded with the
// checks of Load Audio File (or samples just measured) and deconvolved on a
// thread of its own. Results come back on the interface thread as Finished.
#include "analysis/CDeconvolution.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <vector>

class CAnalysisWorker : public QObject {
  Q_OBJECT
public:
  explicit CAnalysisWorker(QObject* parent = nullptr);
  ~CAnalysisWorker() override;

  void AnalyseFile(int id, const QString& path);
  void AnalyseSamples(int id, std::vector<int16_t> samples, double fMin, double fMax);
  int Pending() const { return m_pending; }
  void WaitForDone() { m_pool.waitForDone(); }

signals:
  // error is empty on success; d is then the deconvolution.
  void Finished(int id, std::shared_ptr<const CDeconvolution> d, QString error);

private:
  void Deliver(int id, std::shared_ptr<const CDeconvolution> d, const QString& error);

  QThreadPool m_pool;
  int m_pending = 0;
};
