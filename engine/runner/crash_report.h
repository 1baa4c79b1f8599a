// The crash report of the runner: on a fatal signal it prints the script call
// stack ("Exception detected during headless!", the names of the running
// compiled functions), writes a "<uuid>.dmp" text report (signal, address,
// native backtrace; with the full option also the memory map) into the
// "-minidumpdir" folder or the save area, and exits with code 1. Nothing in
// the handler allocates or throws. Without a folder no report is written (it
// never lands in the filesystem root). Sanitizer builds keep their own
// handlers and install none.
// May call: os/os_crash, the script call-stack chain.
#pragma once

// Installs the handler; the folder may be empty (then the save area is used).
void CrashReport_Install(bool full, const char* minidumpFolder);
void CrashReport_Uninstall();
// The save-area prefix, kept in a fixed buffer for the handler.
void CrashReport_SetSaveFolder(const char* folder);
// The report's file path that a crash now would write ("" for none); tests
// read it.
const char* CrashReport_DumpFolder();
// Runs the handler's body as a crash would, for a signal and an address.
void CrashReport_HandleSignal(int signal, const void* address);
