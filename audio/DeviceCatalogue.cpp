/*
 * Reads the input and output lists from the CAudioDevice into fixed tables of names, keeps the
 * chosen input and output by index and name, and passes volume calls to the chosen output. Output
 * tables end with the default entry, which OutputDevice maps to kDefaultOutput.
 */
#include "audio/DeviceCatalogue.h"

#include <cstdio>
#include <cstring>

#include "common/CUtil.h"

namespace {

constexpr int32_t kMaxOutputs = DeviceCatalogue::kMaxDevices - 1;  // and the default entry

// Copies at most `length` bytes of `source` and terminates the copy.
void CopyCut(char* destination, const char* source, size_t length) {
  // At both calls `length` is kNameSize - 1, so the terminator fits in the slot.
  const size_t size = strnlen(source, length);
  std::memcpy(destination, source, size);
  destination[size] = '\0';
}

void CopyName(char* destination, size_t size, const char* source) { std::snprintf(destination, size, "%s", source); }

// Holds the volume flag for one call; another call meanwhile is refused.
class VolumeGuard {
 public:
  // exchange returns the earlier value, so only the call that found the flag false owns it and
  // clears it.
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

DeviceError DeviceCatalogue::ListInputs(int32_t& count) {
  count = 0;
  if (m_device == nullptr) {
    return DeviceError::ServerUnreachable;
  }
  uint32_t inputs = 0;
  const DeviceError error = m_device->InputCount(inputs);
  if (error != DeviceError::None) {
    return error;
  }
  // Cleared so names of a longer earlier list do not outlive the new count; an early return above
  // keeps the old list.
  std::memset(m_inputNames, 0, sizeof(m_inputNames));
  int32_t stored = 0;
  for (; static_cast<uint32_t>(stored) < inputs && stored < kMaxDevices; ++stored) {
    char name[kNameSize] = {};
    // A failed or empty name ends the list: if index 2 fails, the count is 2.
    if (m_device->InputName(static_cast<uint32_t>(stored), name, sizeof(name)) != DeviceError::None ||
        name[0] == '\0') {
      break;
    }
    CopyCut(m_inputNames[stored], name, kNameSize - 1);
  }
  m_inputCount = stored;
  if (stored == 0) {
    return DeviceError::NoSuchDevice;
  }
  count = stored;
  return DeviceError::None;
}

int32_t DeviceCatalogue::ListOutputs(int32_t limit) {
  int32_t devices = m_device != nullptr ? m_device->OutputCount() : 0;
  // Clamped to 0..31: 40 outputs keep 31, and the default lands at index 31.
  devices = devices < 0 ? 0 : (devices > kMaxOutputs ? kMaxOutputs : devices);
  std::memset(m_outputNames, 0, sizeof(m_outputNames));
  for (int32_t i = 0; i < devices; ++i) {
    m_device->OutputName(i, m_outputNames[i], kNameSize);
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
  // With 4 entries, 0 to 2 are devices; 3, -1 or anything outside gives the default.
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
  // The -1 from PresetOutput, or an id past a shorter later list, gives the default.
  if (m_outputId < 0 || m_outputId >= m_outputCount - 1) {
    return kDefaultOutput;
  }
  return m_outputId;
}

bool DeviceCatalogue::SetOutputVolume(float level) {
  VolumeGuard guard(m_volumeBusy);
  // The guard comes first, so a refused call touches nothing.
  if (!guard.Owned() || m_outputName[0] == '\0' || m_device == nullptr) {
    return false;
  }
  return m_device->SetVolume(OutputDevice(), level) == DeviceError::None;
}

bool DeviceCatalogue::GetOutputVolume(float& level) {
  VolumeGuard guard(m_volumeBusy);
  if (!guard.Owned()) {
    return false;
  }
  // A refused call leaves `level` as given; any later failure leaves -1.
  level = -1.0f;
  if (m_outputName[0] == '\0' || m_device == nullptr) {
    return false;
  }
  return m_device->GetVolume(OutputDevice(), level) == DeviceError::None;
}
