/*
 * Keeps a registry as a text file in the .reg export format, read in full on every open and every
 * write. Parsing turns the text into a RegistryData, a map from upper-cased key path to keys whose
 * named values keep their order of first appearance; formatting turns such a map back into text.
 * TRegistry resolves a key path against its root and loads the file. It creates the key if it is
 * missing and allowed, and keeps the loaded copy for reads. Each write reloads the file, merges
 * one value into it and saves it whole, so OpenKey must succeed before any read or write.
 */
#include "vcl/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace vcl {

namespace {

// The two header lines the parser accepts; only the first is written back.
const char kHeader5[] = "Windows Registry Editor Version 5.00";
const char kHeader4[] = "REGEDIT4";
// The key that stands in for the whole registry when no file exists.
const char kCurrentVersion[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Access bits that ask for more than reading.
constexpr uint32_t kWriteAccess = 0x0002 | 0x0004 | 0x0020 | 0x10000 | 0x40000 | 0x80000;

// Every name a key path may start with, upper-cased, because NormalKeyPath compares an upper-cased
// root against these.
const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

// Only ASCII letters change, so names differing in non-ASCII case stay distinct.
String Upper(const String& s) {
    String u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// The size check is a quick exit; Upper keeps sizes, so it never changes the result.
bool SameText(const String& a, const String& b) { return a.size() == b.size() && Upper(a) == Upper(b); }

// Strips whatever IsBlank accepts from both ends; an all-blank string gives "".
String Trim(const String& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Checks a key path (root name first, no trailing backslash) and gives it back without
// trailing backslashes; empty when it is not a key path.
String NormalKeyPath(String path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    // A path of backslashes only, or an empty one, is not a key path.
    if (path.empty()) return {};
    // Any of these characters would break the one-line "[path]" section the path is written as.
    for (char c : path)
        if (c == '\0' || c == '\r' || c == '\n') return {};
    // An empty segment such as "HKEY_USERS\\\\x" is refused.
    if (path.find("\\\\") != String::npos) return {};
    // With no backslash, find gives npos and the whole path is the root; "hkey_users\\x" passes
    // because the root is upper-cased before the compare.
    const String root = Upper(path.substr(0, path.find('\\')));
    for (const char* r : kRootNames)
        if (root == r) return path;
    return {};
}

// --- UTF-16LE, for hex(1) and hex(2) values ---------------------------------------------------

void AppendUtf8(String& out, uint32_t cp) {
    // Code point to 1 to 4 UTF-8 bytes; for example 0xE9 gives 0xC3 0xA9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The bytes of a string value; one terminating zero character is dropped.
String Utf16LeToUtf8(const std::string& bytes) {
    // Little-endian pairs; an odd last byte has no partner and is dropped.
    std::vector<uint16_t> units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    // Only one terminating zero goes; further zero characters stay in the text.
    if (!units.empty() && units.back() == 0) units.pop_back();
    String out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            u = 0xFFFD;
        }
        AppendUtf8(out, u);
    }
    return out;
}

// Text as UTF-16LE with a terminating zero; bytes that are not UTF-8 become U+FFFD.
std::string Utf8ToUtf16Le(const String& text) {
    // Each 16-bit unit is appended low byte first.
    std::string out;
    auto put = [&out](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            // Lead bytes 0x80 to 0xC1 need 0 and stay U+FFFD; bytes from 0xF5 up get 3 here but
            // are refused by the next test.
            const size_t need = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            // A sequence cut short by the end of the text is not decoded, so only its lead byte is
            // consumed.
            if (need && c < 0xF5 && i + need <= text.size()) {
                uint32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
                bool ok = true;
                for (size_t k = 1; k < need; ++k) {
                    const auto d = static_cast<unsigned char>(text[i + k]);
                    if ((d & 0xC0) != 0x80) ok = false;
                    v = (v << 6) | (d & 0x3F);
                }
                const uint32_t minimum = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
                // Overlong forms, surrogates and values above 0x10FFFF are refused; then only one
                // byte is consumed and the next byte is tried as a new start.
                if (ok && v >= minimum && v <= 0x10FFFF && !(v >= 0xD800 && v < 0xE000)) {
                    cp = v;
                    len = need;
                }
            }
        }
        // Above the BMP a surrogate pair is written: 0x1F600 gives D83D then DE00.
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
        i += len;
    }
    put(0);
    return out;
}

// --- parsing ----------------------------------------------------------------------------------

int HexDigit(char c) {
    // -1 marks a non-hex character; callers test for it before using the value.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted text starting at s[pos] == '"', with \\ and \" escapes; pos ends after the closing
// quote. False when it is not closed.
bool ParseQuoted(const String& s, size_t& pos, String& out) {
    out.clear();
    for (size_t i = pos + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[++i];
        } else {
            out += c;
        }
    }
    return false;
}

// "xx,xx,..." (possibly empty); false on anything else.
bool ParseBytes(const String& list, std::string& out) {
    out.clear();
    // An empty or blank list is valid and gives no bytes, as in "hex:".
    if (Trim(list).empty()) return true;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        const String tok = Trim(list.substr(start, comma == String::npos ? String::npos : comma - start));
        // Tokens hold one or two hex digits, so "a" is 0x0a; an empty token, as in "01,,02" or a
        // trailing comma, fails the whole list.
        if (tok.empty() || tok.size() > 2) return false;
        int v = 0;
        for (char c : tok) {
            const int d = HexDigit(c);
            if (d < 0) return false;
            v = v * 16 + d;
        }
        // Two hex digits at most, so v never exceeds 255.
        out += static_cast<char>(v);
        if (comma == String::npos) return true;
        start = comma + 1;
    }
}

// The value text after '='; false when it is not a value this file keeps.
bool ParseValue(const String& v, RegistryValue& out) {
    out = RegistryValue{};
    if (!v.empty() && v[0] == '"') {
        size_t pos = 0;
        if (!ParseQuoted(v, pos, out.Text) || pos != v.size()) return false;
        out.Type = TRegDataType::rdString;
        return true;
    }
    // The prefix must be lowercase "dword:" with no blanks after it.
    if (v.compare(0, 6, "dword:") == 0) {
        const String digits = v.substr(6);
        // At most eight hex digits, so n cannot overflow 32 bits.
        if (digits.empty() || digits.size() > 8) return false;
        uint32_t n = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) return false;
            n = n * 16 + static_cast<uint32_t>(d);
        }
        out.Type = TRegDataType::rdInteger;
        out.Dword = n;
        return true;
    }
    // Anything else, including "-" for a deleted value, is not kept.
    if (v.compare(0, 3, "hex") != 0) return false;
    size_t pos = 3;
    // Plain "hex:" means kind 3, binary.
    uint32_t kind = 3;
    if (pos < v.size() && v[pos] == '(') {
        const size_t close = v.find(')', pos);
        // "hex()" and type numbers longer than eight digits are refused, so kind fits in 32 bits.
        if (close == String::npos || close == pos + 1 || close - pos - 1 > 8) return false;
        kind = 0;
        for (size_t i = pos + 1; i < close; ++i) {
            const int d = HexDigit(v[i]);
            if (d < 0) return false;
            kind = kind * 16 + static_cast<uint32_t>(d);
        }
        pos = close + 1;
    }
    if (pos >= v.size() || v[pos] != ':') return false;
    std::string bytes;
    if (!ParseBytes(v.substr(pos + 1), bytes)) return false;
    if (kind == 1 || kind == 2) {
        out.Type = kind == 1 ? TRegDataType::rdString : TRegDataType::rdExpandString;
        out.Text = Utf16LeToUtf8(bytes);
    } else if (kind == 4 && bytes.size() == 4) {
        out.Type = TRegDataType::rdInteger;
        for (int i = 3; i >= 0; --i) out.Dword = (out.Dword << 8) | static_cast<unsigned char>(bytes[i]);
    } else {
        out.Type = kind == 3 ? TRegDataType::rdBinary : TRegDataType::rdUnknown;
        out.Kind = kind;
        out.Bytes = std::move(bytes);
    }
    return true;
}

// A line ends at CR, LF or CRLF; text after the last break is kept, while a final break adds no
// empty line.
std::vector<String> SplitLines(const std::string& text) {
    std::vector<String> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            // CRLF counts as one break, so no empty line appears between its two characters.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// --- writing ----------------------------------------------------------------------------------

String Quote(const String& s) {
    // The inverse of ParseQuoted: only backslash and quote are escaped.
    String q = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') q += '\\';
        q += c;
    }
    return q + '"';
}

// Lowercase two-digit hex bytes joined by commas, wrapped with a backslash and a two-space indent
// that ParseRegistryText joins back.
String HexList(const String& prefix, const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    String out = prefix;
    size_t col = prefix.size();
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
        col += 2;
        if (i + 1 < bytes.size()) {
            out += ',';
            ++col;
            // Long lists are wrapped as regedit wraps them.
            if (col > 76) {
                out += "\\\n  ";
                // The continuation line starts with two spaces, so counting starts again at 2.
                col = 2;
            }
        }
    }
    return out;
}

// The type number in lowercase hex, with no leading zeros: 26 gives "hex(1a):".
String HexKind(uint32_t kind) {
    static const char digits[] = "0123456789abcdef";
    String h;
    // do-while, so kind 0 still writes one digit: "hex(0):".
    do {
        h.insert(h.begin(), digits[kind & 15]);
        kind >>= 4;
    } while (kind);
    return "hex(" + h + "):";
}

// The name "" is written as @, the default value.
String FormatValue(const String& name, const RegistryValue& v) {
    String line = name.empty() ? String("@") : Quote(name);
    line += '=';
    switch (v.Type) {
    case TRegDataType::rdString:
        // A line break or zero character cannot stand in a quoted value.
        if (v.Text.find_first_of(String("\r\n\0", 3)) == String::npos) return line + Quote(v.Text);
        // Such text goes as hex(1) UTF-16LE bytes, which Utf16LeToUtf8 reads back to the same
        // text.
        return HexList(line + "hex(1):", Utf8ToUtf16Le(v.Text));
    case TRegDataType::rdExpandString:
        return HexList(line + "hex(2):", Utf8ToUtf16Le(v.Text));
    case TRegDataType::rdInteger: {
        char buf[16];
        // Always eight lowercase digits: 255 gives "dword:000000ff".
        std::snprintf(buf, sizeof buf, "dword:%08x", v.Dword);
        return line + buf;
    }
    default:
        // rdBinary and any value of kind 3 go as plain "hex:"; other types keep their own number.
        const bool binary = v.Type == TRegDataType::rdBinary || v.Kind == 3;
        return HexList(line + (binary ? String("hex:") : HexKind(v.Kind)), v.Bytes);
    }
}

// --- the file ---------------------------------------------------------------------------------

String DefaultProgramFilesDir() {
    // Only an absolute XDG_DATA_HOME is used; a relative or empty one falls back to the home
    // folder.
    const char* d = std::getenv("XDG_DATA_HOME");
    if (d && d[0] == '/') return d;
    return JoinPath(HomeDir(), ".local/share");
}

// Whether the machine default stands for the registry: there is no file at its path.
bool NoRegistryFile(const String& file) {
    struct stat st {};
    // Only a missing entry or a non-folder on the path counts as no file; other stat failures,
    // such as a refused search, go on to the access check.
    return ::stat(file.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

enum class Load { Ok, Refused };

// Clears data first, so a failed load never leaves old keys behind.
Load LoadRegistry(const String& file, RegistryData& data) {
    data = RegistryData{};
    // With no file, only the ProgramFilesDir default is present, and nothing is written to disk.
    if (NoRegistryFile(file)) {
        RegistryValue v;
        v.Type = TRegDataType::rdString;
        v.Text = DefaultProgramFilesDir();
        data.Create(kCurrentVersion).Set("ProgramFilesDir", v);
        return Load::Ok;
    }
    // Any other failure to reach the file (a folder on its path without search rights, say)
    // fails here too.
    if (::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) != 0) return Load::Refused;
    const std::string text = ReadWholeFile(file);
    try {
        ParseRegistryText(text, data);
    } catch (const ERegistryException&) {
        // The parser's message is replaced by one naming the file.
        throw ERegistryException("\"" + file + "\" is not a registry file");
    }
    return Load::Ok;
}

// Whether this process may replace the registry file.
bool MayReplace(const String& file) {
    // A file that does not exist yet needs no checks here.
    if (::access(file.c_str(), F_OK) != 0) return true;
    // The folder part keeps its trailing slash; "reg.reg" has no slash, npos + 1 is 0, and the
    // folder becomes ".".
    String dir = file.substr(0, file.find_last_of('/') + 1);
    if (dir.empty()) dir = ".";
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 &&
           ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Creates the folders leading to the file, then writes the full text through WriteFileAtomic.
void SaveRegistry(const String& file, const RegistryData& data) {
    const size_t slash = file.find_last_of('/');
    if (slash != String::npos && slash > 0) {
        std::error_code ec;
        // Errors go into ec and are not thrown here; a leading slash alone (slash == 0) needs no
        // folder.
        std::filesystem::create_directories(file.substr(0, slash), ec);
    }
    WriteFileAtomic(file, FormatRegistryText(data));
}

// Only these four roots can be opened; any other value makes OpenKey fail.
const char* RootName(HKEY root) {
    switch (root) {
    case HKEY::HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY::HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY::HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY::HKEY_USERS: return "HKEY_USERS";
    }
    return nullptr;
}

}  // namespace

// --- data -------------------------------------------------------------------------------------

const RegistryValue* RegistryKey::Find(const String& name) const {
    // Linear, case-insensitive search; the first match wins.
    for (const auto& [n, v] : Values)
        if (SameText(n, name)) return &v;
    return nullptr;
}

// Replacing in place keeps the value's position and first-written name spelling, so output order
// follows first appearance.
void RegistryKey::Set(const String& name, const RegistryValue& value) {
    for (auto& [n, v] : Values)
        if (SameText(n, name)) {
            v = value;
            return;
        }
    Values.emplace_back(name, value);
}

// Compares upper-cased paths, like the map keys.
bool RegistryData::KeyExists(const String& fullPath) const {
    const String u = Upper(fullPath);
    // A bare root name always exists, even in an empty registry.
    if (u.find('\\') == String::npos && !NormalKeyPath(u).empty()) return true;
    if (Keys.count(u)) return true;
    const String prefix = u + "\\";
    // Keys are sorted, so a stored child "A\\B" of "A" is the first entry at or after "A\\" when
    // it exists.
    const auto it = Keys.lower_bound(prefix);
    return it != Keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

// Unlike KeyExists, only a stored key is found; a key that exists only as a parent gives nullptr,
// and so its values read as missing.
const RegistryKey* RegistryData::Find(const String& fullPath) const {
    const auto it = Keys.find(Upper(fullPath));
    return it == Keys.end() ? nullptr : &it->second;
}

// The map holds one key per upper-cased path; Path keeps the spelling used when it was first
// created.
RegistryKey& RegistryData::Create(const String& fullPath) {
    RegistryKey& k = Keys[Upper(fullPath)];
    if (k.Path.empty()) k.Path = fullPath;
    return k;
}

// --- the file format --------------------------------------------------------------------------

void ParseRegistryText(const std::string& text, RegistryData& out) {
    // A UTF-8 byte order mark is skipped before lines are split.
    const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::vector<String> lines = SplitLines(bom ? text.substr(3) : text);
    size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    // Blank text leaves out unchanged and raises nothing.
    if (i == lines.size()) return;
    const String header = Trim(lines[i]);
    if (header != kHeader5 && header != kHeader4) throw ERegistryException("Not a registry file");
    RegistryKey* current = nullptr;
    for (++i; i < lines.size(); ++i) {
        String line = Trim(lines[i]);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            current = nullptr;
            const size_t close = line.rfind(']');
            // "[]", a line without "]" and deletions "[-key]" are skipped, and so are their
            // values, since current is now null.
            if (close == String::npos || close < 2 || line[1] == '-') continue;
            const String path = NormalKeyPath(line.substr(1, close - 1));
            if (!path.empty()) current = &out.Create(path);
            continue;
        }
        if (line[0] != '"' && line[0] != '@') continue;
        String name;  // @ is the default value, named ""
        size_t pos = line[0] == '@' ? 1 : 0;
        // A quoted name that does not close skips the line.
        if (pos == 0 && !ParseQuoted(line, pos, name)) continue;
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        if (pos >= line.size() || line[pos] != '=') continue;
        ++pos;
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        String value = line.substr(pos);
        // A byte list goes on over the following lines while a line ends in a backslash.
        if (value.compare(0, 3, "hex") == 0) {
            // Only hex values continue; a joined line is trimmed, so the indent written by HexList
            // disappears.
            while (!value.empty() && value.back() == '\\' && i + 1 < lines.size()) {
                value.pop_back();
                value += Trim(lines[++i]);
            }
        }
        RegistryValue v;
        // A value outside a valid section, or one ParseValue refuses, is dropped; a later one of
        // the same name replaces an earlier one.
        if (current && ParseValue(value, v)) current->Set(name, v);
    }
}

// Each key gets a section even when it holds no values, so created keys survive a save and reload.
std::string FormatRegistryText(const RegistryData& data) {
    std::string out = String(kHeader5) + "\n";
    for (const auto& [upper, key] : data.Keys) {
        out += "\n[" + key.Path + "]\n";
        for (const auto& [name, value] : key.Values) out += FormatValue(name, value) + "\n";
    }
    return out;
}

// --- TRegistry --------------------------------------------------------------------------------

String RegistryFilePath() {
    // A set, non-empty variable wins over the default path.
    const char* p = std::getenv("BRINDLEMOOR_REGISTRY");
    if (p && *p) return p;
    return JoinPath(HomeDir(), ".config/brindlemoor/registry.reg");
}

// Does nothing once any file or other entry exists at the registry path.
void ProvideDefaultProgramFilesDir() {
    if (!NoRegistryFile(RegistryFilePath())) return;
    const String dir = DefaultProgramFilesDir();
    // Each missing level in turn, so that the parents made get the same private mode.
    for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
        // When end is npos, substr takes the whole dir, so the last level is made before the loop
        // stops.
        const String level = dir.substr(0, end);
        // An empty segment from "//" ends in '/' and is skipped; any mkdir failure other than an
        // existing folder stops the whole walk.
        if (!level.empty() && level.back() != '/' && ::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return;
        if (end == String::npos) return;
    }
}

TRegistry::TRegistry(uint32_t access) : Access(access) {}
TRegistry::~TRegistry() = default;

// Loads the file afresh each time; on any failure the previously open key and its data stay as
// they were.
bool TRegistry::OpenKey(const String& key, bool canCreate) {
    const char* root = RootName(RootKey);
    if (!root) return false;
    // "\\X" is taken from the root; "Y" with "Software\\A" open gives "Software\\A\\Y"; "" reopens
    // the current key; a relative key with none open is taken from the root.
    String rel = key;
    if (!rel.empty() && rel[0] == '\\') {
        rel.erase(0, 1);
    } else if (open_ && !path_.empty() && !rel.empty()) {
        rel = path_ + "\\" + rel;
    } else if (open_ && rel.empty()) {
        rel = path_;
    }
    while (!rel.empty() && rel.back() == '\\') rel.pop_back();
    // A bare root is a valid key, opened when rel is empty.
    const String full = NormalKeyPath(rel.empty() ? String(root) : String(root) + "\\" + rel);
    if (full.empty()) return false;

    const String file = RegistryFilePath();
    const bool wantWrite = (Access & kWriteAccess) != 0;
    // Loaded into a new object so that data_ changes only on success.
    auto data = std::make_unique<RegistryData>();
    // The file must be readable even to create a key.
    if (LoadRegistry(file, *data) == Load::Refused) return false;
    if (wantWrite && !MayReplace(file)) return false;
    if (!data->KeyExists(full)) {
        if (!canCreate || !wantWrite) return false;
        data->Create(full);
        SaveRegistry(file, *data);
    }
    // The copy taken here answers reads until the next write or open, so later changes by other
    // processes are not seen.
    data_ = std::move(data);
    open_ = true;
    writable_ = wantWrite;
    path_ = rel;
    full_ = full;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const String& key) {
    // Access stays KEY_READ after this call, so later OpenKey calls open without write access.
    Access = KEY_READ;
    return OpenKey(key, false);
}

// Drops the loaded data; reads then find nothing and writes raise.
void TRegistry::CloseKey() {
    open_ = false;
    writable_ = false;
    path_.clear();
    full_.clear();
    data_.reset();
}

// Looks up the current key in the copy loaded by OpenKey or the last Write.
const RegistryValue* TRegistry::Find(const String& name) const {
    if (!open_ || !data_) return nullptr;
    const RegistryKey* k = data_->Find(full_);
    return k ? k->Find(name) : nullptr;
}

bool TRegistry::ValueExists(const String& name) const { return Find(name) != nullptr; }

TRegDataType TRegistry::GetDataType(const String& name) const {
    const RegistryValue* v = Find(name);
    return v ? v->Type : TRegDataType::rdUnknown;
}

String TRegistry::ReadString(const String& name) const {
    const RegistryValue* v = Find(name);
    if (!v) return {};
    if (v->Type != TRegDataType::rdString && v->Type != TRegDataType::rdExpandString)
        throw ERegistryException("Invalid data type for '" + name + "'");
    // Text from hex(1) may hold zero characters, so only the part before the first is returned.
    return v->Text.substr(0, v->Text.find('\0'));
}

int32_t TRegistry::ReadInteger(const String& name) const {
    const RegistryValue* v = Find(name);
    if (!v) throw ERegistryException("Failed to get data for '" + name + "'");
    if (v->Type != TRegDataType::rdInteger)
        throw ERegistryException("Invalid data type for '" + name + "'");
    // The stored bits are kept: 0xFFFFFFFF reads as -1.
    return static_cast<int32_t>(v->Dword);
}

void TRegistry::Write(const String& name, const RegistryValue& value) {
    // Names are written quoted on one line, so line breaks and zero characters are refused.
    if (!open_ || !writable_ || name.find_first_of(String("\r\n\0", 3)) != String::npos)
        throw ERegistryException("Failed to set data for '" + name + "'");
    // Merge into the file as it is now, so writes of other processes are kept.
    const String file = RegistryFilePath();
    auto data = std::make_unique<RegistryData>();
    // The same file checks as OpenKey, repeated because the file may have changed since the key
    // was opened.
    if (LoadRegistry(file, *data) == Load::Refused || !MayReplace(file))
        throw ERegistryException("Failed to set data for '" + name + "'");
    data->Create(full_).Set(name, value);
    SaveRegistry(file, *data);
    data_ = std::move(data);
}

void TRegistry::WriteString(const String& name, const String& value) {
    RegistryValue v;
    v.Type = TRegDataType::rdString;
    v.Text = value;
    Write(name, v);
}

void TRegistry::WriteExpandString(const String& name, const String& value) {
    RegistryValue v;
    v.Type = TRegDataType::rdExpandString;
    v.Text = value;
    Write(name, v);
}

void TRegistry::WriteInteger(const String& name, int32_t value) {
    RegistryValue v;
    v.Type = TRegDataType::rdInteger;
    // Negative values keep their bits: -1 is saved as "dword:ffffffff".
    v.Dword = static_cast<uint32_t>(value);
    Write(name, v);
}

}  // namespace vcl
