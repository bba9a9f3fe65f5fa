#include "tlmio/stl_ascii.h"

#include <cmath>

#include "tlmio/stl_format.h"
#include "tlmio/stl_number.h"

namespace tlmio {

namespace {

constexpr std::size_t kShownTokenLength = 40;
// Typical exporters write 200 to 300 bytes per facet; reserving for 200 rarely has to grow.
constexpr std::size_t kTypicalBytesPerFacet = 200;

struct Token {
    const char* text = nullptr;
    std::size_t length = 0;  // 0: the end of the file

    bool AtEnd() const { return length == 0; }
};

// Character classes, by table: the scanner looks at every byte of the file.
enum CharClass : unsigned char { kWordChar, kBlank, kLineFeed, kCarriageReturn };

struct CharClasses {
    unsigned char of[256] = {};
    constexpr CharClasses()
    {
        for (int c = 0; c < 256; ++c)
            of[c] = IsStlSpace(static_cast<unsigned char>(c)) ? kBlank : kWordChar;
        of[static_cast<unsigned char>('\n')] = kLineFeed;
        of[static_cast<unsigned char>('\r')] = kCarriageReturn;
    }
};
constexpr CharClasses kCharClasses;

unsigned char ClassOf(char c)
{
    return kCharClasses.of[static_cast<unsigned char>(c)];
}

bool IsSpace(char c)
{
    return ClassOf(c) != kWordChar;
}

bool IsLineEnd(char c)
{
    return ClassOf(c) >= kLineFeed;
}

template <std::size_t N>
bool IsKeyword(const Token& token, const char (&keyword)[N])
{
    if (token.length != N - 1)
        return false;
    for (std::size_t i = 0; i + 1 < N; ++i)
        if ((token.text[i] | 0x20) != keyword[i])  // keywords are lower-case letters
            return false;
    return true;
}

CString Describe(const Token& token)
{
    if (token.AtEnd())
        return CString("the end of the file");
    CString shown("\"");
    const std::size_t length = token.length < kShownTokenLength ? token.length : kShownTokenLength;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(token.text[i]);
        if (c < 0x20 || c >= 0x7f)
            shown.AppendFormat("\\x%02X", c);
        else
            shown += static_cast<char>(c);
    }
    if (length < token.length)
        shown += "...";
    shown += '"';
    return shown;
}

// One piece of text: whole units are parsed and handed to the sink; a unit that runs into the
// end of a piece that is not the last is left for the next call.
class AsciiParser {
public:
    AsciiParser(const unsigned char* data, std::size_t size, bool last, StlAsciiScanner::State& state,
                StlAsciiSink& sink, StlAsciiError& error)
        : m_begin(reinterpret_cast<const char*>(data)), m_p(m_begin), m_end(m_begin + size), m_last(last),
          m_state(state), m_sink(sink), m_error(error)
    {
        if (!m_state.started)
            m_p += SkipByteOrderMark(data, size);
    }

    StlAsciiScan Parse(std::size_t& consumed)
    {
        for (;;) {
            const char* unitStart = m_p;
            const std::size_t line = m_state.line;
            const std::size_t lastWordLine = m_state.lastWordLine;
            const bool ok = m_state.inSolid ? ParseInSolid() : ParseOutside();
            if (m_needMore) {
                m_p = unitStart;
                m_state.line = line;
                m_state.lastWordLine = lastWordLine;
                consumed = m_state.started ? static_cast<std::size_t>(m_p - m_begin) : 0;
                return StlAsciiScan::kNeedMore;
            }
            if (!ok) {
                m_error.facetBegun = m_state.facetBegun;
                return StlAsciiScan::kFailed;
            }
            if (m_done) {
                consumed = static_cast<std::size_t>(m_p - m_begin);
                return StlAsciiScan::kDone;
            }
        }
    }

private:
    // "solid" and the solid's name, or the end of the file after a solid.
    bool ParseOutside()
    {
        Token token = Next();
        if (m_needMore)
            return false;
        if (token.AtEnd() && m_state.started) {
            m_done = true;
            return true;
        }
        if (!IsKeyword(token, "solid"))
            return Syntax(m_state.started ? "\"solid\" or the end of the file" : "\"solid\"", token);
        SkipSolidName();
        if (m_needMore)
            return false;
        m_state.started = true;
        m_state.inSolid = true;
        m_sink.BeginSolid();
        return true;
    }

    // A facet, or "endsolid" with its optional name.
    bool ParseInSolid()
    {
        Token token = Next();
        if (m_needMore)
            return false;
        if (IsKeyword(token, "endsolid")) {
            SkipRestOfLine();
            if (m_needMore)
                return false;
            m_state.inSolid = false;
            m_sink.EndSolid();
            return true;
        }
        if (!IsKeyword(token, "facet"))
            return Syntax("\"facet\" or \"endsolid\"", token);
        m_state.facetBegun = true;
        return ParseFacet();
    }

    // After "facet": the normal and the loop of exactly three vertices.
    bool ParseFacet()
    {
        StlFacet facet;
        if (!Expect("normal", "\"normal\"") || !ParseVector(facet.normal))
            return false;
        if (!Expect("outer", "\"outer\"") || !Expect("loop", "\"loop\""))
            return false;
        for (auto& corner : facet.corner) {
            if (!Expect("vertex", "\"vertex\""))
                return false;
            const std::size_t line = m_state.line;
            if (!ParseVector(corner))
                return false;
            if (!std::isfinite(corner[0]) || !std::isfinite(corner[1]) || !std::isfinite(corner[2])) {
                m_error.failure = StlAsciiFailure::kNonFiniteCoordinate;
                m_error.line = line;
                m_error.facet = m_state.facetCount + 1;
                return false;
            }
        }
        if (!Expect("endloop", "\"endloop\"") || !Expect("endfacet", "\"endfacet\""))
            return false;
        if (static_cast<std::uint64_t>(m_state.facetCount) >= kMaxFacets) {
            m_error.failure = StlAsciiFailure::kTooManyFacets;
            m_error.line = m_state.line;
            return false;
        }
        ++m_state.facetCount;
        m_sink.Facet(facet);
        return true;
    }

    // Numbers are most of the text: they are read in place, and scanned as words only to be
    // shown in an error.
    bool ParseVector(float (&xyz)[3])
    {
        for (float& value : xyz) {
            SkipSpace();
            if (m_p == m_end && !m_last) {
                m_needMore = true;
                return false;
            }
            const char* numberEnd = ParseStlFloatAt(m_p, m_end, value);
            if (!numberEnd || numberEnd == m_p || (numberEnd < m_end && !IsSpace(*numberEnd)))
                return Syntax("a number", Next());
            m_p = numberEnd;
            m_state.lastWordLine = m_state.line;
        }
        return true;
    }

    template <std::size_t N>
    bool Expect(const char (&keyword)[N], const char* shown)
    {
        Token token = Next();
        return IsKeyword(token, keyword) || Syntax(shown, token);
    }

    bool Syntax(const char* expected, const Token& found)
    {
        if (m_needMore)
            return false;  // not a fault: the word is in the next piece
        m_error.failure = StlAsciiFailure::kSyntax;
        // The end of the file is reported on the last line that has a word, not on the empty
        // line that a final line end opens.
        m_error.line = found.AtEnd() ? m_state.lastWordLine : m_state.line;
        m_error.expected = expected;
        m_error.found = Describe(found);
        return false;
    }

    // The end of a piece that is not the last is not the end of the file: the word is in the
    // next piece.
    bool AtPieceEnd()
    {
        if (m_p == m_end && !m_last)
            m_needMore = true;
        return m_needMore;
    }

    Token Next()
    {
        SkipSpace();
        Token token;
        token.text = m_p;
        if (AtPieceEnd())
            return token;
        while (m_p < m_end && !IsSpace(*m_p))
            ++m_p;
        token.length = static_cast<std::size_t>(m_p - token.text);
        if (token.length)
            m_state.lastWordLine = m_state.line;
        return token;
    }

    // Counts CRLF, LF and a lone CR as one line end each.
    void SkipSpace()
    {
        for (; m_p < m_end; ++m_p) {
            const unsigned char c = ClassOf(*m_p);
            if (c == kWordChar)
                break;
            if (c == kLineFeed || (c == kCarriageReturn && (m_p + 1 == m_end || m_p[1] != '\n')))
                ++m_state.line;
        }
    }

    void SkipBlanks()
    {
        while (m_p < m_end && IsSpace(*m_p) && !IsLineEnd(*m_p))
            ++m_p;
    }

    void SkipRestOfLine()
    {
        while (m_p < m_end && !IsLineEnd(*m_p))
            ++m_p;
        AtPieceEnd();
    }

    // Whether a number follows on this line, leaving the position as it was; when the piece ends
    // first, the answer is in the next one (m_needMore).
    bool NumberFollowsOnLine()
    {
        const char* start = m_p;
        SkipBlanks();
        bool number = false;
        if (!AtPieceEnd()) {
            float value;
            const char* numberEnd = ParseStlFloatAt(m_p, m_end, value);
            number = numberEnd && numberEnd != m_p && (numberEnd == m_end || IsSpace(*numberEnd));
        }
        m_p = start;
        return number;
    }

    // A solid's name runs to the end of its line, unless the facets follow on the same line,
    // as in files written on one line: "facet normal" and a number ("solid facet normal test"
    // is a name).
    void SkipSolidName()
    {
        for (;;) {
            SkipBlanks();
            if (AtPieceEnd() || m_p == m_end || IsLineEnd(*m_p))
                return;
            const char* wordStart = m_p;
            Token word = Next();
            if (IsKeyword(word, "facet")) {
                SkipBlanks();
                if (AtPieceEnd())
                    return;
                const char* afterBlanks = m_p;
                Token following;
                following.text = m_p;
                while (m_p < m_end && !IsSpace(*m_p))
                    ++m_p;
                following.length = static_cast<std::size_t>(m_p - afterBlanks);
                if (IsKeyword(following, "normal")) {
                    const bool facetsFollow = NumberFollowsOnLine();
                    if (m_needMore)
                        return;
                    if (facetsFollow) {
                        m_p = wordStart;
                        return;
                    }
                }
                m_p = afterBlanks;
            }
        }
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    bool m_last;
    bool m_needMore = false;
    bool m_done = false;
    StlAsciiScanner::State& m_state;
    StlAsciiSink& m_sink;
    StlAsciiError& m_error;
};

// Collects a whole text's facets and solids.
class ContentSink final : public StlAsciiSink {
public:
    explicit ContentSink(StlAsciiContent& content) : m_content(content) {}
    void BeginSolid() override
    {
        m_solid = StlAsciiSolid();
        m_solid.firstFacet = static_cast<std::size_t>(m_content.facets.Count());
    }
    void Facet(const StlFacet& facet) override { m_content.facets.Append(facet); }
    void EndSolid() override
    {
        m_solid.facetCount = static_cast<std::size_t>(m_content.facets.Count()) - m_solid.firstFacet;
        m_content.solids.Append(m_solid);
    }

private:
    StlAsciiContent& m_content;
    StlAsciiSolid m_solid;
};

}  // namespace

StlFacetView StlAsciiContent::Facets(const StlAsciiSolid& solid) const
{
    StlFacetView view;
    view.first = reinterpret_cast<const unsigned char*>(facets.Array() + solid.firstFacet);
    view.stride = sizeof(StlFacet);
    view.count = solid.facetCount;
    return view;
}

StlAsciiScan StlAsciiScanner::Scan(const unsigned char* data, std::size_t size, bool last, StlAsciiSink& sink,
                                   std::size_t& consumed, StlAsciiError& error)
{
    error = StlAsciiError();
    consumed = 0;
    return AsciiParser(data, size, last, m_state, sink, error).Parse(consumed);
}

bool ParseStlAscii(const unsigned char* data, std::size_t size, StlAsciiContent& content, StlAsciiError& error)
{
    content.facets.Reserve(size / kTypicalBytesPerFacet + 4);
    ContentSink sink(content);
    StlAsciiScanner scanner;
    std::size_t consumed = 0;
    return scanner.Scan(data, size, true, sink, consumed, error) == StlAsciiScan::kDone;
}

}  // namespace tlmio
