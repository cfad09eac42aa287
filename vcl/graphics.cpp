/*
 * Maps system colours to plain RGB, holds the stored-picture provider and implements TPicture.
 * Each TPicture setter keeps one source at most (file, stored name or bitmap), clears the others
 * and calls Changed to bump the generation. Graphic decodes a stored picture only when first asked
 * for it.
 */
#include "vcl/graphics.h"

#include "vcl/picture_files.h"

namespace vcl {

namespace {

ResourceProvider& Provider() {
    static ResourceProvider p;
    return p;
}

}  // namespace

TColor ColorToRGB(TColor c) {
    switch (c) {
    case clWindow:
        return clWhite;
    case clBtnFace:
        return 0xF0F0F0;
    case clWindowText:
        return clBlack;
    default:
        // A system colour not listed above reads as black: clSystemColor|3 gives clBlack, while a
        // plain colour such as clRed passes through unchanged.
        return IsSystemColor(c) ? clBlack : c;
    }
}

void SetResourceProvider(ResourceProvider provider) { Provider() = std::move(provider); }

std::optional<std::string> LoadResource(const String& name) {
    // With no provider set, no stored picture can be found.
    if (!Provider()) return std::nullopt;
    return Provider()(name);
}

void ClearPictureCache() { PictureFiles::Instance().Clear(); }

PictureEventScope::PictureEventScope() { PictureFiles::Instance().BeginEvent(); }
PictureEventScope::~PictureEventScope() { PictureFiles::Instance().EndEvent(); }

void TPicture::LoadFromFile(const String& winPath) {
    // The load runs before the names change, so a raised EFOpenError leaves the old picture
    // intact.
    graphic_ = PictureFiles::Instance().Load(winPath);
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
                graphic_ = DecodePicture(storedName_, *bytes);
            } catch (const Exception&) {
                // A failed decode stays empty, so every later call tries the decode again.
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
