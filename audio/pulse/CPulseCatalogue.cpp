/*
 * Asks the sound server for device lists, a sink's volume, a source's sample format and a report
 * for people. Each request connects first, takes the main loop's lock, sends one introspection
 * call whose callback fills a reply struct on the stack, and waits up to kRequestTimeoutMs; the
 * method checks the struct after the wait. A failed or timed-out wait is reported through
 * FailFromContext, and a reply that found nothing as PA_ERR_NOENTITY. Lists are cleared before
 * each refresh, so a failure leaves them empty.
 */
#include "audio/pulse/CPulseCatalogue.h"

#include "audio/CAudioDevice.h"
#include "audio/pulse/CPulseError.h"
#include "audio/pulse/CPulseServer.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <cmath>
#include <cstdio>

namespace {
// The server resolves this special name to its current default sink.
constexpr char kDefaultSink[] = "@DEFAULT_SINK@";

struct SinkVolumeReply {
  // Stays false when the server answers only with the end-of-list call, that is, when there is no
  // such sink.
  bool m_found = false;
  uint32_t m_channels = 0;
  pa_volume_t m_volume = 0;
};

// A null source becomes an empty text; snprintf cuts to size - 1 bytes and always terminates.
void CopyText(char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", from != nullptr ? from : ""); }

template <class Info>
void AddDevice(pa_context*, const Info* info, int eol, void* userdata) {
  // List callbacks run once per device and once more with eol set; only the per-device calls add.
  if (eol == 0 && info != nullptr) {
    static_cast<CPulseDeviceList*>(userdata)->Add(info->name, info->description);
  }
}

void SinkVolume(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
  if (eol == 0 && info != nullptr) {
    auto* reply = static_cast<SinkVolumeReply*>(userdata);
    reply->m_found = true;
    reply->m_channels = info->volume.channels;
    // The loudest channel stands for the whole sink.
    reply->m_volume = pa_cvolume_max(&info->volume);
  }
}

struct SourceFormatReply {
  bool m_found = false;
  pa_sample_spec m_format{};
};

void SourceFormat(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  if (eol == 0 && info != nullptr) {
    auto* reply = static_cast<SourceFormatReply*>(userdata);
    reply->m_found = true;
    reply->m_format = info->sample_spec;
  }
}

// The caller starts `success` at 0, so a request that never answers reads as refused.
void Succeeded(pa_context*, int success, void* userdata) { *static_cast<int*>(userdata) = success; }

struct ServerReply {
  bool m_found = false;
  std::string m_name;
  std::string m_version;
  std::string m_defaultSink;
  std::string m_defaultSource;
};

void ServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
  auto* reply = static_cast<ServerReply*>(userdata);
  // The server-info callback has no end-of-list call; a null info leaves m_found false.
  if (info != nullptr) {
    reply->m_found = true;
    reply->m_name = info->server_name != nullptr ? info->server_name : "";
    reply->m_version = info->server_version != nullptr ? info->server_version : "";
    reply->m_defaultSink = info->default_sink_name != nullptr ? info->default_sink_name : "";
    reply->m_defaultSource = info->default_source_name != nullptr ? info->default_source_name : "";
  }
}

// One device of the report; `defaultName` is the server's default of its kind.
struct DeviceLines {
  const std::string* m_defaultName = nullptr;
  std::string m_text;
};

template <class Info>
void DescribeDevice(pa_context*, const Info* info, int eol, void* userdata) {
  if (eol != 0 || info == nullptr) {
    return;
  }
  auto* lines = static_cast<DeviceLines*>(userdata);
  char format[PA_SAMPLE_SPEC_SNPRINT_MAX];
  pa_sample_spec_snprint(format, sizeof format, &info->sample_spec);
  // Defaults are matched by server name; m_defaultName points into the ServerReply, which outlives
  // both list requests.
  const bool isDefault = info->name != nullptr && *lines->m_defaultName == info->name;
  lines->m_text += std::string("  ") +
                   (info->description != nullptr && info->description[0] != '\0' ? info->description : info->name) +
                   "\n    server name " + (info->name != nullptr ? info->name : "") + ", " + format +
                   (isDefault ? ", default" : "") + "\n";
}

const char* SinkOrDefault(const char* sinkName) {
  // A null or empty name means the default sink.
  return sinkName != nullptr && sinkName[0] != '\0' ? sinkName : kDefaultSink;
}
}  // namespace

void CPulseDeviceList::Add(const char* name, const char* description) {
  // Devices past the 32nd are left out without an error.
  if (m_count >= kMaxDevices) {
    return;
  }
  CopyText(m_names[m_count], kTextSize, name);
  // An empty description falls back to the name, which is what Description returns.
  CopyText(m_descriptions[m_count], kTextSize, description != nullptr && description[0] != '\0' ? description : name);
  ++m_count;
}

const char* CPulseDeviceList::Description(int32_t index) const {
  // Out of range gives null, which callers take as a device that is gone.
  return index >= 0 && index < m_count ? m_descriptions[index] : nullptr;
}

const char* CPulseDeviceList::Name(int32_t index) const {
  return index >= 0 && index < m_count ? m_names[index] : nullptr;
}

template <class Info>
DeviceError CPulseCatalogue::RefreshList(CPulseDeviceList& list,
                                         pa_operation* (*request)(pa_context*,
                                                                  void (*)(pa_context*, const Info*, int, void*),
                                                                  void*)) {
  // Cleared before connecting, so a failed connection leaves an empty list.
  list.Clear();
  const DeviceError code = m_server.Connect();
  if (code != DeviceError::None) {
    return code;
  }
  CPulseServer::Lock lock(m_server);
  if (!m_server.WaitOperation(request(m_server.Context(), AddDevice<Info>, &list), CPulseServer::kRequestTimeoutMs)) {
    // Cleared again because the callback may have added some devices before the wait failed.
    list.Clear();
    return m_server.FailFromContext();
  }
  return DeviceError::None;
}

DeviceError CPulseCatalogue::RefreshSources() {
  return RefreshList<pa_source_info>(m_sources, pa_context_get_source_info_list);
}

DeviceError CPulseCatalogue::RefreshSinks() {
  return RefreshList<pa_sink_info>(m_sinks, pa_context_get_sink_info_list);
}

// The channel count is returned so SetVolume can set every channel of the sink.
DeviceError CPulseCatalogue::ReadSinkVolume(const char* sinkName, uint32_t& channels, float& level) {
  const DeviceError code = m_server.Connect();
  if (code != DeviceError::None) {
    return code;
  }
  SinkVolumeReply reply;
  CPulseServer::Lock lock(m_server);
  pa_operation* op = pa_context_get_sink_info_by_name(m_server.Context(), SinkOrDefault(sinkName), SinkVolume, &reply);
  if (!m_server.WaitOperation(op, CPulseServer::kRequestTimeoutMs)) {
    return m_server.FailFromContext();
  }
  if (!reply.m_found) {
    return m_server.Fail(PA_ERR_NOENTITY);
  }
  channels = reply.m_channels;
  // PA_VOLUME_NORM is 65536, so a raw volume of 32768 gives 0.5; a boosted sink gives more than 1.
  level = static_cast<float>(static_cast<double>(reply.m_volume) / PA_VOLUME_NORM);
  return DeviceError::None;
}

DeviceError CPulseCatalogue::GetVolume(const char* sinkName, float& level) {
  uint32_t channels = 0;
  return ReadSinkVolume(sinkName, channels, level);
}

DeviceError CPulseCatalogue::SetVolume(const char* sinkName, float level) {
  // The negated test also rejects NaN.
  if (!(level >= 0.0f && level <= 1.0f)) {
    return DeviceError::Failed;
  }
  uint32_t channels = 0;
  float current = 0.0f;
  // Read first to learn the channel count and to make sure the sink exists; this takes and
  // releases its own lock before the lock below is taken.
  const DeviceError code = ReadSinkVolume(sinkName, channels, current);
  if (code != DeviceError::None) {
    return code;
  }
  pa_cvolume volume;
  // Level 0.5 becomes llround(32768.0) = 32768, set on every channel.
  const double raw = std::llround(static_cast<double>(level) * PA_VOLUME_NORM);
  pa_cvolume_set(&volume, channels, static_cast<pa_volume_t>(raw));
  CPulseServer::Lock lock(m_server);
  int success = 0;
  pa_operation* op =
      pa_context_set_sink_volume_by_name(m_server.Context(), SinkOrDefault(sinkName), &volume, Succeeded, &success);
  // A success of 0 means the server refused the change.
  if (!m_server.WaitOperation(op, CPulseServer::kRequestTimeoutMs) || success == 0) {
    return m_server.FailFromContext();
  }
  return DeviceError::None;
}

DeviceError CPulseCatalogue::SourceSampleFormat(const char* sourceName, pa_sample_spec& sampleFormat) {
  const DeviceError code = m_server.Connect();
  if (code != DeviceError::None) {
    return code;
  }
  SourceFormatReply reply;
  CPulseServer::Lock lock(m_server);
  pa_operation* op = pa_context_get_source_info_by_name(m_server.Context(), sourceName, SourceFormat, &reply);
  if (!m_server.WaitOperation(op, CPulseServer::kRequestTimeoutMs)) {
    return m_server.FailFromContext();
  }
  if (!reply.m_found) {
    return m_server.Fail(PA_ERR_NOENTITY);
  }
  sampleFormat = reply.m_format;
  return DeviceError::None;
}

DeviceError CPulseCatalogue::Describe(std::string& text) {
  // The text stays empty unless every request succeeds, since it is assigned only at the end.
  text.clear();
  const DeviceError code = m_server.Connect();
  if (code != DeviceError::None) {
    return code;
  }
  CPulseServer::Lock lock(m_server);
  ServerReply server;
  // Server info comes first because the default source and sink names are needed to mark the
  // defaults in both lists.
  if (!m_server.WaitOperation(pa_context_get_server_info(m_server.Context(), ServerInfo, &server),
                              CPulseServer::kRequestTimeoutMs) ||
      !server.m_found) {
    return m_server.FailFromContext();
  }
  DeviceLines sources{&server.m_defaultSource, {}};
  DeviceLines sinks{&server.m_defaultSink, {}};
  if (!m_server.WaitOperation(
          pa_context_get_source_info_list(m_server.Context(), DescribeDevice<pa_source_info>, &sources),
          CPulseServer::kRequestTimeoutMs) ||
      !m_server.WaitOperation(pa_context_get_sink_info_list(m_server.Context(), DescribeDevice<pa_sink_info>, &sinks),
                              CPulseServer::kRequestTimeoutMs)) {
    return m_server.FailFromContext();
  }
  text = "Sound server: " + server.m_name + ", version " + server.m_version + "\n" +
         "Inputs (the description is what --input takes):\n" + sources.m_text +
         "Outputs (the description is what --output takes):\n" + sinks.m_text;
  return DeviceError::None;
}
