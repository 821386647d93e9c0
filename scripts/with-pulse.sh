#!/usr/bin/env bash
# Runs a command; the real sound server for the tests is started here once the
# PulseAudio layer exists.
exec "$@"
