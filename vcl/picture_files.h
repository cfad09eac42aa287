// Picture files by path: decoded once per file identity, and checked on disk at every load,
// except that inside one dispatched event a file already checked and untouched since (the
// kernel's inotify reports every change) is taken as it is.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vcl/graphics.h"

namespace vcl {

class PictureFiles {
public:
    static PictureFiles& Instance();
    ~PictureFiles();

    // The decoded picture of a file: EFOpenError when it cannot be opened, EInvalidGraphic
    // when it is no picture of its kind.
    std::shared_ptr<TGraphic> Load(const String& winPath);
    void Clear();
    void BeginEvent();
    void EndEvent();

private:
    PictureFiles();
    struct Identity {
        dev_t dev;
        ino_t inode;
        off_t size;
        int64_t mtimeNs;
        bool operator==(const Identity&) const = default;
    };
    struct Entry {
        Identity id;
        std::shared_ptr<TGraphic> graphic;
        bool trusted = false;  // no change reported since it was checked
        // The watched folders along the path, each with the name of the next component.
        std::vector<std::pair<int, std::string>> links;
    };
    // Reads every change reported since the last call and withdraws trust where it matters.
    void Drain();
    bool Watch(const std::string& path, const std::string& cwd, Entry& entry);
    static std::string Absolute(const std::string& path, const std::string& cwd);

    int inotify_ = -1;
    std::unordered_map<std::string, int> dirWatches_;  // absolute folder -> watch
    std::unordered_map<std::string, Entry> entries_;   // absolute path -> entry
    int depth_ = 0;
    uint64_t serial_ = 0;
    uint64_t drained_ = ~uint64_t(0);
    std::string eventCwd_;
};

}  // namespace vcl
