// Shell and process services.
//
// Programs are started with an argument vector (fork and exec, never a shell). A program the
// caller does not wait for is started through a second fork, so it is never left as a zombie
// of ours. Windows-style paths (backslashes) given here are read with NativePath.
#pragma once

#include <string>
#include <vector>

#include "vcl/classes.h"

namespace vcl {

// ShellExecute "open" of an address: the default browser through xdg-open, or through the
// first entry of $BROWSER when set (a colon-separated list; an entry may carry arguments,
// split at blanks, and a %s for the address, else the address comes last). The address is
// always one argument, passed unchanged. Not waited for. The result is whether the opener
// could be started. Every call is recorded.
bool ShellOpen(const String& target);
std::vector<String>& OpenedLog();

// ShellExecute "open" of a program in a working folder (the launcher): the program itself is
// executed there, not waited for. False when it cannot be started.
bool ShellRun(const String& program, const String& workingDir);

// CreateProcess, with an argument vector: argv[0] is the program, the rest its arguments, each
// passed as it stands, never through a command line. The program and the folder (empty: the
// caller's) are native paths, taken unchanged (a backslash is a character of a name here).
// Waits for the program when `wait`. False when it cannot be started: no such program, not
// executable, or no such folder.
bool RunProgram(const std::vector<String>& argv, const String& workingDir, bool wait);

// SHFileOperation FO_COPY with FOF_SILENT | FOF_NOCONFIRMATION: copies one file, replacing
// the target through a temporary file in its folder, with the source's permissions. On
// failure the shell's error message box is shown (through ShowDialog: "Error Copying File or
// Folder", "Cannot copy <name>: <system text>.", error icon, OK) and the result is false.
bool ShellCopyFile(const String& source, const String& target);

// The current user's desktop folder: `xdg-user-dir DESKTOP`, else (also when it names the
// home folder itself) ~/Desktop. Creates nothing.
String DesktopDir();

// The Exec value, as a desktop launcher file holds it, that starts `program` (a native path):
// /bin/sh -c 'exec "$0"' with the program as its argument, quoted and escaped by the Desktop
// Entry rules. The program is an argument rather than the line's own program because some
// desktops (GLib's) look that one up before undoing the escapes, and a "%" is written "%%".
String LauncherExec(const String& program);

// A desktop launcher named after the description ("<desktop>/<description>.desktop", a slash
// or backslash in the description becomes '_'), starting `target` (through LauncherExec) in
// `workingDir` (none when empty). The desktop folder is made when missing; an existing launcher
// is replaced; as with the shell's links, a failed save is not reported. Raises
// Exception("Cannot create shortcut. Target file does not exist") when the target is missing.
// Returns the path.
String CreateDesktopShortcut(const String& target, const String& description,
                             const String& workingDir);

}  // namespace vcl
