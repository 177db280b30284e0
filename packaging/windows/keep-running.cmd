@echo off
rem Runs joystick-udp again a second after it ends, for instance when the controller was
rem unplugged, until Ctrl+C. Takes the same arguments:  keep-running.cmd 192.168.1.20 50
:again
"%~dp0joystick-udp.exe" %*
timeout /t 1 /nobreak >nul
goto again
