/*
 * Translates a libpulse error number into the engine's DeviceError, grouped by what a caller can
 * do about it. PA_OK alone yields None, and any number not listed here, PA_ERR_INTERNAL among
 * them, yields Failed.
 */
#include "audio/pulse/CPulseError.h"

#include <pulse/def.h>

DeviceError PulseDeviceError(int paError) {
  switch (paError) {
    case PA_OK:
      return DeviceError::None;
    // Every failure to reach or talk to a server reads as an unreachable server.
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_TIMEOUT:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_AUTHKEY:
    case PA_ERR_ACCESS:
    case PA_ERR_PROTOCOL:
    case PA_ERR_VERSION:
    case PA_ERR_FORKED:
      return DeviceError::ServerUnreachable;
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_IO:
      return DeviceError::ServerStopped;
    case PA_ERR_KILLED:
      return DeviceError::DeviceGone;
    case PA_ERR_NOENTITY:
      return DeviceError::NoSuchDevice;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_TOOLARGE:
      return DeviceError::FormatRefused;
    case PA_ERR_BUSY:
    case PA_ERR_EXIST:
      return DeviceError::DeviceBusy;
    case PA_ERR_BADSTATE:
      return DeviceError::NotOpen;
    default:
      return DeviceError::Failed;
  }
}
