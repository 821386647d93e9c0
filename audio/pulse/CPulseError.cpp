#include "audio/pulse/CPulseError.h"

#include "audio/CAudioDevice.h"

#include <pulse/def.h>
#include <pulse/error.h>

int32_t PulseErrorCode(int paError) {
  switch (paError) {
    case PA_OK:
      return kAudioOk;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_TIMEOUT:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_AUTHKEY:
    case PA_ERR_ACCESS:
    case PA_ERR_PROTOCOL:
    case PA_ERR_VERSION:
    case PA_ERR_FORKED:
    case PA_ERR_IO:
      return kAudioServiceNotRunning;
    case PA_ERR_NOENTITY:
    case PA_ERR_KILLED:
      return kAudioDeviceInvalidated;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_TOOLARGE:
      return kAudioUnsupportedFormat;
    case PA_ERR_BUSY:
    case PA_ERR_EXIST:
      return kAudioDeviceInUse;
    case PA_ERR_INVALID:
      return kAudioInvalidArg;
    case PA_ERR_BADSTATE:
      return kAudioNotInitialized;
    default:
      return kAudioUnexpected;
  }
}

int32_t PulseWaveCode(int32_t audioCode) {
  switch (audioCode) {
    case kAudioOk:
      return kWaveOk;
    case kAudioServiceNotRunning:
      return kWaveNoDriver;
    case kAudioDeviceInvalidated:
      return kWaveBadDeviceId;
    case kAudioUnsupportedFormat:
      return kWaveBadFormat;
    case kAudioDeviceInUse:
      return kWaveAllocated;
    default:
      return kWaveError;
  }
}
