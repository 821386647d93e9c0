#pragma once
// The device catalogue: the inputs and outputs as listed (the outputs end
// with the system's default output), the input and output chosen, and the
// master volume of the chosen output.
//
// Threads: the controlling thread only, except the volume calls, which the
// interface thread may make while a measurement runs (at most one at a time).

#include <atomic>
#include <cstdint>

#include "audio/CAudioDevice.h"

class DeviceCatalogue {
 public:
  static constexpr int32_t kMaxDevices = 32;
  static constexpr int32_t kNameSize = 512;
  static constexpr int32_t kChosenNameSize = 1024;
  // The last output entry: the system's default output. Stored settings and
  // command lines may still name it by its former name.
  static constexpr const char* kDefaultOutputName = "System default output";
  static constexpr const char* kFormerDefaultOutputName = "Windows Audio Mapper";
  // wanted, or the default entry's name when wanted is its former name.
  static const char* OutputNameAlias(const char* wanted);

  explicit DeviceCatalogue(CAudioDevice* device) : m_device(device) {}

  // Lists the inputs (up to the first without a name); NoSuchDevice when
  // there is none.
  DeviceError ListInputs(int32_t& count);
  // Lists the outputs and the default entry last; keeps at most `limit` entries
  // (the default included); returns how many it kept.
  int32_t ListOutputs(int32_t limit = kMaxDevices);
  int32_t InputCount() const { return m_inputCount; }
  int32_t OutputCount() const { return m_outputCount; }
  // "" past the list's end.
  const char* InputNameAt(int32_t index) const;
  const char* OutputNameAt(int32_t index) const;

  // The listed input `index`; false when it names no listed input.
  bool ChooseInput(int32_t index);
  // The choice as stored (a name that may not be listed yet).
  void PresetInput(int32_t index, const char* name);
  // Output entry `entry` of the list; the last entry, and -1, the default.
  void ChooseOutput(int32_t entry);
  // A stored name, on the default output until the list is read.
  void PresetOutput(const char* name);
  // The output was refused: none is chosen.
  void ForgetOutput() { m_outputName[0] = '\0'; }
  int32_t InputIndex() const { return m_inputIndex; }
  // The device number of the chosen output; kDefaultOutput for the default.
  int32_t OutputDevice() const;
  const char* InputName() const { return m_inputName; }
  const char* OutputName() const { return m_outputName; }

  // Master volume of the chosen output, 0..1; false when no output is chosen,
  // the device refuses, or another volume call is under way.
  bool SetOutputVolume(float level);
  bool GetOutputVolume(float& level);

 private:
  CAudioDevice* m_device;
  int32_t m_inputCount = 0;
  int32_t m_outputCount = 0;
  int32_t m_inputIndex = -1;
  int32_t m_outputId = -1;
  char m_inputNames[kMaxDevices][kNameSize] = {};
  char m_outputNames[kMaxDevices][kNameSize] = {};
  char m_inputName[kChosenNameSize] = {};
  char m_outputName[kChosenNameSize] = {};
  std::atomic<bool> m_volumeBusy{false};
};
