/*
 * Owns the one libpulse threaded main loop and context that the device code shares, and turns
 * libpulse failures into DeviceError values plus a saved error text. Callers take a Lock, then
 * create, connect and await streams or operations here. Every wait polls in 1 ms steps and
 * releases the loop's lock between looks, so the main loop's thread can deliver the events being
 * waited for. If the main loop fails to start, m_mainloop stays null, Lock does nothing and
 * Connect fails.
 */
#include "audio/pulse/CPulseServer.h"

#include "audio/pulse/CPulseError.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {
constexpr char kClientName[] = "Phonometrica";
}

CPulseServer::CPulseServer() {
  m_mainloop = pa_threaded_mainloop_new();
  // A loop that cannot start is freed at once; the object stays usable but never connects.
  if (m_mainloop != nullptr && pa_threaded_mainloop_start(m_mainloop) < 0) {
    pa_threaded_mainloop_free(m_mainloop);
    m_mainloop = nullptr;
  }
}

CPulseServer::~CPulseServer() {
  if (m_mainloop == nullptr) {
    return;
  }
  {
    // The context is dropped under the lock, and the loop is stopped only after the lock is
    // released, since libpulse forbids stopping a threaded main loop while holding its lock.
    Lock lock(*this);
    Disconnect();
  }
  pa_threaded_mainloop_stop(m_mainloop);
  pa_threaded_mainloop_free(m_mainloop);
}

CPulseServer::Lock::Lock(CPulseServer& server) : m_server(server) {
  if (m_server.m_mainloop != nullptr) {
    pa_threaded_mainloop_lock(m_server.m_mainloop);
  }
}

CPulseServer::Lock::~Lock() {
  if (m_server.m_mainloop != nullptr) {
    pa_threaded_mainloop_unlock(m_server.m_mainloop);
  }
}

bool CPulseServer::IsConnected() {
  if (m_mainloop == nullptr) {
    return false;
  }
  Lock lock(*this);
  return m_context != nullptr && pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

DeviceError CPulseServer::Connect() {
  if (m_mainloop == nullptr) {
    return Fail(PA_ERR_INTERNAL);
  }
  Lock lock(*this);
  // A ready context is kept; a failed or half-open one is torn down and replaced.
  if (m_context != nullptr && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
    return DeviceError::None;
  }
  Disconnect();
  m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), kClientName);
  if (m_context == nullptr) {
    return Fail(PA_ERR_INTERNAL);
  }
  // The private test server and a desktop server alike are found through the
  // environment (PULSE_SERVER) or the usual places; never start one.
  if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    const DeviceError code = FailFromContext();
    Disconnect();
    return code;
  }
  auto settled = [this] {
    const pa_context_state_t s = pa_context_get_state(m_context);
    return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
  };
  // Each pass sleeps about 1 ms, so the wait lasts at least kConnectTimeoutMs passes.
  for (int waited = 0; !settled() && waited < kConnectTimeoutMs; ++waited) {
    SleepUnlocked();
  }
  if (pa_context_get_state(m_context) != PA_CONTEXT_READY) {
    const int err = pa_context_errno(m_context);
    // A context still connecting at the deadline may have no error number of its own, so the
    // timeout is reported instead.
    const DeviceError code = Fail(err != PA_OK ? err : PA_ERR_TIMEOUT);
    Disconnect();
    return code;
  }
  std::lock_guard<std::mutex> guard(m_errorLock);
  // A successful connect clears the text of any earlier failure.
  m_serverError[0] = '\0';
  return DeviceError::None;
}

void CPulseServer::Disconnect() {
  if (m_context != nullptr) {
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
  }
}

bool CPulseServer::ContextGood() { return m_context != nullptr && PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)); }

void CPulseServer::SleepUnlocked() {
  // Unlocking lets the main loop's thread dispatch the server's replies and callbacks, which need
  // the lock.
  pa_threaded_mainloop_unlock(m_mainloop);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  pa_threaded_mainloop_lock(m_mainloop);
}

bool CPulseServer::WaitOperation(pa_operation* op, int timeoutMs) {
  if (op == nullptr) {
    return false;
  }
  const bool done = WaitUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, timeoutMs);
  if (!done) {
    // A cancelled operation ends in PA_OPERATION_CANCELLED, so the check below then returns false.
    pa_operation_cancel(op);
  }
  const bool completed = pa_operation_get_state(op) == PA_OPERATION_DONE;
  pa_operation_unref(op);
  return completed;
}

DeviceError CPulseServer::Fail(int paError) {
  std::lock_guard<std::mutex> guard(m_errorLock);
  // The text is truncated to kErrorTextSize - 1 characters.
  std::snprintf(m_serverError, sizeof m_serverError, "%s", pa_strerror(paError));
  return PulseDeviceError(paError);
}

std::string CPulseServer::LastServerError() const {
  std::lock_guard<std::mutex> guard(m_errorLock);
  return m_serverError;
}

DeviceError CPulseServer::FailFromContext() {
  // A context that records no error number still stands for a failure, so it is reported as a
  // terminated connection.
  const int err = m_context != nullptr ? pa_context_errno(m_context) : PA_ERR_CONNECTIONTERMINATED;
  return Fail(err != PA_OK ? err : PA_ERR_CONNECTIONTERMINATED);
}

DeviceError CPulseServer::FailStream() {
  // A failed stream no longer knows its context: ask the connection.
  if (m_context == nullptr || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
    // A lost connection maps to ServerStopped, while a failed stream on a live connection maps to
    // DeviceGone.
    return Fail(PA_ERR_CONNECTIONTERMINATED);
  }
  return Fail(PA_ERR_KILLED);
}

DeviceError CPulseServer::CreateStream(pa_stream*& stream, const char* name, const pa_sample_spec& sampleFormat) {
  if (pa_sample_spec_valid(&sampleFormat) == 0) {
    // An invalid format is refused without recording any text.
    return DeviceError::FormatRefused;
  }
  if (m_context == nullptr) {
    return Fail(PA_ERR_CONNECTIONTERMINATED);
  }
  stream = pa_stream_new(m_context, name, &sampleFormat, nullptr);
  return stream != nullptr ? DeviceError::None : FailFromContext();
}

DeviceError CPulseServer::AwaitStream(pa_stream*& stream, int connectResult) {
  DeviceError code = DeviceError::None;
  if (connectResult < 0) {
    code = FailFromContext();
  } else {
    pa_stream* waiting = stream;
    if (!WaitUntil([waiting] { return pa_stream_get_state(waiting) != PA_STREAM_CREATING; }, kRequestTimeoutMs)) {
      code = Fail(PA_ERR_TIMEOUT);
    } else if (pa_stream_get_state(stream) != PA_STREAM_READY) {
      code = FailFromContext();
    }
  }
  if (code != DeviceError::None) {
    // On any failure the stream is disconnected and unreferenced, and the caller's pointer is set
    // to null.
    DropStream(stream);
  }
  return code;
}

void CPulseServer::DropStream(pa_stream*& stream) {
  if (stream != nullptr) {
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    // Nulling the pointer makes a second DropStream on it do nothing.
    stream = nullptr;
  }
}

pa_buffer_attr CPulseServer::ServerBufferAttr() {
  // (uint32_t)-1 in a pa_buffer_attr field asks libpulse for the server's default for that field.
  constexpr auto kServerChooses = static_cast<uint32_t>(-1);
  return pa_buffer_attr{kServerChooses, kServerChooses, kServerChooses, kServerChooses, kServerChooses};
}
