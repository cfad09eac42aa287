#include "vcl/dialog_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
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

// What may follow a quote that closes a value.
bool ClosesAfter(char c) { return IsWhiteSpace(c) || c == '\0' || std::strchr(".,;:!?)", c) != nullptr; }

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the UTF-8 sequence a byte starts; 1 for any byte that starts none.
size_t SequenceLength(char c) {
    const auto lead = static_cast<unsigned char>(c);
    return lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

}  // namespace

namespace detail {

namespace {

// The classes of byte c between `before` and `after`.
unsigned ClassesOf(char before, char c, char after) {
    unsigned classes = 0;
    if (IsWhiteSpace(c)) classes |= kWhite;
    if (c == '/' || c == '\\') classes |= kSeparator;
    if (c == '\n') classes |= kLineBreak;
    if (c == '\0') classes |= kNul;
    if (c == '\'' || c == '"') {
        if (ClosesAfter(after)) classes |= c == '\'' ? kSingleCloser : kDoubleCloser;
        if (IsWhiteSpace(before)) classes |= c == '\'' ? kSingleOpener : kDoubleOpener;
    }
    return classes;
}

}  // namespace

size_t FindClassesPlain(const char* p, size_t n, char before, char after, unsigned classes) {
    for (size_t i = 0; i < n; ++i)
        if (ClassesOf(i == 0 ? before : p[i - 1], p[i], i + 1 < n ? p[i + 1] : after) & classes) return i;
    return n;
}

#ifdef __SSE2__

namespace {

__m128i Load(const char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }
__m128i Is(__m128i b, char c) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(c)); }
__m128i Or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
// The bytes from lo to hi (signed, after a shift that puts lo at the bottom).
__m128i Within(__m128i b, char lo, char hi) {
    const __m128i shifted = _mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(-128 - lo)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + hi - lo + 1)));
}
__m128i AtMost(__m128i b, char hi) { return _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(hi)), b); }
__m128i White(__m128i b) { return Or(Is(b, ' '), Within(b, '\t', '\r')); }
// White space, NUL, ".,;:!?)".
__m128i ClosesAfter(__m128i b) {
    const __m128i low = Or(Or(Is(b, '\0'), Within(b, '\t', '\r')), Within(b, ' ', '!'));
    const __m128i punctuation = Or(Or(Is(b, ')'), Is(b, ',')), Or(Is(b, '.'), Is(b, '?')));
    return Or(Or(low, punctuation), Within(b, ':', ';'));
}
// More than those, told quicker: every byte up to '!', and from ')' to '.' and from ':' to '?'.
__m128i MayCloseAfter(__m128i b) { return Or(Or(AtMost(b, '!'), Within(b, ')', '.')), Within(b, ':', '?')); }

// One bit per byte of the 64 at q for which test holds.
template <class Test>
uint64_t Bits(const char* q, Test test) {
    uint64_t bits = 0;
    for (int k = 0; k < 4; ++k)
        bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(test(Load(q + 16 * k))))} << (16 * k);
    return bits;
}

uint64_t QuoteHits(const char* q, char quote, bool closers, bool openers) {
    if (!closers && !openers) return 0;
    const uint64_t quotes = Bits(q, [quote](__m128i b) { return Is(b, quote); });
    if (quotes == 0) return 0;
    uint64_t hits = 0;
    if (closers) hits |= quotes & Bits(q + 1, [](__m128i b) { return ClosesAfter(b); });
    if (openers) hits |= quotes & Bits(q - 1, [](__m128i b) { return White(b); });
    return hits;
}

// One bit per byte of the 64 at q that has one of `classes`; q[-1] and q[64] are read too.
uint64_t BlockHits(const char* q, unsigned classes) {
    uint64_t hits = 0;
    if (classes & (kWhite | kSeparator | kLineBreak | kNul))
        hits = Bits(q, [classes](__m128i b) {
            __m128i hit = _mm_setzero_si128();
            if (classes & kWhite) hit = Or(hit, White(b));
            if (classes & kSeparator) hit = Or(hit, Or(Is(b, '/'), Is(b, '\\')));
            if (classes & kLineBreak) hit = Or(hit, Is(b, '\n'));
            if (classes & kNul) hit = Or(hit, Is(b, '\0'));
            return hit;
        });
    hits |= QuoteHits(q, '\'', classes & kSingleCloser, classes & kSingleOpener);
    hits |= QuoteHits(q, '"', classes & kDoubleCloser, classes & kDoubleOpener);
    return hits;
}

// The same for the m <= 64 bytes at q, between `before` and `after`, copied with room around.
uint64_t ShortBlockHits(const char* q, size_t m, char before, char after, unsigned classes) {
    char copy[66];
    std::memset(copy, 'x', sizeof copy);
    copy[0] = before;
    std::memcpy(copy + 1, q, m);
    copy[1 + m] = after;
    const uint64_t hits = BlockHits(copy + 1, classes);
    return m == 64 ? hits : hits & ((uint64_t{1} << m) - 1);
}

// What a quick look at a block covers, one shape of `classes` at a time, so that it holds no
// branch: kLow (0 nothing, 1 white space, which holds line breaks and NULs and is looked for as
// any byte up to ' ', 2 line breaks, 3 NULs, 4 both), kSeparators, and for each quote kind
// (0 nothing, 1 closers, 2 openers, 3 both).
template <int kLow, bool kSeparators, int kSingle, int kDouble>
struct Look {
    // Whether the 64 bytes at q may hold a byte of the shape. A quote before another quote never
    // closes a value, so runs of quotes pass; where quotes come often before other bytes (dense),
    // the byte after each is weighed in the look itself.
    template <bool kDense>
    static bool May(const char* q) {
        // Four chunks apart, joined at the end, so that none waits for another.
        const __m128i any =
            Or(Or(Chunk<kDense>(q), Chunk<kDense>(q + 16)), Or(Chunk<kDense>(q + 32), Chunk<kDense>(q + 48)));
        return _mm_movemask_epi8(any) != 0;
    }
    template <bool kDense>
    static __m128i Chunk(const char* q) {
        const __m128i b = Load(q);
        __m128i any = _mm_setzero_si128();
        if (kLow == 1) any = AtMost(b, ' ');
        if (kLow == 2 || kLow == 4) any = Or(any, Is(b, '\n'));
        if (kLow == 3 || kLow == 4) any = Or(any, Is(b, '\0'));
        if (kSeparators) any = Or(any, Or(Is(b, '/'), Is(b, '\\')));
        if (kSingle) any = Or(any, Quote<kSingle, kDense>(q, b, '\''));
        if (kDouble) any = Or(any, Quote<kDouble, kDense>(q, b, '"'));
        return any;
    }
    template <int kMode, bool kDense>
    static __m128i Quote(const char* q, __m128i b, char quote) {
        const __m128i is = Is(b, quote);
        if (kMode == 2) return _mm_and_si128(is, AtMost(Load(q - 1), ' '));
        if (kMode == 3) return is;
        const __m128i next = Load(q + 1);
        if (kDense) return _mm_and_si128(is, MayCloseAfter(next));
        // Bytes 0x22 '"', 0x23 '#', 0x26 '&' and 0x27 '\'' differ only in bits 0 and 2.
        return _mm_andnot_si128(Is(_mm_and_si128(next, _mm_set1_epi8(~0x05)), '"'), is);
    }
    // Whole blocks from i while i + 65 <= n (each reads the byte before and after it); true with
    // i at the first byte found.
    static bool Blocks(const char* p, size_t& i, size_t n, unsigned classes) {
        // Quotes count as dense from a second block the look stopped at for nothing, in each
        // stretch of 64 blocks.
        for (unsigned block = 0, alarms = 0; i + 65 <= n; i += 64, ++block) {
            if (block % 64 == 0) alarms = 0;
            if (!(alarms >= 2 ? May<true>(p + i) : May<false>(p + i))) continue;
            if (const uint64_t hits = BlockHits(p + i, classes)) {
                i += static_cast<size_t>(__builtin_ctzll(hits));
                return true;
            }
            ++alarms;
        }
        return false;
    }
};

using BlocksScan = bool (*)(const char*, size_t&, size_t, unsigned);

template <size_t... Shape>
constexpr std::array<BlocksScan, sizeof...(Shape)> ShapedBlocks(std::index_sequence<Shape...>) {
    return {&Look<Shape % 5, (Shape / 5) % 2 != 0, (Shape / 10) % 4, static_cast<int>(Shape / 40)>::Blocks...};
}
constexpr auto kBlocks = ShapedBlocks(std::make_index_sequence<160>());

size_t ShapeOf(unsigned classes) {
    const bool breaks = classes & kLineBreak, nuls = classes & kNul;
    const size_t low = (classes & kWhite) ? 1 : breaks && nuls ? 4 : breaks ? 2 : nuls ? 3 : 0;
    const auto mode = [classes](unsigned closer, unsigned opener) {
        return size_t{(classes & closer) != 0} + 2 * size_t{(classes & opener) != 0};
    };
    return low + 5 * (size_t{(classes & kSeparator) != 0} +
                      2 * (mode(kSingleCloser, kSingleOpener) + 4 * mode(kDoubleCloser, kDoubleOpener)));
}

}  // namespace

size_t FindClasses(const char* p, size_t n, char before, char after, unsigned classes) {
    if (n == 0) return 0;
    // The first and the last block, which lack a byte around them, are copied.
    uint64_t hits = ShortBlockHits(p, std::min<size_t>(n, 64), before, n > 64 ? p[64] : after, classes);
    if (hits) return static_cast<size_t>(__builtin_ctzll(hits));
    size_t i = 64;
    if (kBlocks[ShapeOf(classes)](p, i, n, classes)) return i;
    if (i < n && (hits = ShortBlockHits(p + i, n - i, p[i - 1], after, classes)))
        return i + static_cast<size_t>(__builtin_ctzll(hits));
    return n;
}

#else

size_t FindClasses(const char* p, size_t n, char before, char after, unsigned classes) {
    return FindClassesPlain(p, n, before, after, classes);
}

#endif

}  // namespace detail

namespace {

using namespace detail;

// Quote kinds: 0 for ', 1 for ".
constexpr unsigned kCloser[2] = {kSingleCloser, kDoubleCloser};
constexpr unsigned kOpener[2] = {kSingleOpener, kDoubleOpener};
int QuoteKind(char c) { return c == '\'' ? 0 : c == '"' ? 1 : -1; }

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
    // The first place in [from, to) that has one of `classes`, or where the text ends, or to.
    size_t Find(size_t from, unsigned classes, size_t to = npos) const {
        if (endsAtNul_) classes |= kNul;
        to = std::min(to, size_);
        while (from < to) {
            const Piece& p = PieceAt(from);
            const size_t n = std::min(to, p.start + p.bytes.size()) - from;
            const char before = from == 0 ? ' ' : (*this)[from - 1];
            const char after = from + n < size_ ? (*this)[from + n] : '\0';
            const size_t at = FindClasses(p.bytes.data() + (from - p.start), n, before, after, classes);
            if (at < n) return from + at;
            from += n;
        }
        return to;
    }
    // The piece that holds all of [begin, end) and where it starts in the text; an empty view
    // where the range reaches over pieces.
    std::pair<std::string_view, size_t> Holding(size_t begin, size_t end) const {
        const Piece& p = PieceAt(begin);
        if (end > p.start + p.bytes.size()) return {};
        return {p.bytes, p.start};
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
    if (static_cast<unsigned char>(s[i]) < 0x80) return i + 1;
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

void Append(std::string& out, const Text& s, size_t begin, size_t end) { s.Append(out, begin, end); }
void Append(std::string& out, std::string_view s, size_t begin, size_t end) {
    out.append(s.substr(begin, end - begin));
}

// The start of the character that ends at p, counting characters from begin: found from the
// few bytes before p, so the end of a huge value is reached without reading its middle.
template <class Bytes>
size_t CharStart(const Bytes& s, size_t begin, size_t p) {
    for (size_t back = 1; back <= 4 && back <= p - begin; ++back) {
        const char c = s[p - back];
        if (!IsContinuation(c)) return SequenceLength(c) >= back ? p - back : p - 1;
    }
    return p - 1;
}

// Appends the value t[begin, end) to the box's text (cut), cut to kDialogValueChars characters
// with "…" when longer, and to the stand-in (stand). A path (a separator after the value's first
// character) keeps its last part, from its last separator on, and as much of its start as fits,
// so the file it names still shows.
template <class Bytes>
void CutValue(const Bytes& t, size_t begin, size_t end, bool separator, std::string& cut, std::string& stand) {
    if (Chars(t, begin, end, kDialogValueChars) <= kDialogValueChars) {
        Append(cut, t, begin, end);
        Append(stand, t, begin, end);
        return;
    }
    constexpr size_t keep = kDialogValueChars - 1;  // "…" is one
    constexpr size_t minHead = 16;
    const size_t head = Advance(t, begin, end, keep);
    size_t tail = end;  // the start of the last characters a path can keep
    for (size_t n = 0; n < keep - minHead; ++n) tail = CharStart(t, begin, tail);
    size_t part = end;  // what the box keeps of the end
    if (separator) {
        part = tail;
        for (size_t i = end; i-- > tail;)
            if (t[i] == '/' || t[i] == '\\') {
                part = i;
                break;
            }
    }
    Append(cut, t, begin, Advance(t, begin, end, keep - Chars(t, part, end)));
    cut += kEllipsis;
    Append(cut, t, part, end);
    // The stand-in: the start and the end the box can keep, joined by a character that is
    // neither white space, punctuation, a quote nor a separator, or by a separator where the
    // value has one before the end it keeps.
    if (end - begin <= (head - begin) + 1 + (end - tail)) {
        Append(stand, t, begin, end);
        return;
    }
    Append(stand, t, begin, head);
    stand += separator ? '/' : 'x';
    Append(stand, t, tail, end);
}

// Reads a text as a box does: white space, quoted values and runs of other characters, a long
// value cut. Builds the text the box shows, as far as it decides the box, and a stand-in for the
// text: each white space and short value as it is, each long value replaced by a short one cut
// to the same characters. The text is read in passes of FindClasses, each to the next byte that
// can end or turn a token, never one per quote or per token of a huge value.
class Walk {
public:
    explicit Walk(const Text& text) : t_(text) {}
    void Run();
    std::string shown, standIn;

private:
    // A token that does not start with white space: a quoted value (end at its closing quote)
    // or a run of characters (end at the white space after it).
    struct Token {
        size_t end;
        bool separator;
        bool quoted;
    };
    Token TokenAt(size_t begin);
    unsigned Openers() const { return (noCloser_[0] ? 0 : kOpener[0]) | (noCloser_[1] ? 0 : kOpener[1]); }
    bool BreakShown(size_t from);
    size_t Settle(size_t s, size_t n, const size_t (&opener)[2]) const;
    void Value(size_t begin, size_t end, bool separator, std::string& cut, std::string& stand) const;
    bool Emit(std::string_view cut, std::string_view stand);

    const Text& t_;
    bool noCloser_[2] = {};  // per quote kind: none closes a value after where the walk is
    size_t chars_ = 0, breaks_ = 0, ninthBreak_ = npos;
    bool seekingBreak_ = false;
};

void Walk::Run() {
    std::string cut, stand;
    size_t i = 0;
    for (bool more = true; more && !t_.End(i); more = Emit(cut, stand)) {
        const char c = t_[i];
        cut.clear();
        stand.clear();
        if (IsWhiteSpace(c)) {
            cut = stand = c;
            ++i;
            continue;
        }
        const Token token = TokenAt(i);
        if (token.quoted) {
            cut = stand = c;
            Value(i + 1, token.end, token.separator, cut, stand);
            cut += c;
            stand += c;
            i = token.end + 1;
        } else {
            Value(i, token.end, token.separator, cut, stand);
            i = token.end;
        }
    }
    const bool leftOut = !t_.End(i);  // some of the text has no stand-in
    if (seekingBreak_ && BreakShown(i)) {
        // Stands for the line break left out.
        shown += '\n';
        standIn += '\n';
    }
    // Where the stand-in leaves something out it ends in white space, so that nothing the box
    // adds at its end (a full stop) joins its last value.
    if (leftOut && !IsWhiteSpace(standIn.back())) standIn += ' ';
}

// A quote opens a value at the start or after white space, and closes it before the end, white
// space or punctuation: "Cannot open file "…". " and "'…' is not" quote values, "don't" does
// not. The token that starts at `begin`, and whether a separator lies in it after its first
// character (of a value, after the value's first character). One pass: the search for the
// closing quote notes where white space and a separator first come, so that a quote that
// closes nothing has its run found too.
Walk::Token Walk::TokenAt(size_t begin) {
    const char c = t_[begin];
    const int kind = QuoteKind(c);
    const bool opens = kind >= 0 && !noCloser_[kind] && (begin == 0 || IsWhiteSpace(t_[begin - 1]));
    unsigned wanted = kWhite | kSeparator | (opens ? kCloser[kind] : 0);
    size_t white = npos, separator = npos, inner = npos;  // inner: a separator after begin + 1
    size_t i = begin + 1;
    for (;; ++i) {
        i = t_.Find(i, wanted);
        if (t_.End(i)) break;
        const char b = t_[i];
        if (opens && b == c) return {i, inner != npos, true};
        if (IsWhiteSpace(b)) {
            white = i;
            if (!opens) break;
            wanted &= ~kWhite;
        } else {
            separator = std::min(separator, i);
            if (i > begin + 1) {
                inner = i;
                wanted &= ~kSeparator;
            }
        }
    }
    if (opens) noCloser_[kind] = true;
    const size_t end = std::min(white, i);
    return {end, separator < end, false};
}

// Once the box has its characters and a ninth line break came early, all that counts is whether
// a line break shows later: in white space, or where the box keeps it in a quoted value. The text
// is read once up to each line break; the tokens before it are read one by one only where a value
// may hold it, from the first quote that may open one, or from where they settle near the line
// break when that quote lies far back.
bool Walk::BreakShown(size_t from) {
    constexpr size_t kNear = 1024, kFar = size_t{1} << 24;
    for (;;) {
        // The next line break, and the first quote of each kind before it that may open a value.
        size_t opener[2] = {npos, npos};
        unsigned wanted = kLineBreak | Openers();
        size_t n = from;
        for (;; ++n) {
            n = t_.Find(n, wanted);
            if (t_.End(n)) return false;
            if (t_[n] == '\n') break;
            const int kind = QuoteKind(t_[n]);
            opener[kind] = n;
            wanted &= ~kOpener[kind];
        }
        size_t i = std::min(opener[0], opener[1]);  // before it lie only white space and runs
        if (i == npos) return true;
        for (size_t window = kNear; n - i > window && window <= kFar; window *= 4)
            if (const size_t settled = Settle(n - window, n, opener); settled != npos) {
                i = settled;
                break;
            }
        for (;;) {
            i = t_.Find(i, kLineBreak | Openers());
            if (i == n) return true;
            const Token token = TokenAt(i);
            if (!token.quoted || token.end < n) {
                i = token.quoted ? token.end + 1 : token.end;
                continue;
            }
            std::string cut, stand;
            Value(i + 1, token.end, token.separator, cut, stand);
            if (cut.find('\n') != npos) return true;
            from = token.end + 1;
            break;
        }
    }
}

// A place in [s, n] before which the walk is outside a value and from which it reads the same
// tokens, whatever its state at s: outside, or inside a value of a kind whose first opening quote
// since the walk was last outside (opener) lies before s. npos where the states do not meet
// before n. Each state is followed as the next quote that may open a value, the one furthest
// behind reading its value, until all are at the same quote.
size_t Walk::Settle(size_t s, size_t n, const size_t (&opener)[2]) const {
    const auto nextOpener = [&](size_t i) { return Openers() ? t_.Find(i, Openers(), n) : n; };
    size_t next[3];
    size_t states = 0;
    next[states++] = nextOpener(s);
    for (int inside = 0; inside < 2; ++inside) {
        if (noCloser_[inside] || opener[inside] >= s) continue;
        const size_t close = t_.Find(s, kCloser[inside], n);
        if (close == n) return npos;
        next[states++] = nextOpener(close + 1);
    }
    for (;;) {
        const auto [behind, ahead] = std::minmax_element(next, next + states);
        if (*behind == *ahead) return *behind;
        const size_t close = t_.Find(*behind + 1, kCloser[QuoteKind(t_[*behind])], n);
        if (close == n) return npos;
        *behind = nextOpener(close + 1);
    }
}

// CutValue, reading the value from the piece that holds it where one does.
void Walk::Value(size_t begin, size_t end, bool separator, std::string& cut, std::string& stand) const {
    if (const auto [piece, start] = t_.Holding(begin, end); !piece.empty())
        CutValue(piece, begin - start, end - start, separator, cut, stand);
    else
        CutValue(t_, begin, end, separator, cut, stand);
}

// Adds a piece of the box's text and its stand-in; false once nothing after it can change the
// box. The box shows the first kDialogChars - 1 characters of a longer text, unless its line
// rule keeps fewer: then all that counts is whether a line break comes later (seekingBreak_).
bool Walk::Emit(std::string_view cut, std::string_view stand) {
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
    return false;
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
