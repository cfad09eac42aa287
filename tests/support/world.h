// A temporary current folder holding the files a main window reads at start.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// The generated pictures of the build: <build>/art/pics. Tests know the build folder at
// compile time; benchmarks find it from their own place, <build>/bench.
inline fs::path PicturesDir() {
#ifdef BRINDLEMOOR_BINARY_DIR
    return fs::path(BRINDLEMOOR_BINARY_DIR) / "art" / "pics";
#else
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "art" / "pics";
#endif
}

// A temporary folder that becomes the current folder for the test's life.
class TempCwd {
public:
    TempCwd() {
        char tmpl[] = "/tmp/brindlemoor-test-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    ~TempCwd() {
        std::error_code ec;
        fs::current_path(old_, ec);
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    const fs::path& Path() const { return dir_; }

private:
    fs::path dir_, old_;
};

inline void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

inline std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Lines joined with CR LF, with a final line break.
inline std::string CrLf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// The 50 lines of a settings file: parameters 5, 5, 5, 50, partner id, carried 539, 228.
inline std::vector<std::string> DefaultSettingsLines() {
    std::vector<std::string> v;
    for (int i = 0; i < 37; ++i) v.push_back(std::to_string(100 + i));
    v.insert(v.end(), {"625", "215", "0", "0", "2", "5", "5", "5", "50",
                       "0123456789abcdef0123456789abcdef", "", "539", "228"});
    return v;
}

// 37 signatures and the offsets 280, 380.
inline std::vector<std::string> DefaultCasinoLines(int table) {
    std::vector<std::string> v;
    for (int n = 0; n <= 36; ++n) v.push_back(std::to_string(1000 * table + n));
    v.push_back("280");
    v.push_back("380");
    return v;
}

// Writes settings.txt and casi1..4.txt and links the generated pictures as "pics".
inline void LayShippedFiles(const fs::path& dir) {
    WriteFile(dir / "settings.txt", CrLf(DefaultSettingsLines()));
    for (int t = 1; t <= 4; ++t)
        WriteFile(dir / ("casi" + std::to_string(t) + ".txt"), CrLf(DefaultCasinoLines(t)));
    fs::create_directory_symlink(PicturesDir(), dir / "pics");
}

// Copies the generated pictures as a real folder (for tests that remove or break one).
inline void CopyPictures(const fs::path& dir) {
    fs::remove(dir / "pics");
    fs::copy(PicturesDir(), dir / "pics");
}

}  // namespace testsupport
