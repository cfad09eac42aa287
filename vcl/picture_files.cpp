/*
 * Loads picture files by path, keeping each decoded picture in a cache keyed by absolute path
 * together with the file's identity (device, inode, size, modification time) and the inotify
 * watches on every folder along its path. Outside an event, Load always stats the file and reuses
 * the cached picture only when the identity still matches. Inside events bracketed by BeginEvent
 * and EndEvent, the first Load after serial_ changes drains the inotify reports and captures the
 * current folder once. After that, an entry still trusted is returned without touching the disk.
 * Drain withdraws trust where a watched folder reports a change to the next name on an entry's
 * path, and drops the watches below a changed name.
 */
#include "vcl/picture_files.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

namespace {

// Covers content and attribute changes, names appearing, vanishing or moving inside a watched
// folder, and the folder itself being deleted or moved.
constexpr uint32_t kWatchMask = IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

String Lower(String s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// The extension runs from the last dot, lowercased, unless that dot lies before the last slash:
// "a.b/pic.PNG" gives ".png", while "a.b/pic" gives an empty extension and raises EInvalidGraphic.
std::shared_ptr<TGraphic> DecodePicture(const String& name, const std::string& bytes) {
    const auto dot = name.find_last_of('.');
    const auto slash = name.find_last_of('/');
    const String ext = dot == String::npos || (slash != String::npos && dot < slash) ? String()
                                                                                     : Lower(name.substr(dot));
    if (ext == ".jpg" || ext == ".jpeg") return DecodeJpeg(bytes);
    if (ext == ".png") return DecodePng(bytes);
    if (ext == ".bmp") return DecodeBmp(bytes);
    if (ext == ".gif") return DecodeGif(bytes);
    throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
}

PictureFiles& PictureFiles::Instance() {
    static PictureFiles files;
    return files;
}

// When this fails inotify_ stays negative, Watch returns false and no entry is ever trusted, so
// every load checks the disk.
PictureFiles::PictureFiles() { inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }

PictureFiles::~PictureFiles() {
    if (inotify_ >= 0) ::close(inotify_);
}

void PictureFiles::Clear() {
    entries_.clear();
    for (const auto& [dir, wd] : dirWatches_) ::inotify_rm_watch(inotify_, wd);
    dirWatches_.clear();
    if (inotify_ >= 0) {
        // Reports still queued for removed watches are read and dropped.
        char buf[4096];
        while (::read(inotify_, buf, sizeof buf) > 0) {
        }
    }
}

// depth_ counts nested events; changing serial_ makes the next Load inside this event drain again.
void PictureFiles::BeginEvent() {
    ++depth_;
    ++serial_;
}

void PictureFiles::EndEvent() {
    --depth_;
    // The event that a nested one interrupted checks again: time has passed.
    ++serial_;
}

// With cwd "/", "pics/a.png" gives "/pics/a.png"; with cwd "/home/u" it gives
// "/home/u/pics/a.png".
std::string PictureFiles::Absolute(const std::string& path, const std::string& cwd) {
    if (!path.empty() && path[0] == '/') return path;
    return cwd == "/" ? "/" + path : cwd + "/" + path;
}

void PictureFiles::Drain() {
    if (inotify_ < 0) return;
    // Aligned so the cast below is valid; each record is the header plus ev->len name bytes, which
    // is the step off takes.
    alignas(inotify_event) char buf[16384];
    for (;;) {
        const ssize_t n = ::read(inotify_, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
            off += ssize_t(sizeof(inotify_event) + ev->len);
            // These reports concern the watch as a whole, so every entry linked through it loses
            // trust whatever the name.
            const bool whole = (ev->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0;
            const std::string name = ev->len ? std::string(ev->name) : std::string();
            // An overflowed queue may have lost reports, so every entry must be checked on disk
            // again.
            if (ev->mask & IN_Q_OVERFLOW) {
                for (auto& [path, e] : entries_) e.trusted = false;
                continue;
            }
            for (auto& [path, e] : entries_) {
                if (!e.trusted) continue;  // a few hundred pictures at most
                for (const auto& [wd, child] : e.links)
                    if (wd == ev->wd && (whole || child == name)) {
                        e.trusted = false;
                        break;
                    }
            }
            // The kernel has removed this watch; dropping its map entry makes a later Watch add it
            // afresh.
            if (ev->mask & IN_IGNORED) {
                for (auto it = dirWatches_.begin(); it != dirWatches_.end(); ++it)
                    if (it->second == ev->wd) {
                        dirWatches_.erase(it);
                        break;
                    }
            } else if (!name.empty()) {
                // A name that changed may be a folder or a link on someone's way: the watches
                // below it follow what it was, so they are dropped and set up afresh.
                std::string sub;
                // If "/a" is watched and reports "b", sub is "/a/b": watches on "/a/b" and
                // "/a/b/c" go, but "/a/bc" stays because the prefix includes the slash.
                for (const auto& [dir, wd] : dirWatches_)
                    if (wd == ev->wd) sub = (dir == "/" ? "" : dir) + "/" + name;
                if (!sub.empty())
                    for (auto it = dirWatches_.begin(); it != dirWatches_.end();) {
                        if (it->first == sub || it->first.rfind(sub + "/", 0) == 0) {
                            ::inotify_rm_watch(inotify_, it->second);
                            it = dirWatches_.erase(it);
                        } else {
                            ++it;
                        }
                    }
            }
        }
    }
}

// Links pair each folder's watch with the next component: "x/y.png" under cwd "/w" gives ("/w",
// "x") and ("/w/x", "y.png"). Empty and "." components are skipped, and the first failed watch
// returns false.
bool PictureFiles::Watch(const std::string& path, const std::string& cwd, Entry& entry) {
    entry.links.clear();
    if (inotify_ < 0) return false;
    // Every folder on the way to the file, from the current folder for a relative path (only
    // names below it can change what the path means) or from the root.
    const bool relative = path.empty() || path[0] != '/';
    std::string dir = relative ? cwd : std::string("/");
    size_t pos = relative ? 0 : 1;
    // The bound includes size so the component after the last slash is handled; a trailing slash
    // yields an empty child, which is skipped.
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        const std::string child = path.substr(pos, next - pos);
        pos = next + 1;
        if (child.empty() || child == ".") continue;
        int wd = -1;
        if (auto it = dirWatches_.find(dir); it != dirWatches_.end()) {
            wd = it->second;
        } else {
            wd = ::inotify_add_watch(inotify_, dir.c_str(), kWatchMask);
            if (wd < 0) return false;
            dirWatches_[dir] = wd;
        }
        entry.links.emplace_back(wd, child);
        dir = dir == "/" ? "/" + child : dir + "/" + child;
    }
    return !entry.links.empty();
}

std::shared_ptr<TGraphic> PictureFiles::Load(const String& winPath) {
    const String path = NativePath(winPath);
    const bool inEvent = depth_ > 0;
    std::string cwd;
    if (inEvent) {
        // drained_ starts at all ones, so the first Load of the first event always drains.
        if (drained_ != serial_) {
            Drain();
            drained_ = serial_;
            eventCwd_ = GetCurrentDir();
        }
        cwd = eventCwd_;
        if (auto it = entries_.find(Absolute(path, cwd)); it != entries_.end() && it->second.trusted)
            return it->second.graphic;
    } else {
        cwd = GetCurrentDir();
    }
    const std::string absolute = Absolute(path, cwd);

    // The watches come first, so no change after the check below can go unreported.
    Entry fresh;
    const bool watched = Watch(path, cwd, fresh);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) RaiseOpenError(ExpandFileName(winPath), errno);
    if (S_ISDIR(st.st_mode)) RaiseOpenError(ExpandFileName(winPath), EISDIR);
    const Identity id{st.st_dev, st.st_ino, st.st_size,
                      int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};

    auto it = entries_.find(absolute);
    // Unchanged file: the cached picture is kept, links are replaced by the fresh ones, and trust
    // follows whether watching succeeded.
    if (it != entries_.end() && it->second.id == id) {
        it->second.links = std::move(fresh.links);
        it->second.trusted = watched;
        return it->second.graphic;
    }
    fresh.id = id;
    // Another path to the same unchanged file shares its decoded picture.
    for (const auto& [p, e] : entries_)
        if (e.id == id) {
            fresh.graphic = e.graphic;
            break;
        }
    // Decoding or reading may throw; then nothing is stored for this path.
    if (!fresh.graphic) fresh.graphic = DecodePicture(path, ReadWholeFile(winPath));
    fresh.trusted = watched;
    auto& slot = entries_[absolute];
    slot = std::move(fresh);
    return slot.graphic;
}

}  // namespace vcl
