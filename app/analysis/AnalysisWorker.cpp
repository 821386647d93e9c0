#include "app/analysis/AnalysisWorker.h"

#include "analysis/CAnalysisError.h"
#include "analysis/CSweepDeconvolver.h"
#include "analysis/CSweepSeries.h"
#include "analysis/SweepReferenceCache.h"
#include "analysis/project/MemoryFile.h"
#include "common/CUtil.h"
#include "wave/CRecordingFile.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// Deconvolves samples and builds the first response with the recording's calibration.
// A recording of repeated sweeps or with a reference channel (its layout) is
// deconvolved sweep by sweep, against the reference, and averaged, as the
// response command does; one sweep alone takes the shared played sweep.
void Analyse(const int16_t* samples, int32_t count, double fMin, double fMax, SweepReferenceCache& references,
             AnalysisWorker::Result& result, const CRecordingLayout& layout = {}, const int16_t* reference = nullptr) {
  auto d = std::make_shared<CDeconvolution>();
  EAnalysisError error = EAnalysisError::None;
  if (layout.m_sweeps <= 1 && reference == nullptr) {
    error = CSweepDeconvolver::Run(samples, count, fMin, fMax, references, *d);
  } else {
    CSweepSeriesResult series;
    if (CSweepSeries::Deconvolve(samples, reference, count, fMin, fMax, layout.m_sweeps, series)) {
      CSweepSeries::Combine(series, *d);
    } else {
      error = series.m_error;
      d->m_clippedSamples = series.m_clippedSamples;
    }
  }
  if (error != EAnalysisError::None) {
    result.m_error = QString::fromStdString(CAnalysisError::Describe(error, d->m_clippedSamples));
    return;
  }
  CResponseOptions built = result.m_options.m_options;
  built.m_calibration = result.m_options.m_calibrated ? result.m_calibration.m_points.get() : nullptr;
  // The harmonics wait until the distortion view asks for them.
  built.m_distortion = false;
  auto response = std::make_shared<CResponse>();
  CResponseBuilder::Build(*d, built, *response);
  result.m_impulse = AnalysisWorker::ImpulseOf(*d);
  result.m_deconvolution = std::move(d);
  result.m_response = std::move(response);
}

// A recording loaded by the checks of Load Audio File; false with the refusal in result.
bool LoadRecording(const std::string& path, CRecordingFile::CLoaded& loaded, AnalysisWorker::Result& result) {
  auto wave = std::make_unique<CWave>();
  loaded = CRecordingFile::Load(path.c_str(), *wave);
  if (loaded.result == CRecordingFile::ELoad::Accepted) return true;
  result.m_error = QString::fromStdString(loaded.message);
  return false;
}

}  // namespace

int32_t AnalysisWorker::ImpulseLead() { return static_cast<int32_t>(std::lround(kImpulseLeadMs * kSamplesPerMs)); }

std::shared_ptr<const std::vector<double>> AnalysisWorker::ImpulseOf(const CDeconvolution& deconvolution) {
  const int32_t length = static_cast<int32_t>(std::lround((kImpulseLeadMs + kImpulseShownMs) * kSamplesPerMs));
  return std::make_shared<const std::vector<double>>(
      CResponseBuilder::Impulse(deconvolution, 0.0, ImpulseLead(), length));
}

AnalysisWorker::AnalysisWorker(QObject* parent)
    : QObject(parent), m_references(std::make_unique<SweepReferenceCache>()) {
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
  m_pool.start([this, id, path = path.toStdString(), options] {
    Result result;
    result.m_options = options;
    CRecordingFile::CLoaded loaded;
    if (LoadRecording(path, loaded, result)) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      result.m_recording = std::make_shared<const std::string>(bytes.str());
      result.m_recordedMicrophone = loaded.microphone;
      result.m_calibration = RecordingCalibration::Named(RecordingCalibration::ESource::Recorded, loaded.microphone,
                                                         options.m_microphones);
      Analyse(loaded.samples.samples.get(), loaded.samples.count, loaded.fMin, loaded.fMax, *m_references, result,
              loaded.layout, loaded.reference.empty() ? nullptr : loaded.reference.data());
    }
    Deliver(id, std::move(result));
  });
}

void AnalysisWorker::AnalyseSamples(int id, std::vector<int16_t> samples, double fMin, double fMax, int32_t sweeps,
                                    const std::string& microphone, const JobOptions& options) {
  ++m_pending;
  m_pool.start([this, id, samples = std::move(samples), fMin, fMax, sweeps, microphone, options] {
    Result result;
    result.m_options = options;
    // The recording as Save Audio File writes it, tags and all, for a project.
    const MemoryFile memory("");
    auto wave = std::make_unique<CWave>();
    std::string message;
    const int32_t count = static_cast<int32_t>(samples.size());
    CRecordingLayout layout;
    layout.m_sweeps = sweeps;
    if (memory.Valid() && CRecordingFile::Save(*wave, memory.Path().c_str(), true, samples.data(), count, fMin, fMax,
                                               microphone.c_str(), message, layout) == CRecordingFile::ESave::Saved) {
      result.m_recording = std::make_shared<const std::string>(memory.Bytes());
    }
    result.m_recordedMicrophone = microphone;
    result.m_calibration =
        RecordingCalibration::Named(RecordingCalibration::ESource::Recorded, microphone, options.m_microphones);
    Analyse(samples.data(), count, fMin, fMax, *m_references, result, layout);
    Deliver(id, std::move(result));
  });
}

void AnalysisWorker::AnalyseProject(int id, const ProjectMeasurement& measurement, const JobOptions& options) {
  ++m_pending;
  m_pool.start([this, id, measurement, options] {
    Result result;
    result.m_options = options;
    const MemoryFile memory(measurement.m_recording);
    CRecordingFile::CLoaded loaded;
    if (LoadRecording(memory.Path(), loaded, result)) {
      result.m_recording = std::make_shared<const std::string>(measurement.m_recording);
      result.m_recordedMicrophone = loaded.microphone;
      // The very file the project was saved with, whatever the folder now holds.
      if (!measurement.m_calibrationFile.empty()) {
        result.m_calibration = RecordingCalibration::FromBytes(measurement.m_calibration, measurement.m_microphone,
                                                               measurement.m_calibrationFile);
      } else {
        result.m_calibration = {measurement.m_calibration, measurement.m_microphone, nullptr, nullptr,
                                measurement.m_microphone.empty() ? "" : measurement.m_microphone + " not found"};
      }
      Analyse(loaded.samples.samples.get(), loaded.samples.count, loaded.fMin, loaded.fMax, *m_references, result,
              loaded.layout, loaded.reference.empty() ? nullptr : loaded.reference.data());
    } else {
      // The refusal names the memory file: the measurement's name says which.
      const QString title = QString::fromUtf8(CUtil::FileTitle(memory.Path().c_str()));
      if (result.m_error.startsWith(title + " "))
        result.m_error.replace(0, title.size(), QString::fromStdString(measurement.m_name));
    }
    Deliver(id, std::move(result));
  });
}
