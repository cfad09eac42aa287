// Objects, string lists and components.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/sysutils.h"

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift state bits.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16,
                             ssMiddle = 32, ssDouble = 64;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TMouseEvent = std::function<void(TObject* sender, TMouseButton, TShiftState, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState, int x, int y)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

// An ordered list of text lines.
//
// Loading takes CR, LF and CR LF as line ends; saving writes CR LF between lines and ends
// with a line break exactly when the loaded text did (a list built in code ends with one), or
// when its last line is empty (so that line is read back).
// Saving replaces the file atomically.
class TStrings : public TObject {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    int Count() const { return static_cast<int>(lines_.size()); }
    const String& operator[](int i) const { return lines_.at(static_cast<size_t>(i)); }
    const String& Strings(int i) const { return (*this)[i]; }
    // A line past the end (or before the start) reads as the empty text.
    String Line(int i) const;
    // Replaces line i; a line that does not exist is not written and none is added.
    void SetLine(int i, const String& s);

    virtual int Add(const String& s);
    virtual void Insert(int i, const String& s);
    virtual void Delete(int i);
    virtual void Clear();
    virtual void Put(int i, const String& s);
    void Assign(const TStrings& other);
    const std::vector<String>& Lines() const { return lines_; }

    // Text with CR LF after every line (the platform's Text property).
    String Text() const;
    void SetText(const String& text);
    bool EndsWithLineBreak() const { return trailingBreak_; }

    void LoadFromFile(const String& winPath);
    void SaveToFile(const String& winPath) const;
    // The bytes SaveToFile writes.
    String SaveText() const;

    std::function<void()> OnChange;

protected:
    void Changed() {
        if (OnChange) OnChange();
    }
    std::vector<String> lines_;
    bool trailingBreak_ = true;
};

using TStringList = TStrings;

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    String Name;
    TComponent* Owner() const { return owner_; }
    // The component owned by this one with the given name (exact, as the platform compares
    // names case-insensitively only for ASCII letters we do the same), or nullptr.
    TComponent* FindComponent(const String& name) const;
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int i) const { return components_.at(static_cast<size_t>(i)); }

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

}  // namespace vcl
