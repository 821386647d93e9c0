#pragma once
// Sources and sinks of the sound server, by description in the server's order,
// and the master volume of a sink. The lists are snapshots: Refresh* rereads them.

#include <cstddef>
#include <cstdint>
#include <string>

#include <pulse/sample.h>

#include "audio/CAudioDevice.h"

class CPulseServer;
struct pa_context;
struct pa_operation;

// Fixed-size list of devices: what the user sees (description) and what the
// server calls it (name).
struct CPulseDeviceList {
  static constexpr int kMaxDevices = 32;
  static constexpr size_t kTextSize = 512;
  int32_t m_count = 0;
  char m_descriptions[kMaxDevices][kTextSize] = {};
  char m_names[kMaxDevices][kTextSize] = {};

  void Clear() { m_count = 0; }
  void Add(const char* name, const char* description);
  // The description, or the name when the server gives no description.
  const char* Description(int32_t index) const;
  const char* Name(int32_t index) const;
};

class CPulseCatalogue {
 public:
  explicit CPulseCatalogue(CPulseServer& server) : m_server(server) {}

  DeviceError RefreshSources();
  DeviceError RefreshSinks();
  const CPulseDeviceList& Sources() const { return m_sources; }
  const CPulseDeviceList& Sinks() const { return m_sinks; }

  // Master volume of a sink, scalar 0..1 against the server's normal volume;
  // a null name is the server's default sink.
  DeviceError SetVolume(const char* sinkName, float level);
  DeviceError GetVolume(const char* sinkName, float& level);

  // The sample format the server keeps source `sourceName` in.
  DeviceError SourceSampleFormat(const char* sourceName, pa_sample_spec& sampleFormat);

  // A report for people: the server's name and version, then every source
  // and sink with its description (what --input/--output take), the
  // server's name for it, its sample format and whether it is the default.
  DeviceError Describe(std::string& text);

 private:
  template <class Info>
  DeviceError RefreshList(CPulseDeviceList& list,
                          pa_operation* (*request)(pa_context*, void (*)(pa_context*, const Info*, int, void*), void*));
  DeviceError ReadSinkVolume(const char* sinkName, uint32_t& channels, float& level);

  CPulseServer& m_server;
  CPulseDeviceList m_sources;
  CPulseDeviceList m_sinks;
};
