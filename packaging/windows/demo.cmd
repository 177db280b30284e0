@echo off
rem Shows the link at work without a controller: the sample recording is replayed in a loop
rem to this PC, in a window of its own, and the monitor shows what arrives. Ctrl+C ends the
rem monitor; closing the other window ends the replay.
cd /d "%~dp0"
start "joystick-udp: replaying sample-recording.csv" joystick-udp.exe --replay sample-recording.csv --loop 127.0.0.1 50
joystick-udp-monitor.exe 127.0.0.1
