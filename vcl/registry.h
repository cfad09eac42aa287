// The registry, stored as a text file in the .reg export format.
//
// File: $BRINDLEMOOR_REGISTRY, else ~/.config/brindlemoor/registry.reg. Values of string
// ("..."), expandable string (hex(2):...) and dword (dword:...) types. With no file, the
// machine default HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion
// "ProgramFilesDir" is $XDG_DATA_HOME (else ~/.local/share), as a Windows machine comes
// with one.
#pragma once

#include <cstdint>
#include <string>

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

class TRegistry : public TObject {
public:
    explicit TRegistry(uint32_t access = KEY_ALL_ACCESS);
    ~TRegistry() override;
    HKEY RootKey = HKEY_LOCAL_MACHINE;
    uint32_t Access;

    // Opens a key; returns false when it does not exist (and canCreate is false) or when
    // the requested access is refused: write access needs a writable registry file.
    bool OpenKey(const String& key, bool canCreate);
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
    int32_t ReadInteger(const String& name) const;
    void WriteString(const String& name, const String& value);
    void WriteExpandString(const String& name, const String& value);
    void WriteInteger(const String& name, int32_t value);

private:
    bool open_ = false;
    String path_;
};

// Parses and writes the file format (exposed for tests and fuzzing). Raises
// ERegistryException on text that is not a registry file.
struct RegistryValue {
    TRegDataType Type = TRegDataType::rdUnknown;
    String Text;       // strings
    uint32_t Dword = 0;
    std::string Bytes; // other types, raw
};
struct RegistryData;  // keys (upper-cased full paths) to their values
void ParseRegistryText(const std::string& text, RegistryData& out);

}  // namespace vcl
