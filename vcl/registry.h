// The registry, stored as a text file in the .reg export format.
//
// File: $BRINDLEMOOR_REGISTRY, else ~/.config/brindlemoor/registry.reg. Values of string
// ("..."), expandable string (hex(2):...) and dword (dword:...) types; other hex(n) types are
// kept as bytes. With no file, the machine default
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion "ProgramFilesDir" is
// $XDG_DATA_HOME (else ~/.local/share), as a Windows machine comes with one. Key and value
// names compare case-insensitively.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vcl/classes.h"

namespace vcl {

enum class HKEY : uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
};
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::HKEY_CURRENT_USER;
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::HKEY_LOCAL_MACHINE;

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

inline constexpr uint32_t KEY_READ = 0x20019, KEY_ALL_ACCESS = 0xF003F;

// The path of the registry file in force.
String RegistryFilePath();

// Where no registry file names the Program Files folder, the machine default stands for it and
// is created here with its parents (mode 0700, as a missing XDG data folder is) when missing: a
// Windows machine always has that folder, a fresh account often lacks its data folder. A folder
// named in a registry file is never created.
void ProvideDefaultProgramFilesDir();

// --- the file format (exposed for tests and fuzzing) ------------------------------------------

struct RegistryValue {
    TRegDataType Type = TRegDataType::rdUnknown;
    String Text;       // strings, as UTF-8; may hold zero characters
    uint32_t Dword = 0;
    std::string Bytes; // other types, raw
    uint32_t Kind = 0; // the hex(n) type number of other types (3 for plain hex:)
    bool operator==(const RegistryValue&) const = default;
};

struct RegistryKey {
    String Path;  // full path as first written, root name included
    std::vector<std::pair<String, RegistryValue>> Values;  // "" is the default value (@)
    const RegistryValue* Find(const String& name) const;
    void Set(const String& name, const RegistryValue& value);
};

struct RegistryData {
    std::map<String, RegistryKey> Keys;  // by upper-cased full path
    // A key exists when it is stored or is the parent of a stored key.
    bool KeyExists(const String& fullPath) const;
    const RegistryKey* Find(const String& fullPath) const;
    RegistryKey& Create(const String& fullPath);
};

class TRegistry : public TObject {
public:
    explicit TRegistry(uint32_t access = KEY_ALL_ACCESS);
    ~TRegistry() override;
    HKEY RootKey = HKEY_LOCAL_MACHINE;
    uint32_t Access;

    // Opens a key; returns false when it does not exist (and canCreate is false) or when
    // the requested access is refused: write access needs a registry file this process may
    // replace (an existing file must be writable, and its folder too), read access a
    // readable one. A key without a leading backslash is relative to the open key. A key
    // created here is saved at once. A file that is not a registry file raises
    // ERegistryException.
    bool OpenKey(const String& key, bool canCreate);
    // Opens an existing key with KEY_READ access (Access becomes KEY_READ).
    bool OpenKeyReadOnly(const String& key);
    void CloseKey();
    bool KeyOpen() const { return open_; }
    const String& CurrentPath() const { return path_; }

    bool ValueExists(const String& name) const;
    TRegDataType GetDataType(const String& name) const;
    // A string or expandable string value as stored, up to its first zero character;
    // empty when the key is not open or the value does not exist; another type raises
    // ERegistryException "Invalid data type for '%s'".
    String ReadString(const String& name) const;
    // A dword value; a missing value raises "Failed to get data for '%s'", another type
    // "Invalid data type for '%s'".
    int32_t ReadInteger(const String& name) const;
    // Writes need the key open with write access, else they raise "Failed to set data for
    // '%s'". Each write saves the file at once, atomically (the folder is created when
    // missing); a failed save raises EFCreateError.
    void WriteString(const String& name, const String& value);
    void WriteExpandString(const String& name, const String& value);
    void WriteInteger(const String& name, int32_t value);

private:
    const RegistryValue* Find(const String& name) const;
    void Write(const String& name, const RegistryValue& value);

    bool open_ = false;
    bool writable_ = false;
    String path_;  // below the root, without leading or trailing backslash
    String full_;  // root name included
    std::unique_ptr<RegistryData> data_;
};

// --- parsing and writing the file ---------------------------------------------------------

// Parsing: the first non-blank line must be "Windows Registry Editor Version 5.00" or
// "REGEDIT4" (after an optional UTF-8 byte order mark), else ERegistryException is raised.
// Every other line that is not a section, a value or a comment is skipped, as are values
// outside a valid section and deletions ([-key], "name"=-). Later values replace earlier
// ones of the same name. Blank text is an empty registry.
void ParseRegistryText(const std::string& text, RegistryData& out);
// The file text: header, then each key in order of its upper-cased path.
std::string FormatRegistryText(const RegistryData& data);

}  // namespace vcl
