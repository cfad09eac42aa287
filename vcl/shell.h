// Shell and process services.
#pragma once

#include <string>
#include <vector>

#include "vcl/classes.h"

namespace vcl {

// ShellExecute "open" of an address or document: the default browser through xdg-open
// (or $BROWSER when set), started with an argument vector, never through a shell.
// The result is whether the opener could be started. Every call is recorded.
bool ShellOpen(const String& target);
std::vector<String>& OpenedLog();

// ShellExecute "open" of a program in a working folder (the launcher).
bool ShellRun(const String& program, const String& workingDir);

// Splits a Windows-style command line as Windows splits it (quotes, backslashes).
std::vector<String> SplitCommandLine(const String& commandLine);
// CreateProcess: starts the program of the command line with its arguments in the given
// folder (empty: the caller's); waits for it when `wait`. False when it cannot be started.
bool RunProcess(const String& commandLine, const String& workingDir, bool wait);

// SHFileOperation FO_COPY with FOF_SILENT | FOF_NOCONFIRMATION: copies one file, replacing
// the target. On failure the shell's error message box is shown (through ShowDialog) and
// the result is false.
bool ShellCopyFile(const String& source, const String& target);

// The current user's desktop folder: `xdg-user-dir DESKTOP`, else ~/Desktop.
String DesktopDir();

// A desktop launcher (.desktop file) named after the description, pointing at `target`
// with `workingDir` as its working folder. Raises Exception("Cannot create shortcut.
// Target file does not exist") when the target is missing. Returns the launcher's path.
String CreateDesktopShortcut(const String& target, const String& description,
                             const String& workingDir);

}  // namespace vcl
