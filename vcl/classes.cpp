/*
 * Implements the string list and component ownership declared in vcl/classes.h. In this file,
 * TStrings edits its vector only through Add, Insert, Delete, Clear and Put, so OnChange fires
 * once per edit; Assign and SetText are built from Clear and Add and fire it once per line added.
 * TComponent links itself into its owner's list when constructed. When destroyed, it deletes
 * everything it owns, then unlinks itself from its owner.
 */
#include "vcl/classes.h"

#include <algorithm>
#include <strings.h>

namespace vcl {

String TStrings::Line(int i) const {
    if (i < 0 || i >= Count()) return String();
    return lines_[static_cast<size_t>(i)];
}

void TStrings::SetLine(int i, const String& s) {
    if (i < 0 || i >= Count()) return;
    Put(i, s);
}

int TStrings::Add(const String& s) {
    lines_.push_back(s);
    Changed();
    return Count() - 1;
}

void TStrings::Insert(int i, const String& s) {
    // Insert accepts i equal to Count, which appends; Delete and Put accept only existing lines.
    if (i < 0 || i > Count()) throw Exception("List index out of bounds (" + IntToStr(i) + ")");
    lines_.insert(lines_.begin() + i, s);
    Changed();
}

void TStrings::Delete(int i) {
    if (i < 0 || i >= Count()) throw Exception("List index out of bounds (" + IntToStr(i) + ")");
    lines_.erase(lines_.begin() + i);
    Changed();
}

void TStrings::Clear() {
    // A list that is already empty does not fire OnChange.
    if (lines_.empty()) return;
    lines_.clear();
    Changed();
}

void TStrings::Put(int i, const String& s) {
    if (i < 0 || i >= Count()) throw Exception("List index out of bounds (" + IntToStr(i) + ")");
    lines_[static_cast<size_t>(i)] = s;
    Changed();
}

void TStrings::Assign(const TStrings& other) {
    // Self-assignment returns early; otherwise Clear would empty the source before it is copied.
    if (&other == this) return;
    Clear();
    for (const auto& l : other.lines_) Add(l);
    trailingBreak_ = other.trailingBreak_;
}

String TStrings::Text() const {
    String t;
    for (const auto& l : lines_) {
        t += l;
        t += "\r\n";
    }
    return t;
}

void TStrings::SetText(const String& text) {
    Clear();
    String cur;
    bool pending = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // A CR followed by LF counts as one break, so "a\r\n\nb" gives the lines a, an empty
            // line, b.
            Add(cur);
            cur.clear();
            pending = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
            pending = true;
        }
    }
    // A last line with no break after it is still kept: "a\nb" gives a and b, with trailingBreak_
    // false.
    if (pending) Add(cur);
    trailingBreak_ = text.empty() || text.back() == '\r' || text.back() == '\n';
}

void TStrings::LoadFromFile(const String& winPath) { SetText(ReadWholeFile(winPath)); }

String TStrings::SaveText() const {
    String t;
    for (size_t i = 0; i < lines_.size(); ++i) {
        t += lines_[i];
        // An empty last line needs its break even in a text without a final one: left out,
        // the line would be gone when the file is read again.
        if (i + 1 < lines_.size() || trailingBreak_ || lines_[i].empty()) t += "\r\n";
    }
    return t;
}

void TStrings::SaveToFile(const String& winPath) const { WriteFileAtomic(winPath, SaveText()); }

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    // Owned components go first, newest first, as the platform frees them.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // owner_ is cleared first, so the child's destructor skips searching this list for itself
        // after it has already been popped.
        c->owner_ = nullptr;
        components_.pop_back();
        delete c;
    }
    if (owner_) {
        auto& v = owner_->components_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

TComponent* TComponent::FindComponent(const String& name) const {
    // An empty name matches nothing, not even a component whose Name is empty; comparing the sizes
    // first rejects different lengths before strcasecmp runs.
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (c->Name.size() == name.size() && ::strcasecmp(c->Name.c_str(), name.c_str()) == 0)
            return c;
    return nullptr;
}

}  // namespace vcl
