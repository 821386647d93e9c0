#pragma once

// Qt wants a private runtime directory and warns on stderr when XDG_RUNTIME_DIR is
// not set (a login without a session manager, a container, CI). The command-line
// programs make one as Qt would (/tmp/runtime-UID, mode 0700) and name it, so that
// their stderr carries only their own messages.
class CRuntimeDirectory {
 public:
  // Main thread, before any other thread starts (it sets the environment).
  static void Provide();
};
