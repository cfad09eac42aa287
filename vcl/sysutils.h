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
// the signed 32-bit range; anything else raises "'%s' is not a valid integer value" (of a value
// over a kilobyte, its start, where the error box shows the same for it).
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

// Reads a whole file; raises EFOpenError when it cannot be opened or is not a plain file (a
// folder, a pipe, a device: never waits on one) and EReadError on a read error.
std::string ReadWholeFile(const String& winPath);
// Replaces a file atomically: a temporary file in the same folder, then a rename.
// Raises EFCreateError when any step fails; the old file is then untouched. A durable write
// also reaches the disk before the rename; a scratch file written at every use need not.
// Where the folder refuses the temporary file (no right to create files there) but the file
// is a plain file that this user may write, it is written in place instead, keeping its mode
// and owner: space for the new length is reserved first (a full disk refuses before any byte
// changes), then the new bytes go over the old from the start and the length is cut; only an
// error in the middle of that write can leave the file part new. A link is never written
// through, as the rename never does. A full disk or a read-only file system never falls back.
void WriteFileAtomic(const String& winPath, const std::string& bytes, bool durable = true);
// Removes the temporary files that saves killed half-way left in a folder: names of the save's
// own pattern (".~save." and six letters or digits), plain files (not links, folders or pipes)
// of this user, and none that a running save holds. Never raises; returns how many went.
int RemoveStaleSaveFiles(const String& winFolder);

}  // namespace vcl
