-- No Bluetooth on the test server (it would ask the system bus for it).
bluez_monitor.enabled = false
