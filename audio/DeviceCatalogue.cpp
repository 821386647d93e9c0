#include "audio/DeviceCatalogue.h"

#include <cstdio>
#include <cstring>

#include "common/CUtil.h"

namespace {

constexpr int32_t kMaxOutputs = DeviceCatalogue::kMaxDevices - 1;  // and the default entry
constexpr size_t kProductNameLength = 31;
constexpr size_t kDescriptionLength = 511;
constexpr size_t kReplacedNameLength = 510;

// Copies at most `length` bytes of `source` and terminates the copy.
void CopyCut(char* destination, const char* source, size_t length) {
  const size_t size = strnlen(source, length);
  std::memcpy(destination, source, size);
  destination[size] = '\0';
}

void CopyName(char* destination, size_t size, const char* source) { std::snprintf(destination, size, "%s", source); }

// Holds the volume flag for one call; another call meanwhile is refused.
class VolumeGuard {
 public:
  explicit VolumeGuard(std::atomic<bool>& busy) : m_busy(busy), m_owned(!busy.exchange(true)) {}
  ~VolumeGuard() {
    if (m_owned) {
      m_busy.store(false);
    }
  }
  VolumeGuard(const VolumeGuard&) = delete;
  VolumeGuard& operator=(const VolumeGuard&) = delete;
  bool Owned() const { return m_owned; }

 private:
  std::atomic<bool>& m_busy;
  bool m_owned;
};

}  // namespace

const char* DeviceCatalogue::OutputNameAlias(const char* wanted) {
  return CUtil::CompareNoCase(wanted, kFormerDefaultOutputName) == 0 ? kDefaultOutputName : wanted;
}

const char* DeviceCatalogue::InputNameAt(int32_t index) const {
  return index >= 0 && index < kMaxDevices ? m_inputNames[index] : "";
}

const char* DeviceCatalogue::OutputNameAt(int32_t index) const {
  return index >= 0 && index < kMaxDevices ? m_outputNames[index] : "";
}

int32_t DeviceCatalogue::ListInputs(int32_t& count) {
  count = 0;
  if (m_device == nullptr) {
    return kAudioServiceNotRunning;
  }
  uint32_t endpoints = 0;
  const int32_t result = m_device->CaptureEndpointCount(endpoints);
  if (result != kAudioOk) {
    return result;
  }
  std::memset(m_inputNames, 0, sizeof(m_inputNames));
  int32_t stored = 0;
  for (; static_cast<uint32_t>(stored) < endpoints && stored < kMaxDevices; ++stored) {
    char name[kNameSize] = {};
    if (m_device->CaptureEndpointName(static_cast<uint32_t>(stored), name, sizeof(name)) != kAudioOk ||
        name[0] == '\0') {
      break;
    }
    CopyCut(m_inputNames[stored], name, kNameSize - 1);
  }
  m_inputCount = stored;
  if (stored == 0) {
    return kAudioUnexpected;
  }
  count = stored;
  return kAudioOk;
}

bool DeviceCatalogue::AddDescription(void* context, const char* description) {
  auto* catalogue = static_cast<DeviceCatalogue*>(context);
  if (catalogue->m_descriptionCount < kMaxDevices) {
    CopyCut(catalogue->m_descriptions[catalogue->m_descriptionCount], description, kDescriptionLength);
    ++catalogue->m_descriptionCount;
  }
  return true;
}

int32_t DeviceCatalogue::ListOutputs(int32_t limit) {
  int32_t devices = m_device != nullptr ? m_device->OutputDeviceCount() : 0;
  devices = devices < 0 ? 0 : (devices > kMaxOutputs ? kMaxOutputs : devices);
  std::memset(m_outputNames, 0, sizeof(m_outputNames));
  for (int32_t i = 0; i < devices; ++i) {
    char product[kProductNameLength + 1] = {};
    m_device->OutputProductName(i, product, sizeof(product));
    CopyCut(m_outputNames[i], product, kProductNameLength);
  }
  // Product names may be cut short; the full descriptions complete them.
  m_descriptionCount = 0;
  const bool listed = m_device != nullptr && m_device->EnumerateOutputDescriptions(AddDescription, this);
  if (listed && devices > 0) {
    for (int32_t i = 0; i < devices; ++i) {
      const auto length = static_cast<int32_t>(std::strlen(m_outputNames[i]));
      for (int32_t j = 0; j < m_descriptionCount; ++j) {
        if (CUtil::CompareNoCaseN(m_descriptions[j], m_outputNames[i], length) == 0) {
          CopyCut(m_outputNames[i], m_descriptions[j], kReplacedNameLength);
          break;
        }
      }
    }
  }
  CopyCut(m_outputNames[devices], kDefaultOutputName, kNameSize - 1);
  const int32_t entries = devices + 1;
  m_outputCount = entries < limit ? entries : limit;
  return m_outputCount;
}

bool DeviceCatalogue::ChooseInput(int32_t index) {
  if (index < 0 || index >= m_inputCount || m_inputNames[index][0] == '\0') {
    return false;
  }
  PresetInput(index, m_inputNames[index]);
  return true;
}

void DeviceCatalogue::PresetInput(int32_t index, const char* name) {
  m_inputIndex = index;
  CopyName(m_inputName, sizeof(m_inputName), name);
}

void DeviceCatalogue::ChooseOutput(int32_t entry) {
  if (entry < 0 || entry >= m_outputCount - 1) {
    m_outputId = kDefaultOutput;
    CopyName(m_outputName, sizeof(m_outputName), kDefaultOutputName);
    return;
  }
  m_outputId = entry;
  CopyName(m_outputName, sizeof(m_outputName), m_outputNames[entry]);
}

void DeviceCatalogue::PresetOutput(const char* name) {
  m_outputId = kDefaultOutput;
  CopyName(m_outputName, sizeof(m_outputName), name);
}

// The default entry and an unset choice mean the default output.
int32_t DeviceCatalogue::OutputDevice() const {
  if (m_outputId < 0 || m_outputId >= m_outputCount - 1) {
    return kDefaultOutput;
  }
  return m_outputId;
}

bool DeviceCatalogue::SetOutputVolume(float level) {
  VolumeGuard guard(m_volumeBusy);
  if (!guard.Owned() || m_outputName[0] == '\0' || m_device == nullptr) {
    return false;
  }
  return m_device->SetMasterVolume(OutputDevice(), level) == kAudioOk;
}

bool DeviceCatalogue::GetOutputVolume(float& level) {
  VolumeGuard guard(m_volumeBusy);
  if (!guard.Owned()) {
    return false;
  }
  level = -1.0f;
  if (m_outputName[0] == '\0' || m_device == nullptr) {
    return false;
  }
  return m_device->GetMasterVolume(OutputDevice(), level) == kAudioOk;
}
