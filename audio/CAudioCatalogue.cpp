// Device catalogue: the capture and output lists and the master volume.
#include <cstring>

#include "audio/CAudio.h"
#include "common/CUtil.h"

namespace {

constexpr int32_t kMaxOutputs = 31;
constexpr int32_t kProductNameLength = 31;
constexpr size_t kDescriptionLength = 511;
constexpr size_t kReplacedNameLength = 510;

// Copies at most `length` bytes of `source` and terminates the copy.
void CopyCut(char* destination, const char* source, size_t length) {
  // strnlen never reads past `length` bytes, so an unterminated source is cut there too;
  // `destination` needs room for `length` + 1 bytes.
  const size_t size = strnlen(source, length);
  std::memcpy(destination, source, size);
  destination[size] = '\0';
}

// Clears s_volumeBusy on every way out.
class CVolumeGuard {
 public:
  // Only the guard whose exchange saw 0 owns the flag; a second caller sees 1, does not own it,
  // and its destructor leaves the flag set for the first.
  explicit CVolumeGuard(std::atomic<int32_t>& busy) : m_busy(busy) { m_owned = m_busy.exchange(1) == 0; }
  ~CVolumeGuard() {
    if (m_owned) {
      m_busy.store(0);
    }
  }
  CVolumeGuard(const CVolumeGuard&) = delete;
  CVolumeGuard& operator=(const CVolumeGuard&) = delete;
  bool Owned() const { return m_owned; }

 private:
  std::atomic<int32_t>& m_busy;
  bool m_owned = false;
};

}  // namespace

// Names are read in index order up to the first failing or empty name: with five endpoints and an
// empty third name, two are kept and `count` becomes 2; with none kept the result is
// kAudioUnexpected and `count` is untouched.
int32_t CAudio::ListInputs(int32_t& count) {
  if (!m_device) {
    return kAudioServiceNotRunning;
  }
  uint32_t endpoints = 0;
  const int32_t result = m_device->CaptureEndpointCount(endpoints);
  if (result != kAudioOk) {
    return result;
  }
  m_enumerator = m_device.get();
  std::memset(m_inputNames, 0, sizeof(m_inputNames));
  uint32_t stored = 0;
  for (; stored < endpoints && stored < static_cast<uint32_t>(kMaxDevices); ++stored) {
    char name[kDeviceNameSize] = {};
    if (m_device->CaptureEndpointName(stored, name, sizeof(name)) != kAudioOk || name[0] == '\0') {
      break;
    }
    CopyCut(m_inputNames[stored], name, kDeviceNameSize - 1);
  }
  m_captureDevices = stored;
  if (stored == 0) {
    return kAudioUnexpected;
  }
  count = static_cast<int32_t>(stored);
  return kAudioOk;
}

bool CAudio::AddSoundDeviceName(void* context, const char* description) {
  auto* audio = static_cast<CAudio*>(context);
  // Descriptions past kMaxDevices are dropped, yet true is still returned so the enumeration goes
  // on.
  if (audio->m_soundDeviceCount < kMaxDevices) {
    CopyCut(audio->m_soundDeviceNames[audio->m_soundDeviceCount], description, kDescriptionLength);
    ++audio->m_soundDeviceCount;
  }
  return true;
}

int32_t CAudio::ListOutputs() {
  int32_t devices = m_device ? m_device->OutputDeviceCount() : 0;
  // Clamped to 0..kMaxOutputs: -3 becomes 0 and 40 becomes 31, leaving index `devices` free for
  // the mapper entry.
  devices = devices < 0 ? 0 : (devices > kMaxOutputs ? kMaxOutputs : devices);
  std::memset(m_outputCaps, 0, sizeof(m_outputCaps));
  std::memset(m_outputNames, 0, sizeof(m_outputNames));
  for (int32_t i = 0; i < devices; ++i) {
    m_device->OutputProductName(i, m_outputCaps[i], sizeof(m_outputCaps[i]));
    CopyCut(m_outputNames[i], m_outputCaps[i], kProductNameLength);
  }
  // Product names may be cut short; the full descriptions complete them.
  m_soundDeviceCount = 0;
  const bool listed = m_device && m_device->EnumerateOutputDescriptions(AddSoundDeviceName, this);
  if (listed && devices > 0) {
    for (int32_t i = 0; i < devices; ++i) {
      const auto length = static_cast<int32_t>(std::strlen(m_outputNames[i]));
      for (int32_t j = 0; j < m_soundDeviceCount; ++j) {
        // A description matches when it begins with the product name, ignoring case, over the
        // product name's own length; the first match replaces the name, e.g. "Speakers (USB Au"
        // becomes "Speakers (USB Audio Device)".
        if (CUtil::CompareNoCaseN(m_soundDeviceNames[j], m_outputNames[i], length) == 0) {
          CopyCut(m_outputNames[i], m_soundDeviceNames[j], kReplacedNameLength);
          break;
        }
      }
    }
  }
  // The mapper entry takes entry 0's caps with only the name changed; with no devices entry 0 is
  // still all zero from the memset.
  std::memcpy(m_outputCaps[devices], m_outputCaps[0], sizeof(m_outputCaps[0]));
  CopyCut(m_outputCaps[devices], kMapperName, kProductNameLength);
  CopyCut(m_outputNames[devices], kMapperName, kDeviceNameSize - 1);
  return devices + 1;
}

const char* CAudio::OutputNameAlias(const char* wanted) {
  return CUtil::CompareNoCase(wanted, kFormerMapperName) == 0 ? kMapperName : wanted;
}

// The mapper entry and an unset choice mean the default output.
int32_t CAudio::VolumeDevice() const {
  // The mapper is the last entry, at m_outputCount - 1: with m_outputCount 4, IDs 0 to 2 are used
  // as they are, while 3 and -1 give kDefaultOutput.
  if (m_outputId < 0 || m_outputId >= m_outputCount - 1) {
    return kDefaultOutput;
  }
  return m_outputId;
}

bool CAudio::SetOutputVolume(float level) {
  CVolumeGuard guard(s_volumeBusy);
  // A call that finds another volume call under way fails at once instead of waiting, as does one
  // with no output name chosen.
  if (!guard.Owned() || m_outputName[0] == '\0' || !m_device) {
    return false;
  }
  return m_device->SetMasterVolume(VolumeDevice(), level) == kAudioOk;
}

bool CAudio::GetOutputVolume(float& level) {
  CVolumeGuard guard(s_volumeBusy);
  if (!guard.Owned()) {
    return false;
  }
  // A busy guard leaves `level` untouched; past it, every failure returns with `level` at -1.
  level = -1.0f;
  if (m_outputName[0] == '\0' || !m_device) {
    return false;
  }
  return m_device->GetMasterVolume(VolumeDevice(), level) == kAudioOk;
}
