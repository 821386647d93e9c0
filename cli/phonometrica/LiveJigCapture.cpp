/*
 * Runs one measure session with the input not across the driver taken as the reference, and
 * refuses a failed run, a cut capture or an input that gave only one channel. It then copies the
 * driver and output recordings, SavedLength samples each, into the jig's channel order, and passes
 * on the session's health warnings.
 */
#include "cli/phonometrica/LiveJigCapture.h"

bool LiveJigCapture::Measure(CMeasureSession::CSettings settings, int driverChannel, StereoRecording& channels,
                             std::vector<std::string>& warnings, std::string& error) {
  // Channel 1 across the driver makes channel 2 the reference; any other value makes channel 1 the
  // reference.
  settings.m_referenceChannel = driverChannel == 1 ? 2 : 1;
  CMeasureSession session(settings);
  CPointsCsv::CCut cut;
  // FindCut returning true means the capture was cut, and its reason becomes the error unless the
  // session already has one.
  if (!session.Run() || session.FindCut(cut)) {
    error = session.Error().empty() ? cut.m_reason : session.Error();
    return false;
  }
  const CMeasurementSession& audio = session.Session();
  const int16_t* output = audio.ReferenceRecording();
  if (output == nullptr) {
    error = "the input gave one channel: the jig needs two, one across the driver and one at the output";
    return false;
  }
  const int16_t* driver = audio.Recording();
  const auto count = static_cast<size_t>(audio.SavedLength());
  // The jig's channel 1 gets whichever recording came from input channel 1, so both keep their
  // positions in time.
  const bool driverFirst = driverChannel == 1;
  channels.m_first.assign(driverFirst ? driver : output, (driverFirst ? driver : output) + count);
  channels.m_second.assign(driverFirst ? output : driver, (driverFirst ? output : driver) + count);
  warnings = session.HealthWarnings();
  return true;
}
