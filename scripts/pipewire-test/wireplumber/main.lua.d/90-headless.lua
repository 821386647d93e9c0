-- The test server drives no hardware: only the sinks the test script loads.
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
