@echo off
rem Schedules one Vitalcaster report every minute with the Windows Task Scheduler.
rem Run it from an elevated command prompt, in the folder that holds vitalcaster.exe and its
rem vitalcaster.ini. The task runs as SYSTEM: whether or not anyone is logged on, with no
rem password to store, and with the right to read every process's times (a limited account
rem cannot open other users' processes, so their CPU time would be missing from the load).
rem vitalcaster.exe is a GUI-subsystem program, so no console window opens on each run.
rem Remove it with:  schtasks /Delete /TN Vitalcaster /F
schtasks /Create /F /TN "Vitalcaster" /SC MINUTE /MO 1 /RU SYSTEM /TR "\"%~dp0vitalcaster.exe\" run"
rem The Application event log source for this folder's program, so that Event Viewer shows
rem the text of its entries. Remove it with:
rem   reg delete "HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Vitalcaster" /f
reg add "HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Vitalcaster" /v EventMessageFile /t REG_EXPAND_SZ /d "%~dp0vitalcaster.exe" /f >nul
reg add "HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Vitalcaster" /v TypesSupported /t REG_DWORD /d 7 /f >nul
