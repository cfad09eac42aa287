// Basic run-time services of the platform layer: exceptions, conversions and file paths.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vcl {

using String = std::string;

// Root of every error the layer raises. The application's guard shows Message in an error box.
class Exception : public std::exception {
public:
    explicit Exception(String message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    String Message;
};

class EConvertError : public Exception { using Exception::Exception; };
class EInOutError : public Exception {
public:
    using Exception::Exception;
    // Where a file and a system error caused it: the file's full path and the errno.
    String FileName;
    int ErrorCode = 0;
};
class EFOpenError : public EInOutError { using EInOutError::EInOutError; };
class EFCreateError : public EInOutError { using EInOutError::EInOutError; };
class EReadError : public EInOutError { using EInOutError::EInOutError; };
class ERegistryException : public Exception { using Exception::Exception; };
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EOSError : public Exception { using Exception::Exception; };

// Conversions with the platform's rules: decimal only, optional sign, no blanks,
// the signed 32-bit range; anything else raises "'%s' is not a valid integer value" (a value
// over a kilobyte by a short stand-in that the error box shows the same).
int32_t StrToInt(const String& s);
bool TryStrToInt(const String& s, int32_t& out);
String IntToStr(int64_t v);

// The system's text for an errno value, without trailing blanks or full stops.
String SysErrorText(int err);

// Raises EFOpenError / EFCreateError with the platform's texts for `path` and errno `err`.
[[noreturn]] void RaiseOpenError(const String& path, int err);
[[noreturn]] void RaiseCreateError(const String& path, int err);

// Windows-style path texts as the programs keep them ("pics\\66u.jpg", "\\Brindlemoor\\")
// become local paths: a backslash separates folders, a leading one starts at the root.
String NativePath(const String& winPath);
// The full path of a (Windows or local style) name relative to the current folder.
String ExpandFileName(const String& winPath);
String GetCurrentDir();
String ExtractFilePath(const String& path);  // folder part, with its trailing separator
bool FileExists(const String& winPath);
bool DirectoryExists(const String& winPath);
// Something is at the path: a file, a folder, a pipe, even a link that leads nowhere; also
// when a folder on the way cannot be searched, since then nobody can tell.
bool PathExists(const String& winPath);
bool CreateDir(const String& winPath);  // one level only
// The folder of the running executable, with a trailing separator.
String ExeDir();
// The user's home folder: $HOME, else the one the user database gives, else "/"; without a
// trailing separator but for "/" itself.
String HomeDir();
// dir and name with one separator between them ("/" and "x" give "/x").
String JoinPath(const String& dir, const String& name);
// A space or a tab, the blanks that settings and command lines put between their words.
bool IsBlank(char c);

// Reads a whole file; raises EFOpenError when it cannot be opened or is not a plain file (a
// folder, a pipe, a device: never waits on one) and EReadError on a read error.
std::string ReadWholeFile(const String& winPath);
// Replaces a file atomically: a temporary file in the same folder, then a rename.
// Raises EFCreateError when any step fails; the old file is then untouched. A durable write
// also reaches the disk before the rename; a scratch file written at every use need not.
// Where the folder refuses the temporary file (no right to create files there) but the file
// is a plain file with one name that this user may write, it is written in place instead,
// keeping its inode, mode and owner. That write can never be atomic: a kill or a power loss in
// its middle leaves the file part new, part old. A failed write leaves the old bytes: every
// block the save will write is had first, past the old end and in the holes of a sparse file,
// reserved; where the file system cannot reserve (ext2, NFSv3, many FUSE ones) the part past the
// old end and zeros into the holes (which read as zeros already) are written and flushed. Only
// then are the old bytes overwritten, which needs no new space (except on a copy-on-write file
// system). Until an old byte has changed, any failure cuts the file back to its old length,
// which also frees what a refused reservation kept past the end (ext4 keeps what it could take;
// blocks had in a hole may stay, as they read the same); where that cut fails, the file keeps
// more than its old bytes and the error adds that it could not be restored. An error once old
// bytes were overwritten (an I/O error, or no space on a copy-on-write file system) still
// leaves the file part new. A file with a second name (a hard link, as backups made with
// `cp -al` have) is never written in place, as the rename never writes through it, nor is
// anything through a symbolic link; those raise the error of the refused temporary file. A full
// disk or a read-only file system never falls back.
void WriteFileAtomic(const String& winPath, const std::string& bytes, bool durable = true);
// Removes the temporary files that saves killed half-way left in a folder: names of the save's
// own pattern (".~save." and six letters or digits), plain files (not links, folders or pipes)
// of this user, and none that a running save holds. Never raises; returns how many went.
int RemoveStaleSaveFiles(const String& winFolder);

// For tests: a full file system that cannot reserve blocks under the in-place save. From
// spaceEnd (0 or more) on, and in a hole of a sparse file, no byte can be stored: fallocate
// fails with EOPNOTSUPP, and the write that reaches spaceEnd or a hole stops there, the next
// failing with ENOSPC; where deferred (NFS learns it only when the data reach the server) the
// writes go through and the save's next flush fails with ENOSPC instead (a save that never
// flushes never learns it). spaceEnd -1 (as in the programs): no fault. Apart from that, the
// truncate that cuts a refused save back: its next truncateInterrupted calls fail with EINTR,
// and where truncateError is set, every one after them fails with that errno.
struct InPlaceFullDisk {
    int64_t spaceEnd = -1;
    bool deferred = false;
    int truncateInterrupted = 0;
    int truncateError = 0;
};
extern InPlaceFullDisk TestInPlaceFullDisk;

}  // namespace vcl
