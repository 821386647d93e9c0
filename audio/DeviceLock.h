#pragma once
// The per-user claim on the devices of a measurement: two measurements that
// share an output or an input hear each other's sweeps and both come out
// wrong, so the second is refused at once, naming who holds the device.
//
// One lock file per device in the user's runtime folder ($XDG_RUNTIME_DIR,
// else a private folder under /tmp), held with flock: the kernel frees it when
// the holder exits in any way, a crash included, so a lock left by a dead
// process is simply taken over. The file says who holds it (process id and
// program) for the refusal's message.
//
// Threads: the controlling thread only.

#include <string>
#include <utility>
#include <vector>

class DeviceLock {
 public:
  enum class EKind { Output, Input };
  // Busy: another process holds the device. Unusable: the lock file could not
  // be used (its folder or the file is not this user's, or not a file).
  enum class EClaim { Taken, Busy, Unusable };

  // `program`: how a refusal elsewhere names this process ("Phonometrica").
  explicit DeviceLock(std::string program = "Phonometrica");
  ~DeviceLock();
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  void SetProgram(std::string program) { m_program = std::move(program); }

  // Claims one device more; what this lock held stays held. Unless taken,
  // `refusal` says why ("another measurement (PID 1234, Phonometrica) is
  // using Virtual loudspeaker", or why the lock file could not be used).
  // `scope`: where the device lives, "" for a sound server's devices that any
  // process may use; devices of one process alone ("process 1234") are
  // claimed apart from the same names elsewhere.
  EClaim Take(EKind kind, const std::string& device, std::string& refusal, const std::string& scope = "");
  // Frees every device this lock holds.
  void Release();
  bool Held() const { return !m_files.empty(); }

  // The folder of the lock files ("" with `error` set when there is none to use).
  static std::string Folder(std::string& error);
  // The lock file of a device inside `folder`.
  static std::string FileOf(const std::string& folder, EKind kind, const std::string& device,
                            const std::string& scope = "");

 private:
  std::string m_program;
  std::vector<int> m_files;  // open descriptors, each holding its flock
};
