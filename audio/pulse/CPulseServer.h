#pragma once
// The connection to the sound server: one threaded main loop and one context,
// shared by the device lists, the volume, the record and the playback streams.
// Every wait on the server is bounded, so a server that dies or stops answering
// never hangs a caller.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "audio/CAudioDevice.h"

#include <pulse/def.h>
#include <pulse/sample.h>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;
struct pa_stream;

class CPulseServer {
 public:
  CPulseServer();
  ~CPulseServer();
  CPulseServer(const CPulseServer&) = delete;
  CPulseServer& operator=(const CPulseServer&) = delete;

  // Connects when not connected (again after the server went away); the
  // server's reason for a failure is in LastServerError().
  DeviceError Connect();
  bool IsConnected();

  // Holds the main loop's lock; every libpulse call goes through one.
  class Lock {
   public:
    explicit Lock(CPulseServer& server);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    CPulseServer& m_server;
  };

  // Only while locked.
  pa_context* Context() { return m_context; }
  // Waits, locked, until the operation is done, the connection breaks or the
  // time is up; unrefs the operation. True when it completed.
  bool WaitOperation(pa_operation* op, int timeoutMs);
  // Waits, locked, until done() is true or the time is up; false on timeout or
  // when the connection broke meanwhile.
  template <class Done>
  bool WaitUntil(Done done, int timeoutMs) {
    for (int waited = 0; !done(); ++waited) {
      if (waited >= timeoutMs || !ContextGood()) {
        return done();
      }
      SleepUnlocked();
    }
    return true;
  }

  // Records the libpulse error number of a failed call (locked) and returns
  // what it means.
  DeviceError Fail(int paError);
  DeviceError FailFromContext();
  // What a failed stream of this connection means (locked): the connection
  // is gone, or else the stream's device.
  DeviceError FailStream();
  // Streams (locked). CreateStream makes a stream of this connection;
  // AwaitStream takes the result of its pa_stream_connect_* call and waits
  // until it is ready, dropping it on failure; DropStream ends one.
  DeviceError CreateStream(pa_stream*& stream, const char* name, const pa_sample_spec& sampleFormat);
  DeviceError AwaitStream(pa_stream*& stream, int connectResult);
  static void DropStream(pa_stream*& stream);
  // Buffer attributes left to the server.
  static pa_buffer_attr ServerBufferAttr();

  // The server's own explanation of the last failure ("" when none); any thread.
  std::string LastServerError() const;

  static constexpr int kConnectTimeoutMs = 3000;
  static constexpr int kRequestTimeoutMs = 2000;
  static constexpr size_t kErrorTextSize = 256;

 private:
  bool ContextGood();
  void SleepUnlocked();
  void Disconnect();

  pa_threaded_mainloop* m_mainloop = nullptr;
  pa_context* m_context = nullptr;
  // Written by whichever thread saw the failure, read by the one reporting it.
  mutable std::mutex m_errorLock;
  char m_serverError[kErrorTextSize] = {};
};
