#pragma once
// The connection to the sound server: one threaded main loop and one context,
// shared by the device lists, the volume, the record and the playback streams.
// Every wait on the server is bounded, so a server that dies or stops answering
// never hangs a caller.

#include <atomic>
#include <cstdint>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

class CPulseServer {
public:
    CPulseServer();
    ~CPulseServer();
    CPulseServer(const CPulseServer&) = delete;
    CPulseServer& operator=(const CPulseServer&) = delete;

    // Connects when not connected (again after the server went away).
    // Returns 0 or a result code; the server's reason is in LastServerError().
    int32_t Connect();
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
    template <class Done> bool WaitUntil(Done done, int timeoutMs)
    {
        for (int waited = 0; !done(); ++waited) {
            if (waited >= timeoutMs || !ContextGood()) {
                return done();
            }
            SleepUnlocked();
        }
        return true;
    }

    // Records the libpulse error number of a failed call (locked) and returns
    // its result code.
    int32_t Fail(int paError);
    int32_t FailFromContext();
    // Result code for a stream of this connection that has failed (locked):
    // the connection is gone, or else the stream's device.
    int32_t FailStream();
    // The server's own explanation of the last failure ("" when none).
    const char* LastServerError() const { return m_serverError; }

    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kRequestTimeoutMs = 2000;

private:
    bool ContextGood();
    void SleepUnlocked();
    void Disconnect();

    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    char m_serverError[256] = {};
};
