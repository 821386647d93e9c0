#pragma once
// What a libpulse error number means to the engine.

#include "audio/CAudioDevice.h"

// The device-layer error for a libpulse error (PA_ERR_...).
DeviceError PulseDeviceError(int paError);
