#include "vcl/graphics.h"

#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

namespace vcl {

namespace {

ResourceProvider& Provider() {
    static ResourceProvider p;
    return p;
}

struct CacheEntry {
    off_t size;
    int64_t mtimeNs;
    ino_t inode;
    std::shared_ptr<TGraphic> graphic;
};

std::unordered_map<std::string, CacheEntry>& Cache() {
    static std::unordered_map<std::string, CacheEntry> c;
    return c;
}

String Lower(String s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::shared_ptr<TGraphic> DecodeByExtension(const String& path, const std::string& bytes) {
    const auto dot = path.find_last_of('.');
    const String ext = dot == String::npos ? String() : Lower(path.substr(dot));
    if (ext == ".jpg" || ext == ".jpeg") return DecodeJpeg(bytes);
    if (ext == ".png") return DecodePng(bytes);
    if (ext == ".bmp") return DecodeBmp(bytes);
    if (ext == ".gif") return DecodeGif(bytes);
    throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
}

}  // namespace

void SetResourceProvider(ResourceProvider provider) { Provider() = std::move(provider); }

std::optional<std::string> LoadResource(const String& name) {
    if (!Provider()) return std::nullopt;
    return Provider()(name);
}

void ClearPictureCache() { Cache().clear(); }

void TPicture::LoadFromFile(const String& winPath) {
    const String path = NativePath(winPath);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) RaiseOpenError(ExpandFileName(winPath), errno);
    const int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const String key = ExpandFileName(winPath);
    auto& cache = Cache();
    auto it = cache.find(key);
    std::shared_ptr<TGraphic> g;
    if (it != cache.end() && it->second.size == st.st_size && it->second.mtimeNs == mtime &&
        it->second.inode == st.st_ino) {
        g = it->second.graphic;
    } else {
        g = DecodeByExtension(path, ReadWholeFile(winPath));
        cache[key] = CacheEntry{st.st_size, mtime, st.st_ino, g};
    }
    graphic_ = std::move(g);
    fileName_ = winPath;
    storedName_.clear();
    Changed();
}

void TPicture::SetStored(const String& resourceName) {
    storedName_ = resourceName;
    fileName_.clear();
    graphic_.reset();
    Changed();
}

void TPicture::SetBitmap(std::shared_ptr<TGraphic> bitmap) {
    graphic_ = std::move(bitmap);
    fileName_.clear();
    storedName_.clear();
    Changed();
}

void TPicture::Clear() {
    graphic_.reset();
    fileName_.clear();
    storedName_.clear();
    Changed();
}

std::shared_ptr<TGraphic> TPicture::Graphic() const {
    if (!graphic_ && !storedName_.empty()) {
        if (auto bytes = LoadResource(storedName_)) {
            try {
                graphic_ = DecodeByExtension(storedName_, *bytes);
            } catch (const Exception&) {
                graphic_.reset();
            }
        }
    }
    return graphic_;
}

void TPicture::Changed() {
    ++generation_;
    if (OnChange) OnChange();
}

}  // namespace vcl
