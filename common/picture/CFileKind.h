#pragma once

#include <string>

// What a path names before anything is read from it or written to it, so that a
// command refuses a directory, a device, a FIFO or a socket at once, with the
// reason, instead of blocking in open() or replacing something that is not a file.
class CFileKind {
 public:
  // How an output is written.
  enum class EOutput {
    Replace,  // a regular file, new or existing: a temporary file renamed over it
    Direct,   // a character device or a pipe with a reader (/dev/null, /dev/stdout
              // in a pipeline, a shell's >(...)): written in place, never renamed
  };

  // The name a path finally stands for once every symbolic link in its last
  // component is followed, also when that target does not exist yet. False, with
  // `why` set, on a loop or an unreadable link.
  static bool ResolveLinks(const std::string& path, std::string& resolved, std::string& why);

  // True when path is a regular file this process can read; else `why` says why
  // ("is a directory", "is a FIFO (named pipe)", "No such file or directory").
  static bool CheckInput(const std::string& path, std::string& why);

  static constexpr const char* kNoReader = "is a FIFO (named pipe) that no program reads";

  // True when path can be written as an output; `kind` says how, `resolved` is the
  // file written (links followed). Nothing is created or changed; a FIFO's reader
  // is found by opening it for writing, and that descriptor is held for the writer.
  // An existing file the user may not write is refused, as cp refuses it, unless
  // ReplaceReadOnly allowed it.
  static bool CheckOutput(const std::string& path, EOutput& kind, std::string& resolved, std::string& why);
  // For the rest of the process: whether an existing file the user may not write
  // is replaced all the same (the user asked for it), and the option that asks
  // for it, named in the refusal (nullptr: none).
  static void ReplaceReadOnly(bool replace, const char* option);
  // The descriptor CheckOutput holds for the FIFO path names, now the caller's;
  // -1 when none is held.
  static int TakeHeldPipe(const std::string& path);

  // Whether two paths name the same file: by device and inode when both exist,
  // else by their absolute names once links are followed.
  static bool SameFile(const std::string& a, const std::string& b);

  // /dev/stdout, /dev/fd/N and the like: a descriptor this process already holds,
  // written in place (a rename would replace the name, not what the shell opened).
  static bool IsOpenDescriptorName(const std::string& path);

  // The reason text for a file type that is not a regular file; empty for one.
  static const char* NotAFile(unsigned mode);
};
