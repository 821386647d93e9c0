/*
 * Holds the command-line handling shared by phonometrica-cli commands. Parse answers --help or
 * parses the options and operands, Fail and Report print a message prefixed with the command name
 * and return a status, and Warn prints warnings. The Check and Read helpers test frequency ranges,
 * gain, gate windows and --repeat, each leaving a message on failure. HoldStandardStreams runs
 * before a command and FinishStandardOutput after it: they share a flag recording that standard
 * output was closed at start, which picks the reason given when the final flush fails.
 */
#include "cli/phonometrica/CCommandLine.h"

#include "audio/MeasurementSignal.h"
#include "common/CUtil.h"
#include "common/picture/CFileKind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kForce = "--force";
}  // namespace

const char* const CCommandLine::kStatusHelp =
    "exit status: 0 done; 1 the work failed (a file could not be written); 2 a bad command line or an input "
    "refused (recording, calibration file, output name), nothing written; 4 written, but the result is suspect "
    "(a dropout, clipping, an offset or an edited recording: the warning says which)\n";

int CCommandLine::Parse(COptionParser& parser, const char* command, const char* synopsis, int argc, char** argv,
                        size_t operands) {
  // --help is looked for only before the end-of-options marker, so a later "--help" stays an
  // operand; found there, it is answered before any other error is reported.
  for (int i = 0; i < argc && std::strcmp(argv[i], COptionParser::kEndOfOptions) != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: phonometrica-cli %s %s\n%s\n%s", command, synopsis, parser.Usage().c_str(), kStatusHelp);
      return kHandled;
    }
  }
  // TakeOperands runs only when the options parsed, through the short-circuit of ||.
  if (!parser.Parse(argc, argv) || !parser.TakeOperands(operands)) {
    return Fail(command, parser);
  }
  // As cp: a file the user may not write is replaced only when asked for.
  CFileKind::ReplaceReadOnly(parser.Has(kForce), parser.Declares(kForce) ? kForce : nullptr);
  return 0;
}

int CCommandLine::Fail(const char* command, const COptionParser& parser) {
  std::fprintf(stderr, "phonometrica-cli %s: %s\n", command, parser.Error().c_str());
  return kUsageError;
}

int CCommandLine::Report(const char* command, const std::string& message, int status) {
  std::fprintf(stderr, "phonometrica-cli %s: %s\n", command, message.c_str());
  return status;
}

void CCommandLine::Warn(const char* command, const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "phonometrica-cli %s: warning: %s\n", command, warning.c_str());
}

bool CCommandLine::CheckRange(double fMin, double fMax, std::string& message) {
  // For example, 20 to 20000 passes; 0.5 to 100 fails on its start, and 100 to 100 fails because
  // the end must lie strictly above the start.
  if (fMin >= kMinFrequency && fMax > fMin && fMax <= kMaxFrequency) {
    return true;
  }
  char text[256];
  std::snprintf(text, sizeof text,
                "no usable range for %g Hz to %g Hz (the start frequency must be at least %g Hz and "
                "below the end frequency, the end at most %g Hz)",
                fMin, fMax, kMinFrequency, kMaxFrequency);
  message = text;
  return false;
}

bool CCommandLine::CheckGain(double gainDb, std::string& message) {
  constexpr double kMinGainDb = -12.0;  // the window's gain slider: 0..24, 12 at 0 dB
  constexpr double kMaxGainDb = 12.0;
  if (gainDb >= kMinGainDb && gainDb <= kMaxGainDb) return true;
  message = "--gain-db must lie from -12 to +12 dB, as the window's gain slider";
  return false;
}

bool CCommandLine::CheckGate(const char* option, double gateMs, bool zeroUngated, std::string& message) {
  // With zeroUngated, exactly 0 is accepted beside the range; 0.05 ms is refused either way, being
  // below kMinGateMs.
  if ((zeroUngated && gateMs == 0.0) || (gateMs >= kMinGateMs && gateMs <= kMaxGateMs)) return true;
  char text[256];
  std::snprintf(text, sizeof text,
                "%s wants %sa window from %g to %g ms, not %g ms (a shorter one holds too few samples)", option,
                zeroUngated ? "0 (ungated) or " : "", kMinGateMs, kMaxGateMs, gateMs);
  message = text;
  return false;
}

bool CCommandLine::ReadRepeat(COptionParser& parser, int32_t& repeat, std::string& message) {
  // The current repeat serves as the default, so without --repeat it keeps its value; reading a
  // double lets a fraction be seen and refused.
  double count = repeat;
  const bool read = parser.Number("--repeat", count, count);
  // count == floor(count) refuses fractions such as 2.5, and a NaN fails every comparison, so it
  // is refused too.
  if (read && count >= 1 && count <= MeasurementSignal::kMaxRepeat && count == std::floor(count)) {
    repeat = static_cast<int32_t>(count);
    return true;
  }
  message = "--repeat wants a whole number of sweeps from 1 to " + std::to_string(MeasurementSignal::kMaxRepeat);
  return false;
}

namespace {
bool g_standardOutputClosed = false;
}  // namespace

void CCommandLine::HoldStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // A descriptor is handled only when fcntl fails with EBADF, that is when it is not open; open
    // descriptors and other errors are left as they are.
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) g_standardOutputClosed = true;
    // open takes the lowest free number, and because 0, 1 and 2 are handled in order, the lower
    // ones are already open or held, so that number is fd itself; the dup2 branch covers any other
    // result.
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

int CCommandLine::FinishStandardOutput(const char* command, int status) {
  // errno is cleared so that a value found afterwards comes from this flush; ferror also catches a
  // write error from earlier output.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  const int error = errno;
  // A failed flush changes only a status of 0 or kSuspectResult; a command that already failed
  // keeps its own status and message.
  if (flushed || (status != 0 && status != kSuspectResult)) return status;
  // When the caller closed stdout, writes went to the read-only /dev/null and failed, so the
  // reason given is "it is closed" rather than the errno text.
  const std::string why = g_standardOutputClosed ? "it is closed"
                          : error != 0           ? CUtil::ErrorText(error)
                                                 : "write error";
  return Report(command, "cannot write standard output: " + why, 1);
}
