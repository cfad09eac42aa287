#include "vcl/dialog_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vcl {

namespace {

constexpr size_t npos = std::string::npos;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

// C's isspace: what separates the words of a box's text (not IsBlank's space or tab).
bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
constexpr std::array<char, 6> kWhiteSpace = {' ', '\t', '\n', '\r', '\v', '\f'};
constexpr std::array<char, 8> kWhiteSpaceOrSeparator = {' ', '\t', '\n', '\r', '\v', '\f', '/', '\\'};

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the UTF-8 sequence a byte starts; 1 for any byte that starts none.
size_t SequenceLength(char c) {
    const auto lead = static_cast<unsigned char>(c);
    return lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The first of the n bytes at p that is one of `set`, or n. Sixteen bytes a step where the
// machine has SSE2, so that a value of hundreds of megabytes is read at the speed of memory.
template <size_t K>
size_t FindAny(const char* p, size_t n, const std::array<char, K>& set) {
    size_t i = 0;
#ifdef __SSE2__
    __m128i wanted[K];
    for (size_t k = 0; k < K; ++k) wanted[k] = _mm_set1_epi8(set[k]);
    const auto hits = [&](size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        __m128i hit = _mm_cmpeq_epi8(bytes, wanted[0]);
        for (size_t k = 1; k < K; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, wanted[k]));
        return hit;
    };
    for (; i + 64 <= n; i += 64) {
        const __m128i any = _mm_or_si128(_mm_or_si128(hits(i), hits(i + 16)), _mm_or_si128(hits(i + 32), hits(i + 48)));
        if (_mm_movemask_epi8(any)) break;
    }
    for (; i + 16 <= n; i += 16)
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits(i))))
            return i + static_cast<size_t>(__builtin_ctz(mask));
#endif
    for (; i < n; ++i)
        for (const char c : set)
            if (p[i] == c) return i;
    return n;
}

// A text held in pieces and read as one, so that an error's text need not be put together
// from a huge value first. An error's text ends at its first NUL, as the box reads what().
class Text {
public:
    Text(std::span<const std::string_view> pieces, bool endsAtNul) : endsAtNul_(endsAtNul) {
        for (const std::string_view piece : pieces)
            if (!piece.empty()) {
                pieces_.push_back({piece, size_});
                size_ += piece.size();
            }
    }
    size_t size() const { return size_; }
    char operator[](size_t i) const {
        const Piece& p = PieceAt(i);
        return p.bytes[i - p.start];
    }
    bool End(size_t i) const { return i >= size_ || (endsAtNul_ && (*this)[i] == '\0'); }
    // The first place at or after `from` that holds one of `set`, or where the text ends.
    template <size_t K>
    size_t Find(size_t from, const std::array<char, K>& set) const {
        std::array<char, K + 1> orNul{};  // a NUL ends the text or is passed over
        std::copy(set.begin(), set.end(), orNul.begin());
        while (from < size_) {
            const Piece& p = PieceAt(from);
            const size_t offset = from - p.start;
            from = p.start + offset + FindAny(p.bytes.data() + offset, p.bytes.size() - offset, orNul);
            if (from == p.start + p.bytes.size()) continue;
            if ((*this)[from] != '\0' || endsAtNul_) return from;
            ++from;
        }
        return size_;
    }
    void Append(std::string& out, size_t begin, size_t end) const {
        while (begin < end) {
            const Piece& p = PieceAt(begin);
            const size_t n = std::min(end, p.start + p.bytes.size()) - begin;
            out.append(p.bytes.substr(begin - p.start, n));
            begin += n;
        }
    }

private:
    struct Piece {
        std::string_view bytes;
        size_t start;
    };
    const Piece& PieceAt(size_t i) const {
        size_t k = pieces_.size() - 1;
        while (pieces_[k].start > i) --k;
        return pieces_[k];
    }
    std::vector<Piece> pieces_;
    size_t size_ = 0;
    bool endsAtNul_;
};

// Characters, on a Text or on a plain string alike.

// The end of the character that starts at i: a UTF-8 sequence whole, any other byte alone.
// Only continuation bytes are taken, so a character never reaches past an ASCII byte.
template <class Bytes>
size_t CharEnd(const Bytes& s, size_t i) {
    const size_t length = SequenceLength(s[i]);
    size_t end = i + 1;
    while (end < s.size() && end < i + length && IsContinuation(s[end])) ++end;
    return end;
}

// The offset n characters on from begin, or end when fewer lie before it.
template <class Bytes>
size_t Advance(const Bytes& s, size_t begin, size_t end, size_t n) {
    for (; begin < end && n > 0; --n) begin = CharEnd(s, begin);
    return std::min(begin, end);
}

// The number of characters in [begin, end), counted up to limit + 1 at most.
template <class Bytes>
size_t Chars(const Bytes& s, size_t begin, size_t end, size_t limit = npos) {
    size_t n = 0;
    for (; begin < end && n <= limit; ++n) begin = CharEnd(s, begin);
    return n;
}

// The start of the character that ends at p, counting characters from begin: found from the
// few bytes before p, so the end of a huge value is reached without reading its middle.
size_t CharStart(const Text& s, size_t begin, size_t p) {
    for (size_t back = 1; back <= 4 && back <= p - begin; ++back) {
        const char c = s[p - back];
        if (!IsContinuation(c)) return SequenceLength(c) >= back ? p - back : p - 1;
    }
    return p - 1;
}

// Reads a text as a box does: white space, quoted values and runs of other characters, a long
// value cut. Builds the text the box shows, as far as it decides the box, and a stand-in for the
// text: each white space and short value as it is, each long value replaced by a short one cut
// to the same characters.
class Walk {
public:
    explicit Walk(const Text& text) : t_(text) {}
    void Run();
    std::string shown, standIn;

private:
    size_t Closer(char quote, size_t from, bool& separator);
    size_t RunEnd(size_t begin, bool& separator) const;
    bool ClosesValue(size_t i) const;
    void Value(size_t begin, size_t end, bool separator, std::string& cut, std::string& stand) const;
    bool Emit(std::string_view cut, std::string_view stand);

    const Text& t_;
    bool noSingleCloser_ = false, noDoubleCloser_ = false;
    size_t chars_ = 0, breaks_ = 0, ninthBreak_ = npos;
    bool seekingBreak_ = false;
    bool leftOut_ = false;  // some of the text has no stand-in
};

void Walk::Run() {
    std::string cut, stand;
    for (size_t i = 0; !t_.End(i); cut.clear(), stand.clear()) {
        const char c = t_[i];
        size_t next = i + 1;
        if (IsWhiteSpace(c)) {
            cut = stand = c;
        } else {
            bool separator = false;
            size_t close = npos;
            if ((c == '\'' || c == '"') && (i == 0 || IsWhiteSpace(t_[i - 1]))) close = Closer(c, i + 1, separator);
            if (close != npos) {
                cut = stand = c;
                Value(i + 1, close, separator, cut, stand);
                cut += c;
                stand += c;
                next = close + 1;
            } else {
                separator = false;
                next = RunEnd(i, separator);
                Value(i, next, separator, cut, stand);
            }
        }
        const bool more = Emit(cut, stand);
        i = next;
        if (!more) {
            leftOut_ = leftOut_ || !t_.End(i);
            break;
        }
    }
    // Where the stand-in leaves something out it ends in white space, so that nothing the box
    // adds at its end (a full stop) joins its last value.
    if (leftOut_ && !IsWhiteSpace(standIn.back())) standIn += ' ';
}

// A quote opens a value at the start or after white space, and closes it before the end, white
// space or punctuation: "Cannot open file "…". " and "'…' is not" quote values, "don't" does
// not. The next closing quote at or after `from`, and whether a separator lies after `from`
// before it; the text is searched once whatever it holds.
size_t Walk::Closer(char quote, size_t from, bool& separator) {
    bool& none = quote == '\'' ? noSingleCloser_ : noDoubleCloser_;
    for (size_t i = from; !none; ++i) {
        i = separator ? t_.Find(i, std::array{quote}) : t_.Find(i, std::array{quote, '/', '\\'});
        if (t_.End(i))
            none = true;
        else if (t_[i] != quote)
            separator = separator || i > from;
        else if (ClosesValue(i))
            return i;
    }
    return npos;
}

bool Walk::ClosesValue(size_t i) const {
    if (t_.End(i + 1)) return true;
    const char next = t_[i + 1];
    return IsWhiteSpace(next) || next == '\0' || std::strchr(".,;:!?)", next) != nullptr;
}

// The end of the run of characters without white space that starts at begin, and whether a
// separator lies in it after its first character.
size_t Walk::RunEnd(size_t begin, bool& separator) const {
    for (size_t i = begin + 1;; ++i) {
        i = separator ? t_.Find(i, kWhiteSpace) : t_.Find(i, kWhiteSpaceOrSeparator);
        if (t_.End(i) || IsWhiteSpace(t_[i])) return i;
        separator = true;
    }
}

// Appends the value t[begin, end) to the box's text, cut to kDialogValueChars characters with
// "…" when longer, and to the stand-in. A path (a separator after the value's first character)
// keeps its last part, from its last separator on, and as much of its start as fits, so the
// file it names still shows.
void Walk::Value(size_t begin, size_t end, bool separator, std::string& cut, std::string& stand) const {
    if (Chars(t_, begin, end, kDialogValueChars) <= kDialogValueChars) {
        t_.Append(cut, begin, end);
        t_.Append(stand, begin, end);
        return;
    }
    constexpr size_t keep = kDialogValueChars - 1;  // "…" is one
    constexpr size_t minHead = 16;
    const size_t head = Advance(t_, begin, end, keep);
    size_t tail = end;  // the start of the last characters a path can keep
    for (size_t n = 0; n < keep - minHead; ++n) tail = CharStart(t_, begin, tail);
    size_t part = end;  // what the box keeps of the end
    if (separator) {
        part = tail;
        for (size_t i = end; i-- > tail;)
            if (t_[i] == '/' || t_[i] == '\\') {
                part = i;
                break;
            }
    }
    t_.Append(cut, begin, Advance(t_, begin, end, keep - Chars(t_, part, end)));
    cut += kEllipsis;
    t_.Append(cut, part, end);
    // The stand-in: the start and the end the box can keep, joined by a character that is
    // neither white space, punctuation, a quote nor a separator, or by a separator where the
    // value has one before the end it keeps.
    if (end - begin <= (head - begin) + 1 + (end - tail)) {
        t_.Append(stand, begin, end);
        return;
    }
    t_.Append(stand, begin, head);
    stand += separator ? '/' : 'x';
    t_.Append(stand, tail, end);
}

// Adds a piece of the box's text and its stand-in; false once nothing after it can change the
// box. The box shows the first kDialogChars - 1 characters of a longer text, unless its line
// rule keeps fewer: then all that counts is whether a line break comes later.
bool Walk::Emit(std::string_view cut, std::string_view stand) {
    if (seekingBreak_) {
        leftOut_ = true;
        if (cut.find('\n') == npos) return true;
        // Stands for the line break left out.
        shown += '\n';
        standIn += '\n';
        return false;
    }
    const size_t from = shown.size();
    shown += cut;
    standIn += stand;
    // Characters of the pieces add up: each piece ends in an ASCII byte or has one after it.
    const std::string_view s = shown;
    for (size_t i = from; i < s.size(); i = CharEnd(s, i), ++chars_)
        if (s[i] == '\n' && ++breaks_ == kDialogLines - 1) ninthBreak_ = chars_;
    if (breaks_ >= kDialogLines) return false;
    if (chars_ <= kDialogChars) return true;
    seekingBreak_ = ninthBreak_ != npos && ninthBreak_ + 1 < kDialogChars - 1;
    return seekingBreak_;
}

}  // namespace

std::string BoundedDialogText(std::string_view text) {
    const Text whole({&text, 1}, false);
    Walk walk(whole);
    walk.Run();
    std::string out = std::move(walk.shown);
    // More lines than fit: the last one kept says that some are left out.
    size_t breaks = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == '\n' && ++breaks == kDialogLines - 1) {
            if (out.find('\n', i + 1) != npos) out = out.substr(0, i + 1).append(kEllipsis);
            break;
        }
    const std::string_view s = out;
    if (Chars(s, 0, s.size(), kDialogChars) > kDialogChars)
        out = out.substr(0, Advance(s, 0, s.size(), kDialogChars - 1)).append(kEllipsis);
    return out;
}

std::string ErrorTextStandIn(std::span<const std::string_view> pieces) {
    const Text text(pieces, true);
    Walk walk(text);
    walk.Run();
    return std::move(walk.standIn);
}

}  // namespace vcl
