#pragma once
// Work on a second core until Join (or the end of the scope); done at once
// on the calling thread when no thread can be started.

#include <system_error>
#include <thread>

class CBeside {
public:
  template <typename Work>
  explicit CBeside(Work work) {
    try {
      m_thread = std::thread(work);
    } catch (const std::system_error&) {
      work();
    }
  }
  CBeside(const CBeside&) = delete;
  CBeside& operator=(const CBeside&) = delete;
  ~CBeside() { Join(); }
  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }

private:
  std::thread m_thread;
};
