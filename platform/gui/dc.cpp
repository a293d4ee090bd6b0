// The drawing context over premultiplied ARGB32 bitmaps. Lines, rectangles,
// pixels and blits are done on the pixels here (exact, raster operations
// applied per pixel); curved and polygonal shapes are rasterised by QPainter
// into a coverage mask first, and text is drawn by QPainter.
#include "platform/gui/dc.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QHash>
#include <QTextLayout>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string_view>
#include <unordered_map>
#include <vector>
#include <cwchar>

// ---------------------------------------------------------------------------
// Shared data behind the objects

// Sets n pixels from p to px. Long runs (a chart's background, a window's
// frame) go through the C library's 32-bit fill, which uses the widest stores
// the processor has; the compiler's own loop stops at the build's baseline.
static inline void FillRun(std::uint32_t* p, int n, std::uint32_t px) {
  // Where wchar_t has another width, as on Windows with its two bytes, this block drops out at
  // compile time and the plain fill below does the whole job. The 64-pixel floor keeps short runs,
  // such as a one-pixel frame edge, from paying for the library call.
  if constexpr (sizeof(wchar_t) == sizeof(std::uint32_t)) {
    if (n >= 64) {
      std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(px), (std::size_t)n);
      return;
    }
  }
  std::fill(p, p + n, px);
}

// Texts are blended from cached glyph coverage where they can be (see
// BlendGlyphs); off, every text goes through the painter.
static bool g_directGlyphs = true;
// The short ways of common calls (see CDC::SetShortPaths); off, each call
// takes its general way.
static bool g_shortPaths = true;

// One resolved font with its measurements and text caches. Contexts and CFont objects share it as
// a shared_ptr to const, which is why the caches are mutable: measuring and drawing fill them
// through const methods. They are filled without a lock, so a given font must be used from one
// thread at a time.
struct FontData {
  LOGFONT lf;
  QFont font;
  // Optional because QFontMetrics has no default constructor; ResolveFont fills it before the font
  // is handed out, and the width methods dereference it without a check.
  std::optional<QFontMetrics> fm;   // made once with the font
  int ascent = 0;
  int descent = 0;
  int height = 0;
  int leading = 0;
  int aveWidth = 0;
  int maxWidth = 0;
  std::string family;
  // Widths of the texts measured lately (number cells repeat from one paint
  // to the next); dropped whole when it grows past kMaxWidths.
  static constexpr int kMaxWidths = 4096;
  // Keyed by the final string. This cache serves lines that DrawText has processed (prefixes
  // dropped, wrapped, elided), while texts drawn as the caller gave them keep their width in the
  // Text entries below.
  mutable QHash<QString, int> widths;
  // The laid-out glyphs of the texts drawn lately, for the same reason; null
  // for a text the painter has to lay out itself.
  // The coverage of one glyph drawn at a whole-pixel place, as the painter
  // draws it: rows of w bytes, the box at (dx, dy) from the pen's point.
  struct GlyphMask {
    // A mask with w == 0 stands for a glyph without ink, such as a blank, and BlendGlyphs skips
    // it. The offsets may be negative: ink that begins one pixel right of the pen and nine rows
    // above the baseline has dx 1 and dy -9.
    int dx = 0, dy = 0, w = 0, h = 0;
    std::vector<std::uint8_t> a;
    // A row without ink gets from == to == w, an empty range, so the blend loop passes over it
    // without reading coverage. Sixteen bits are enough because MaskOf works on canvases less than
    // 1024 pixels wide.
    std::vector<std::uint16_t> from, to;   // each row's covered columns [from, to)
  };
  struct Glyphs {
    QList<QGlyphRun> runs;
    // Run positions are measured from the top of the laid-out line, so this value is subtracted
    // when the text is placed by its baseline.
    qreal ascent = 0;   // the baseline's place in the runs
    // Every glyph of the runs in their order with its coverage and place,
    // gathered on the first blend (the masks stay alive here even when the
    // face's cache is dropped).
    struct Placed {
      std::shared_ptr<const GlyphMask> mask;
      QPointF pos;
    };
    mutable std::vector<Placed> placed;
    // gathered says that the work was tried and blendable how it ended, so a text that cannot be
    // blended is not examined again on later paints.
    mutable bool gathered = false;
    mutable bool blendable = false;
  };
  // A stored null is an answer too: it records that the text was judged unsuitable for glyph runs,
  // and the lookup returns it without another layout.
  mutable QHash<QString, std::shared_ptr<const Glyphs>> glyphs;
  struct FaceMasks {
    QRawFont face;
    QHash<quint32, std::shared_ptr<const GlyphMask>> masks;
  };
  mutable std::vector<FaceMasks> faces;   // few: the font and its fallbacks
  static constexpr int kMaxMasks = 2048;

  // Returns the coverage of one glyph in one face, drawing it on a scratch canvas the first time
  // and reading back the alpha channel. The result is shared, so clearing either cache level
  // leaves masks held by already gathered texts intact.
  std::shared_ptr<const GlyphMask> MaskOf(const QRawFont& face, quint32 glyph) const {
    FaceMasks* fm = nullptr;
    for (FaceMasks& f : faces)
      if (f.face == face) fm = &f;
    if (!fm) {
      // Clearing before the push keeps at most eight faces. Pointers into the vector would go
      // stale at this point, which is why fm is taken afresh from back() after the insertion.
      if (faces.size() >= 8) faces.clear();
      faces.push_back(FaceMasks{face, {}});
      fm = &faces.back();
    }
    auto it = fm->masks.constFind(glyph);
    if (it != fm->masks.constEnd()) return *it;
    if (fm->masks.size() >= kMaxMasks) fm->masks.clear();
    auto m = std::make_shared<GlyphMask>();
    // The box is relative to the pen's point, with a negative top for ink above the baseline.
    // Three spare pixels on each side leave room for ink outside the reported box. For left 0.5,
    // top -9.2 and width 7.3, the pen goes to (3, 13) on a canvas 8 + 6 + 1 = 15 pixels wide.
    const QRectF box = face.boundingRect(glyph);
    const int pad = 3;
    const int ox = pad - (int)std::floor(box.left()), oy = pad - (int)std::floor(box.top());
    const int cw = (int)std::ceil(box.width()) + 2 * pad + 1, ch = (int)std::ceil(box.height()) + 2 * pad + 1;
    if (cw > 0 && ch > 0 && cw < 1024 && ch < 1024) {
      QImage canvas(cw, ch, QImage::Format_ARGB32_Premultiplied);
      canvas.fill(Qt::transparent);
      {
        // The inner scope ends the painter before the canvas is read. White on a transparent
        // ground makes the alpha of a pixel equal to the glyph's coverage there, whatever colour
        // the text gets later.
        QPainter cp(&canvas);
        cp.setPen(QColor(255, 255, 255));
        QGlyphRun one;
        one.setRawFont(face);
        one.setGlyphIndexes({glyph});
        one.setPositions({QPointF(0, 0)});
        cp.drawGlyphRun(QPointF(ox, oy), one);
      }
      // The box starts inverted, so x1 stays -1 when no pixel has alpha. That leaves the mask at
      // its zero size, which is the form blanks are cached in.
      int x0 = cw, y0 = ch, x1 = -1, y1 = -1;
      for (int y = 0; y < ch; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < cw; ++x)
          if (qAlpha(row[x])) {
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
          }
      }
      if (x1 >= 0) {
        // Subtracting the pen's place turns canvas coordinates into offsets from the pen: with the
        // pen at column 3 and the first ink in column 4, dx is 1.
        m->dx = x0 - ox, m->dy = y0 - oy, m->w = x1 - x0 + 1, m->h = y1 - y0 + 1;
        m->a.resize((std::size_t)m->w * (std::size_t)m->h);
        for (int y = 0; y < m->h; ++y) {
          const QRgb* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y0 + y));
          for (int x = 0; x < m->w; ++x) m->a[(std::size_t)(y * m->w + x)] = (std::uint8_t)qAlpha(row[x0 + x]);
        }
        m->from.assign((std::size_t)m->h, 0);
        m->to.assign((std::size_t)m->h, 0);
        for (int y = 0; y < m->h; ++y) {
          const std::uint8_t* r = m->a.data() + (std::size_t)(y * m->w);
          // Both ends move inward over zero coverage. For a row 0, 0, 90, 255, 0 the kept range is
          // [2, 4); zeros between covered pixels stay inside it and blend to no change.
          int f = 0, t = m->w;
          while (f < t && r[f] == 0) ++f;
          while (t > f && r[t - 1] == 0) --t;
          m->from[(std::size_t)y] = (std::uint16_t)f;
          m->to[(std::size_t)y] = (std::uint16_t)t;
        }
      }
    }
    // Masks without ink are stored as well, so a blank is not drawn and scanned anew for each text
    // that contains it.
    fm->masks.insert(glyph, m);
    return m;
  }
  // The glyphs with their masks, once per text; false when a run's glyphs
  // and places do not pair up (the painter draws such a text).
  bool Gather(const Glyphs& g) const {
    // Fills g.placed in run order through its mutable members. BlendGlyphs calls this first and
    // walks placed afterwards, so a repeated text costs one flag test here instead of a mask
    // lookup for each glyph.
    if (g.gathered) return g.blendable;
    g.gathered = true;
    g.blendable = true;
    for (const QGlyphRun& run : g.runs) {
      const QRawFont face = run.rawFont();
      const QList<quint32> ids = run.glyphIndexes();
      const QList<QPointF> at = run.positions();
      if (ids.size() != at.size()) g.blendable = false;
      for (qsizetype i = 0; i < ids.size() && i < at.size(); ++i) g.placed.push_back({MaskOf(face, ids[i]), at[i]});
    }
    // Drops a partly filled list, so that placed is either complete or empty.
    if (!g.blendable) g.placed.clear();
    return g.blendable;
  }

  // Texts of plain left-to-right characters without tabs keep the glyphs the
  // painter would lay out for them, at the same places.
  static bool Plain(const QString& s) {
    // Rejects control characters, the span from Hebrew (0x0590) up to the CJK radicals (0x2E80),
    // surrogates and the right-to-left presentation forms. The span is broad on purpose of
    // simplicity: an em dash (0x2014) falls in it as well, and such a text merely goes through the
    // painter's own layout.
    for (QChar c : s) {
      const char16_t u = c.unicode();
      if (u < 0x20 || (u >= 0x0590 && u < 0x2E80) || (u >= 0xD800 && u < 0xE000) || (u >= 0xFB1D && u < 0xFE00)) return false;
    }
    return true;
  }
  // The pointer belongs to the cache and is good until a later call clears it, so callers use it
  // at once. The key is the text alone: the device matters for the first layout, and the result
  // then serves other bitmaps too.
  const Glyphs* GlyphsOf(const QString& s, const QPaintDevice* device) const {
    auto it = glyphs.constFind(s);
    if (it != glyphs.constEnd()) return it->get();
    if (glyphs.size() >= kMaxWidths) glyphs.clear();
    std::shared_ptr<const Glyphs> g = LayOut(s, device);
    glyphs.insert(s, g);
    return g.get();
  }
  // Lays the text out as one unwrapped line and keeps its glyph runs, or returns null when the
  // painter has to do it. Decorated fonts are left to the painter because blending draws glyph
  // shapes alone and would lose the underline or strike-out.
  std::shared_ptr<const Glyphs> LayOut(const QString& s, const QPaintDevice* device) const {
    std::shared_ptr<Glyphs> g;
    if (!font.underline() && !font.strikeOut() && !font.overline() && Plain(s)) {
      QTextLayout layout(s, font, device);
      QTextOption opt;
      opt.setWrapMode(QTextOption::NoWrap);
      opt.setTextDirection(Qt::LeftToRight);
      layout.setTextOption(opt);
      layout.beginLayout();
      QTextLine line = layout.createLine();
      if (line.isValid()) {
        // A width of ten million pixels, together with NoWrap, keeps the whole text on this single
        // line; a second line would not be created and its glyphs would be missing.
        line.setLineWidth(1e7);
        line.setPosition(QPointF(0, 0));
      }
      layout.endLayout();
      if (line.isValid()) {
        g = std::make_shared<Glyphs>();
        g->runs = layout.glyphRuns();
        g->ascent = line.ascent();
      }
    }
    return g;
  }

  // An empty string is answered before the lookup and takes no cache entry. The result is the pen
  // advance, which can differ from the extent of the ink.
  int Width(const QString& s) const {
    if (s.isEmpty()) return 0;
    auto it = widths.constFind(s);
    if (it != widths.constEnd()) return *it;
    if (widths.size() >= kMaxWidths) widths.clear();
    const int w = fm->horizontalAdvance(s);
    widths.insert(s, w);
    return w;
  }

  // Texts as the callers pass them (UTF-8), kept with their string, width
  // and glyphs, each made on first use: a cell repainted with the text it
  // had is neither converted, measured nor laid out again. Dropped whole
  // past kMaxWidths entries.
  struct Text {
    // Width and glyphs are filled separately, so a text that is only measured is not laid out. A
    // width of -1 means not measured yet, and laidOut tells a text not tried so far from one whose
    // layout came back null.
    QString s;
    int width = -1;
    bool laidOut = false;
    std::shared_ptr<const Glyphs> glyphs;
  };
  // The is_transparent marker, with equal_to<> below, lets the map be searched by string_view, so
  // a hit allocates no std::string. It works because the standard gives a string and a view of the
  // same characters equal hashes.
  struct BytesHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view v) const noexcept { return std::hash<std::string_view>{}(v); }
  };
  mutable std::unordered_map<std::string, Text, BytesHash, std::equal_to<>> texts;
  // text may be null (an empty text); len < 0 runs to the terminating zero.
  Text& TextOf(const char* text, int len) const {
    // The returned reference survives later insertions, since unordered_map does not move its
    // elements, but not the clear() below. A caller may therefore hold it for one drawing call and
    // must not keep it across another TextOf on the same font.
    if (!text) len = 0;
    else if (len < 0) len = (int)std::strlen(text);
    // The key covers exactly len bytes, so text need not be zero-terminated when a length is
    // given. A null text shares the entry of the empty string.
    const std::string_view key(text ? text : "", (std::size_t)len);
    auto it = texts.find(key);
    if (it != texts.end()) return it->second;
    if (texts.size() >= kMaxWidths) texts.clear();
    Text t;
    if (text) t.s = QString::fromUtf8(text, len);
    return texts.emplace(std::string(key), std::move(t)).first->second;
  }
  int Width(Text& t) const {
    if (t.width < 0) t.width = t.s.isEmpty() ? 0 : fm->horizontalAdvance(t.s);
    return t.width;
  }
  // The entry takes its own share of the glyphs. These are apart from the QString-keyed cache
  // above, so a text that reaches the font by both ways is laid out once for each.
  const Glyphs* GlyphsOf(Text& t, const QPaintDevice* device) const {
    if (!t.laidOut) {
      t.glyphs = LayOut(t.s, device);
      t.laidOut = true;
    }
    return t.glyphs.get();
  }
};

// A bitmap's pixels, and the painter its texts are drawn with. The painter
// stays open between drawing calls (opening one costs more than the text it
// draws) and is ended before the image is handed out, copied, reselected or
// freed; what was last set on it is remembered so that only changes are set.
struct BitmapData {
  QImage img;
  bool mono = false;
  std::unique_ptr<QPainter> painter;   // after img: ends before the pixels go
  // DrawTextPx compares fonts by address. Holding a share here keeps that address from being
  // reused by a new FontData, which would then be mistaken for the font already set on the
  // painter.
  std::shared_ptr<const FontData> painterFont;
  QRgb painterColor = 0;
  bool painterHasColor = false;
  bool painterRectClip = false;   // the clip set is painterClip (else a region, set every time)
  QRect painterClip;

  ~BitmapData() { EndPainter(); }
  // Safe to repeat. The remembered state is dropped with the painter because a new one starts with
  // default font, pen and clip; painterClip may keep its old value since painterRectClip guards
  // it.
  void EndPainter() {
    if (!painter) return;
    painter->end();
    painter.reset();
    painterFont.reset();
    painterHasColor = false;
    painterRectClip = false;
  }
  // The open painter, begun on first use. Null when the image cannot be painted.
  QPainter* Painter() {
    // The test has to come before the painter is reused: drawing into shared pixels would change
    // the copy somebody else holds, or leave the painter on a buffer the image no longer uses.
    if (painter && !img.isDetached()) EndPainter();   // a copy shares the pixels: begin again on our own
    if (!painter) {
      painter = std::make_unique<QPainter>();
      if (!painter->begin(&img)) {
        painter.reset();
        return nullptr;
      }
    }
    return painter.get();
  }
};

namespace {

// Colours are kept to 24 bits, so this value cannot be mistaken for one; SetPixelV relies on that
// to tell failure from success.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr std::uint32_t kWhitePx = 0xFFFFFFFFu;
constexpr std::uint32_t kBlackPx = 0xFF000000u;

// Weighs the channels 30, 59 and 11, which add up to 100, against half of the range. Pure green
// gives 255 * 59 = 15045, above 12800, and turns white; pure red gives 7650 and turns black. A
// grey of 128 is the first to become white.
std::uint32_t ToMonoPx(std::uint32_t px) {
  unsigned r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  return (r * 30 + g * 59 + b * 11) >= 128 * 100 ? kWhitePx : kBlackPx;
}

// Binary raster operation on the colour bits; the truth table of R2 code n is
// n - 1, indexed by (pen << 1 | dest).
inline std::uint32_t Rop2(int rop, std::uint32_t p, std::uint32_t d) {
  std::uint32_t r;
  switch (rop) {
    // The result is forced opaque, since operations such as XOR or NOT would clear or scramble the
    // alpha byte. With alpha at 255 the premultiplied colour equals the plain one, which the rest
    // of the code depends on.
    case R2_COPYPEN: return p | 0xFF000000u;
    case R2_XORPEN: r = p ^ d; break;
    case R2_NOT: r = ~d; break;
    case R2_NOTXORPEN: r = ~(p ^ d); break;
    case R2_NOP: return d;
    default: {
      // Each set bit of t adds the pixels of one pen and destination combination. XOR shows the
      // scheme: its table is 6, bits 1 and 2, hence (~p & d) | (p & ~d).
      unsigned t = (unsigned)(rop - 1) & 0xF;
      r = 0;
      if (t & 1) r |= ~p & ~d;
      if (t & 2) r |= ~p & d;
      if (t & 4) r |= p & ~d;
      if (t & 8) r |= p & d;
    }
  }
  return r | 0xFF000000u;
}

// Ternary raster operation, by its index byte (pattern 0xF0, source 0xCC, dest 0xAA).
inline std::uint32_t Rop3(unsigned t, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t r;
  switch (t) {
    // The named cases are shortcuts that give what the general loop below would give for the same
    // index.
    case 0xCC: return s | 0xFF000000u;
    case 0x66: r = s ^ d; break;
    case 0x88: r = s & d; break;
    case 0xEE: r = s | d; break;
    case 0xF0: return p | 0xFF000000u;
    case 0x5A: r = p ^ d; break;
    case 0x55: r = ~d; break;
    case 0x33: r = ~s; break;
    case 0x00: return kBlackPx;
    case 0xFF: return kWhitePx;
    default:
      r = 0;
      // Bit numbers are read as pattern, source, destination, from high to low. Index 0x88 has
      // bits 3 (011) and 7 (111) set: ~p & s & d together with p & s & d, which is s & d, the
      // shortcut above.
      for (unsigned bit = 0; bit < 8; ++bit) {
        if (!(t & (1u << bit))) continue;
        r |= ((bit & 4) ? p : ~p) & ((bit & 2) ? s : ~s) & ((bit & 1) ? d : ~d);
      }
  }
  return r | 0xFF000000u;
}

// Copies n pixels between bitmaps that do not overlap. The C library moves
// rows of this length with a string move, which on some processors runs at
// a fraction of its speed when the destination lies 1 to 31 bytes past the
// source within a 64-byte line (bitmaps of one size allocated one after the
// other sit 16 bytes apart): such rows are copied 16 bytes at a time.
#if defined(__SSE2__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
void CopyPixels(std::uint32_t* d, const std::uint32_t* s, std::size_t n) {
#if defined(__SSE2__)
  // The distance is taken within a 64-byte line; a gap of 16, for instance, takes the vector loop,
  // while 0 or 40 goes to memcpy. The loads and stores are the unaligned kind, so neither pointer
  // needs 16-byte alignment.
  const std::uintptr_t gap = (reinterpret_cast<std::uintptr_t>(d) - reinterpret_cast<std::uintptr_t>(s)) & 63;
  if (n >= 64 && gap != 0 && gap < 32) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    for (; i < n; ++i) d[i] = s[i];
    return;
  }
#endif
  std::memcpy(d, s, n * 4);
}

// Source is bit 1 of the index, so entries two apart differ in the source alone; if such pairs
// agree, the source has no influence. For 0x5A, 0x16 ^ 0x5A = 0x4C, and masked with 0x33 that is
// 0: no source. For 0xCC the result is 0x33.
inline bool RopUsesSource(unsigned t) { return (((t >> 2) ^ t) & 0x33) != 0; }
// The same test for the pattern, whose entries lie four apart: 0xF0 gives 0x0F and uses it, 0xCC
// gives 0 and does not.
inline bool RopUsesPattern(unsigned t) { return (((t >> 4) ^ t) & 0x0F) != 0; }

// Cosmetic pen patterns in pixels, starting with a drawn run.
struct Pattern {
  // Runs alternate drawn and left out, so count is even and length is their sum, as in 9 + 6 + 3 +
  // 6 = 24. CosmeticLine wraps its position at 24, so a new pattern's length must divide 24.
  const int* runs;
  int count;
  int length;
};
const int kDash[] = {18, 6};
const int kDot[] = {3, 3};
const int kDashDot[] = {9, 6, 3, 6};
const int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
// Null means an unbroken line. PS_NULL also ends up there, so callers have to test for the null
// pen before they ask for a pattern.
const Pattern* PatternOf(int style) {
  static const Pattern dash{kDash, 2, 24}, dot{kDot, 2, 6}, dashdot{kDashDot, 4, 24}, dashdotdot{kDashDotDot, 6, 24};
  switch (style) {
    case PS_DASH: return &dash;
    case PS_DOT: return &dot;
    case PS_DASHDOT: return &dashdot;
    case PS_DASHDOTDOT: return &dashdotdot;
    default: return nullptr;
  }
}
inline bool PatternOn(const Pattern* pat, long long at) {
  // at must not be negative. Position 16 of the dash-dot pattern passes 9 and 6, leaving 1, which
  // lies in the third run; index 2 is even, so the pixel is drawn.
  int pos = (int)(at % pat->length);
  for (int i = 0; i < pat->count; ++i) {
    if (pos < pat->runs[i]) return (i & 1) == 0;
    pos -= pat->runs[i];
  }
  return false;
}

inline bool HatchOn(int hatch, int x, int y) {
  // The hatch repeats every 8 pixels and depends on device coordinates, not on the filled
  // rectangle, so neighbouring fills join without a seam. Masking with 7 also keeps the period for
  // negative values.
  int xm = x & 7, ym = y & 7;
  switch (hatch) {
    case HS_HORIZONTAL: return ym == 0;
    case HS_VERTICAL: return xm == 0;
    case HS_FDIAGONAL: return ((x - y) & 7) == 0;
    case HS_BDIAGONAL: return ((x + y) & 7) == 0;
    case HS_CROSS: return ym == 0 || xm == 0;
    case HS_DIAGCROSS: return ((x - y) & 7) == 0 || ((x + y) & 7) == 0;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Fonts

// The faces of the program's texts and the families drawn for them. Arial
// goes to Liberation Sans, which has its widths, so the fixed pixel places of
// the number columns hold; DejaVu Sans follows every face as the fallback.
struct FaceMap {
  const char* face;          // compared without case for ASCII names
  const char* family;
  bool bold;
};
// The first match is taken. A face missing from this table is asked for under its own name, so an
// entry is needed only where the drawn family should differ or be made bold.
const FaceMap kFaces[] = {
    {"宋体", "WenQuanYi Micro Hei", false},       {"新宋体", "WenQuanYi Micro Hei Mono", false},
    {"黑体", "WenQuanYi Micro Hei", false},       {"楷体_GB2312", "WenQuanYi Micro Hei", false},
    {"楷体", "WenQuanYi Micro Hei", false},       {"仿宋_GB2312", "WenQuanYi Micro Hei", false},
    {"仿宋", "WenQuanYi Micro Hei", false},       {"微软雅黑", "WenQuanYi Micro Hei", false},
    {"SimSun", "WenQuanYi Micro Hei", false},     {"NSimSun", "WenQuanYi Micro Hei Mono", false},
    {"SimHei", "WenQuanYi Micro Hei", false},     {"KaiTi", "WenQuanYi Micro Hei", false},
    {"KaiTi_GB2312", "WenQuanYi Micro Hei", false}, {"Microsoft YaHei", "WenQuanYi Micro Hei", false},
    {"Arial", "Liberation Sans", false},          {"Tahoma", "DejaVu Sans", false},
    {"Verdana", "DejaVu Sans", false},            {"MS Sans Serif", "DejaVu Sans", false},
    {"MS Shell Dlg", "DejaVu Sans", false},       {"MS Shell Dlg 2", "DejaVu Sans", false},
    {"Microsoft Sans Serif", "DejaVu Sans", false}, {"Times New Roman", "DejaVu Serif", false},
    {"System", "DejaVu Sans", true},              {"Fixedsys", "DejaVu Sans Mono", true},
    {"Terminal", "DejaVu Sans Mono", false},      {"Courier New", "DejaVu Sans Mono", false},
    {"Courier", "DejaVu Sans Mono", false},       {"Lucida Console", "DejaVu Sans Mono", false},
};

// Folds A to Z alone. Bytes of multi-byte UTF-8 characters must match exactly, and the final
// comparison makes a name that is merely the start of the other count as different.
bool SameFace(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z') ca = (char)(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = (char)(cb - 'A' + 'a');
    if (ca != cb) return false;
  }
  return *a == *b;
}

// Turns a LOGFONT into a QFont and takes the measurements once, so that drawing calls read plain
// numbers. The result does not change afterwards apart from its caches, which lets contexts keep
// it after the CFont has been remade or deleted.
std::shared_ptr<const FontData> ResolveFont(const LOGFONT& lf) {
  auto fd = std::make_shared<FontData>();
  fd->lf = lf;
  // Ensures that the name ends inside its array, because the comparisons and the UTF-8 conversion
  // below read up to a zero byte.
  fd->lf.lfFaceName[sizeof(fd->lf.lfFaceName) - 1] = 0;
  const char* face = fd->lf.lfFaceName;
  QStringList families;
  bool bold = false;
  for (const FaceMap& m : kFaces) {
    if (SameFace(face, m.face)) {
      families << QString::fromUtf8(m.family);
      bold = m.bold;
      break;
    }
  }
  // An empty face name adds nothing here and resolves straight to the fallbacks. Duplicates are
  // removed afterwards because a name such as Tahoma already maps to the first fallback.
  if (families.isEmpty() && *face) families << QString::fromUtf8(face);
  families << QStringLiteral("DejaVu Sans") << QStringLiteral("WenQuanYi Micro Hei");
  families.removeDuplicates();
  QFont f;
  f.setFamilies(families);
  // Zero and negative weights mean normal. A family marked bold can only raise the weight: 400
  // becomes 700, while 900 stays as asked.
  int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 1, 1000);
  if (bold) weight = std::max(weight, (int)FW_BOLD);
  f.setWeight(QFont::Weight(weight));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  // Without kerning an advance does not depend on the neighbouring characters, so columns of
  // digits keep their places.
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setStyleStrategy(lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferAntialias);
  int h = lf.lfHeight;
  // A negative height is the size of the characters themselves and is used directly: -12 gives 12
  // pixels, with the line taller than that.
  if (h < 0) {
    f.setPixelSize(std::min(-h, 2000));
  } else {
    // Zero asks for the default and is treated as a 16-pixel cell.
    int cell = h == 0 ? 16 : std::min(h, 2000);
    // Positive heights are cell heights: the largest pixel size whose line fits.
    int px = cell;
    f.setPixelSize(px);
    int got = QFontMetrics(f).height();
    if (got > cell) {
      // A proportional guess first, then single steps down while the line is still too tall. A
      // 16-pixel cell whose line measures 19 goes to 16 * 16 / 19 = 13 at once. The floor of 1
      // matters because a pixel size must be positive.
      px = std::max(1, (int)std::lround((double)cell * cell / got));
      f.setPixelSize(px);
      while (px > 1 && QFontMetrics(f).height() > cell) f.setPixelSize(--px);
    }
  }
  fd->fm.emplace(f);
  const QFontMetrics& fm = *fd->fm;
  fd->font = f;
  fd->ascent = fm.ascent();
  fd->descent = fm.descent();
  fd->height = fm.height();
  // The part of the line above the character size: a 12-pixel font with a 15-pixel line has 3. The
  // floor covers fonts whose line is shorter than their pixel size.
  fd->leading = std::max(0, fm.height() - f.pixelSize());
  fd->aveWidth = fm.averageCharWidth();
  fd->maxWidth = fm.maxWidth();
  // The family the font system really picked, which can differ from the first one asked for when
  // that is not installed.
  fd->family = QFontInfo(f).family().toStdString();
  return fd;
}

QString Utf8(const char* text, int len) {
  if (!text) return QString();
  if (len < 0) len = (int)std::strlen(text);
  return QString::fromUtf8(text, len);
}

// ---------------------------------------------------------------------------
// Stock objects

struct StockObjects {
  CPen whitePen{PS_SOLID, 1, RGB(255, 255, 255)};
  CPen blackPen{PS_SOLID, 1, RGB(0, 0, 0)};
  CPen nullPen{PS_NULL, 1, 0};
  CBrush white{RGB(255, 255, 255)}, ltgray{RGB(192, 192, 192)}, gray{RGB(128, 128, 128)},
      dkgray{RGB(64, 64, 64)}, black{RGB(0, 0, 0)};
  CBrush null;
  StockObjects() { null.CreateNullBrush(); }
};
StockObjects& Stock() {
  // Allocated and not freed, so pointers to these objects stay good while other static objects are
  // destroyed at exit. Contexts hand them out as the previous object of a first SelectObject.
  static StockObjects* s = new StockObjects;
  return *s;
}

// Fonts need the font database, so they are made on first use.
CFont* StockFont(int index) {
  // Holds one CFont per index, so repeated requests return the same pointer and share the font's
  // text caches. Two indexes with the same face still get separate fonts.
  static auto& fonts = *new std::map<int, CFont*>;   // kept to the end, like the other stock objects
  auto it = fonts.find(index);
  if (it != fonts.end()) return it->second;
  auto* f = new CFont;
  switch (index) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: f->CreateSimple("Courier New", 16); break;
    case ANSI_VAR_FONT: f->CreateSimple("Arial", -12); break;
    case DEFAULT_GUI_FONT: f->CreateSimple("宋体", -12); break;
    default: f->CreateSimple("System", 16, FW_BOLD); break;
  }
  fonts.emplace(index, f);
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Objects

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  // The test relies on the pen styles being consecutive numbers. A rejected style leaves the pen
  // as it was, including its validity.
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return FALSE;
  m_style = style;
  // Widths of zero and below mean the thinnest line, so drawing code can count on at least 1.
  // Masking the colour drops the high byte, which is not part of the RGB value.
  m_width = std::max(1, width);
  m_color = color & 0xFFFFFF;
  m_valid = true;
  return TRUE;
}
BOOL CPen::DeleteObject() {
  if (!m_valid) return FALSE;
  // Marks the pen unusable for later selection. A context that has it selected goes on drawing
  // with it, since SelectObject copied the values.
  m_valid = false;
  return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  m_style = BS_SOLID;
  m_color = color & 0xFFFFFF;
  m_valid = true;
  return TRUE;
}
BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) {
  // The range check matters because HatchOn answers false for an unknown hatch, which would make
  // the brush paint background alone.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return FALSE;
  m_style = BS_HATCHED;
  m_hatch = hatch;
  m_color = color & 0xFFFFFF;
  m_valid = true;
  return TRUE;
}
BOOL CBrush::CreateNullBrush() {
  // A null brush is a valid object that paints nothing; a deleted or unset brush is invalid and
  // refused by SelectObject.
  m_style = BS_NULL;
  m_color = 0;
  m_valid = true;
  return TRUE;
}
BOOL CBrush::DeleteObject() {
  if (!m_valid) return FALSE;
  m_valid = false;
  return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const char* faceUtf8) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  // The name is cut to fit its array with the zero included. A null face leaves the name as
  // LOGFONT initialises it.
  if (faceUtf8) std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", faceUtf8);
  return CreateFontIndirect(&lf);
}
BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return FALSE;
  // Replaces the font data instead of changing it, so contexts that selected the earlier data keep
  // drawing with it until the font is selected again.
  m_data = ResolveFont(*lf);
  return TRUE;
}
BOOL CFont::CreateSimple(const char* faceUtf8, int height, int weight, bool italic, bool underline) {
  return CreateFont(height, 0, 0, 0, weight, italic, underline, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, faceUtf8);
}
BOOL CFont::DeleteObject() {
  if (!m_data) return FALSE;
  // Releases this object's share; the data lives on while a context, a saved state or a bitmap's
  // painter still holds it.
  m_data.reset();
  return TRUE;
}
BOOL CFont::GetLogFont(LOGFONT* lf) const {
  if (!m_data || !lf) return FALSE;
  *lf = m_data->lf;
  return TRUE;
}
std::string CFont::GetResolvedFamily() const { return m_data ? m_data->family : std::string(); }

namespace {
std::shared_ptr<BitmapData> NewBitmap(int w, int h, bool mono) {
  // Returns null outside 1 to 32767 on either side or when the image cannot be allocated. The
  // pixels start as opaque black, which is also a proper monochrome value.
  if (w < 1 || h < 1 || w > 32767 || h > 32767) return nullptr;
  auto d = std::make_shared<BitmapData>();
  d->img = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  if (d->img.isNull()) return nullptr;
  d->img.fill(kBlackPx);
  d->mono = mono;
  return d;
}
}  // namespace

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int w, int h) {
  // Takes its kind from what dc has selected at the moment. A fresh memory context holds a
  // one-pixel monochrome bitmap, so asking it gives a monochrome result; pass the target context
  // to get colour. On failure the earlier bitmap is kept.
  auto d = NewBitmap(w, h, dc && dc->IsMonochrome());
  if (!d) return FALSE;
  m_data = d;
  return TRUE;
}
BOOL CBitmap::CreateBitmap(int w, int h, UINT planes, UINT bitsPerPixel) {
  // One bit in total makes a monochrome bitmap. Other depths are held as 32-bit colour like the
  // rest; even monochrome pixels take 32 bits here, limited to black and white.
  auto d = NewBitmap(w, h, planes * bitsPerPixel == 1);
  if (!d) return FALSE;
  m_data = d;
  return TRUE;
}
BOOL CBitmap::CreateFromImage(const QImage& image) {
  if (image.isNull()) return FALSE;
  auto d = std::make_shared<BitmapData>();
  QImage rgb = image.convertToFormat(QImage::Format_RGB32);   // drops alpha: bitmaps are opaque
  d->img = rgb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (d->img.isNull()) return FALSE;
  m_data = d;
  return TRUE;
}
BOOL CBitmap::LoadFromFile(const std::string& pathUtf8) {
  QImage img;
  if (!img.load(QString::fromStdString(pathUtf8))) return FALSE;
  return CreateFromImage(img);
}
BOOL CBitmap::DeleteObject() {
  if (!m_data) return FALSE;
  // Drops this object's share. A context that has the bitmap selected keeps the pixels and can go
  // on drawing into them.
  m_data.reset();
  return TRUE;
}
SIZE CBitmap::GetBitmapSize() const {
  SIZE s;
  if (m_data) {
    s.cx = m_data->img.width();
    s.cy = m_data->img.height();
  }
  return s;
}
bool CBitmap::IsMonochrome() const { return m_data && m_data->mono; }
const QImage& CBitmap::GetImage() const {
  static const QImage empty;
  if (!m_data) return empty;
  // Text may still be in progress through the open painter, so it is ended before the image is
  // read or shared. The reference is good while this object keeps its data.
  m_data->EndPainter();
  return m_data->img;
}

struct CRgn::Impl {
  QRegion r;
};
CRgn::CRgn() : m_impl(new Impl) {}
CRgn::~CRgn() { delete m_impl; }
namespace {
int RegionType(const QRegion& r) {
  // Tested first because an empty region has no rectangles and would otherwise count as complex.
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
QRect QRectFromLTRB(int l, int t, int r, int b) {
  // Turns edges with exclusive right and bottom into QRect's inclusive corners, after putting
  // reversed edges in order: 10, 0, 20, 5 covers columns 10 to 19 and rows 0 to 4. Equal edges
  // give an empty rectangle.
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}
}  // namespace
BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) {
  m_impl->r = QRegion(QRectFromLTRB(l, t, r, b));
  m_valid = true;
  return TRUE;
}
BOOL CRgn::CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : FALSE; }
BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b) {
  m_impl->r = QRegion(QRectFromLTRB(l, t, r, b), QRegion::Ellipse);
  m_valid = true;
  return TRUE;
}
BOOL CRgn::CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
  // Fewer than three points enclose no area, so the call fails and leaves the region as it was.
  if (!pts || count < 3) return FALSE;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
  m_impl->r = QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  m_valid = true;
  return TRUE;
}
void CRgn::SetRectRgn(int l, int t, int r, int b) { CreateRectRgn(l, t, r, b); }
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  // The second operand may be null for a plain copy alone. The result is built in a separate
  // region, so this object may also be one of the operands.
  if (!a || (mode != RGN_COPY && !b)) return RGN_ERROR;
  QRegion res;
  switch (mode) {
    case RGN_AND: res = a->m_impl->r.intersected(b->m_impl->r); break;
    case RGN_OR: res = a->m_impl->r.united(b->m_impl->r); break;
    case RGN_XOR: res = a->m_impl->r.xored(b->m_impl->r); break;
    case RGN_DIFF: res = a->m_impl->r.subtracted(b->m_impl->r); break;
    case RGN_COPY: res = a->m_impl->r; break;
    default: return RGN_ERROR;
  }
  m_impl->r = res;
  m_valid = true;
  return RegionType(res);
}
BOOL CRgn::PtInRegion(int x, int y) const { return m_valid && m_impl->r.contains(QPoint(x, y)); }
int CRgn::GetRgnBox(RECT* r) const {
  if (!r) return RGN_ERROR;
  // QRect corners are inclusive, hence the + 1 that makes right and bottom exclusive again. An
  // empty region yields the empty rectangle.
  QRect b = m_impl->r.boundingRect();
  if (b.isEmpty()) {
    SetRectEmpty(r);
  } else {
    SetRect(r, b.left(), b.top(), b.right() + 1, b.bottom() + 1);
  }
  return RegionType(m_impl->r);
}
int CRgn::OffsetRgn(int dx, int dy) {
  m_impl->r.translate(dx, dy);
  return RegionType(m_impl->r);
}
BOOL CRgn::DeleteObject() {
  if (!m_valid) return FALSE;
  m_impl->r = QRegion();
  m_valid = false;
  return TRUE;
}
std::vector<RECT> CRgn::GetRects() const {
  std::vector<RECT> out;
  // QRegion keeps its rectangles apart from one another, so a caller that paints them in turn
  // touches no pixel twice.
  for (const QRect& q : m_impl->r) {
    RECT r;
    SetRect(&r, q.left(), q.top(), q.right() + 1, q.bottom() + 1);
    out.push_back(r);
  }
  return out;
}

CGdiObject* GetStockObject(int index) {
  // Pens and brushes are ready once the shared set exists, while a font is built on the first
  // request for its index. An unknown index gives null, which SelectObject passes over without a
  // change.
  StockObjects& s = Stock();
  switch (index) {
    case WHITE_BRUSH: return &s.white;
    case LTGRAY_BRUSH: return &s.ltgray;
    case GRAY_BRUSH: return &s.gray;
    case DKGRAY_BRUSH: return &s.dkgray;
    case BLACK_BRUSH: return &s.black;
    case NULL_BRUSH: return &s.null;
    case WHITE_PEN: return &s.whitePen;
    case BLACK_PEN: return &s.blackPen;
    case NULL_PEN: return &s.nullPen;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT: return StockFont(index);
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// The context

struct PenState {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};
struct BrushState {
  UINT style = BS_SOLID;
  int hatch = 0;
  COLORREF color = RGB(255, 255, 255);
};

struct DcState {
  // A copy of this struct is a whole saved state. The object pointers serve to answer which object
  // was selected; drawing uses the copied values and shared data beside them, so a deleted object
  // does not disturb drawing.
  CPen* penObj = nullptr;       // null: the stock object
  CBrush* brushObj = nullptr;
  CFont* fontObj = nullptr;
  CBitmap* bitmapObj = nullptr;
  PenState pen;
  BrushState brush;
  std::shared_ptr<const FontData> font;   // null: the stock system font, made on first use
  std::shared_ptr<BitmapData> bitmap;
  COLORREF text = 0, bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  UINT align = TA_LEFT | TA_TOP;
  int fillMode = ALTERNATE;
  POINT vp, wo, cur;
  // Tells no clip at all from an empty one: with hasClip set and an empty region nothing can be
  // drawn.
  bool hasClip = false;
  QRegion clip;   // device pixels
};

struct CDC::Impl {
  DcState st;
  std::vector<DcState> saved;
  CBitmap defaultBitmap;
  bool window = false;
  bool hasSysClip = false;
  QRegion sysClip;
  // Lies outside DcState, so SaveDC and RestoreDC leave the pattern position alone.
  int stylePos = 0;   // cosmetic pen pattern position, carried from one LineTo to the next

  // Effective clip (bitmap bounds, window clip and the selected clip), in device pixels.
  bool clipDirty = true;
  QRect bound;          // bounding rectangle of the clip (empty when nothing is visible)
  bool simple = true;   // the clip is exactly `bound`
  // Filled for a clip of several rectangles; for a simple clip it stays empty and bound has to be
  // used.
  std::vector<QRect> rects;

  // Ends the text painter of the bitmap drawn into, when it is left.
  void Leave() {
    // An open painter would otherwise stay on a bitmap this context no longer draws into, holding
    // its pixels when another user reads or shares them.
    if (st.bitmap) st.bitmap->EndPainter();
  }

  int ox() const { return st.vp.x - st.wo.x; }
  int oy() const { return st.vp.y - st.wo.y; }
  // Logical to device, held within +-2^27 as the drawing calls accept.
  static int Clamp(long long v) { return (int)std::clamp<long long>(v, -(1LL << 27), 1LL << 27); }
  int DX(int x) const { return Clamp((long long)x + ox()); }
  int DY(int y) const { return Clamp((long long)y + oy()); }
  bool mono() const { return st.bitmap && st.bitmap->mono; }
  std::uint32_t Px(COLORREF c) const {
    // Colours for a monochrome bitmap are brought to black or white before a raster operation, so
    // the operations keep its pixels to those two values.
    std::uint32_t p = ColorToPixel(c);
    return mono() ? ToMonoPx(p) : p;
  }

  void Recompute() {
    // Intersects the bitmap, the window's clip and the selected clip. Callers that change one of
    // them, or the bitmap, set clipDirty and leave the work to the next drawing call.
    clipDirty = false;
    rects.clear();
    if (!st.bitmap) {
      bound = QRect();
      simple = true;
      return;
    }
    QRect all(0, 0, st.bitmap->img.width(), st.bitmap->img.height());
    if (!hasSysClip && !st.hasClip) {
      bound = all;
      simple = true;
      return;
    }
    QRegion r(all);
    if (hasSysClip) r = r.intersected(sysClip);
    if (st.hasClip) r = r.intersected(st.clip);
    bound = r.boundingRect();
    // An empty clip counts as simple as well; its empty bound then keeps out every pixel.
    simple = r.rectCount() <= 1;
    if (!simple)
      for (const QRect& q : r) rects.push_back(q);
  }
  // Every drawing call starts here: the clip is current and the row pointers valid.
  void Clip() {
    // bits() can give a shared image a new buffer, which would leave an open painter on the old
    // one, so the painter is ended first. The row pointers hold until the image is shared or
    // replaced; each drawing call fetches them anew.
    if (clipDirty) Recompute();
    if (st.bitmap) {
      // Writing detaches a shared image; the painter must not keep the old pixels.
      if (st.bitmap->painter && !st.bitmap->img.isDetached()) st.bitmap->EndPainter();
      base = reinterpret_cast<std::uint32_t*>(st.bitmap->img.bits());
      stride = st.bitmap->img.bytesPerLine() / 4;
    } else {
      base = nullptr;
      stride = 0;
    }
    // An empty rectangle has its right edge left of its left edge, so the box tests fail for any
    // pixel without a separate check.
    bx0 = bound.left();
    by0 = bound.top();
    bx1 = bound.right();
    by1 = bound.bottom();
  }
  QRegion ClipRegion() {
    Clip();
    if (simple) return QRegion(bound);
    QRegion r;
    for (const QRect& q : rects) r += q;
    return r;
  }
  bool Visible(int x, int y) const {
    // Clip() must have run. Since the clip lies within the bitmap, a true result also means that
    // the pixel may be addressed through Row().
    if (x < bx0 || x > bx1 || y < by0 || y > by1) return false;
    if (simple) return true;
    for (const QRect& q : rects)
      if (q.contains(x, y)) return true;
    return false;
  }
  std::uint32_t* base = nullptr;   // set by Clip()
  qsizetype stride = 0;
  int bx0 = 0, by0 = 0, bx1 = -1, by1 = -1;   // the clip box, inclusive
  std::uint32_t* Row(int y) const { return base + y * stride; }

  // Calls f(x0, x1) for every visible run of row y within [x0, x1).
  template <class F>
  void Spans(int y, int x0, int x1, F&& f) {
    // The runs handed to f are non-empty and inside the bitmap, so callers index the row without
    // further tests. The clip's rectangles do not overlap, so a pixel comes up once and XOR
    // operations stay reversible.
    if (y < bound.top() || y > bound.bottom()) return;
    if (simple) {
      int a = std::max(x0, bound.left()), b = std::min(x1, bound.right() + 1);
      if (a < b) f(a, b);
      return;
    }
    for (const QRect& q : rects) {
      if (y < q.top() || y > q.bottom()) continue;
      int a = std::max(x0, q.left()), b = std::min(x1, q.right() + 1);
      if (a < b) f(a, b);
    }
  }

  // Device rectangle [x0, x1) x [y0, y1) in one colour, with a raster operation.
  void FillPx(int x0, int y0, int x1, int y1, std::uint32_t px, int rop) {
    if (!st.bitmap) return;
    Clip();
    // Cutting the rows here saves looping over a tall rectangle outside the clip; columns are cut
    // in Spans. A rectangle with reversed edges gives empty ranges and paints nothing, so callers
    // order the edges where that matters.
    y0 = std::max(y0, bound.top());
    y1 = std::min(y1, bound.bottom() + 1);
    for (int y = y0; y < y1; ++y) {
      std::uint32_t* row = Row(y);
      Spans(y, x0, x1, [&](int a, int b) {
        if (rop == R2_COPYPEN) {
          FillRun(row + a, b - a, px);
        } else {
          for (int x = a; x < b; ++x) row[x] = Rop2(rop, px, row[x]);
        }
      });
    }
  }

  // Brush fill of a device rectangle (hatches are aligned to the bitmap).
  void FillBrush(int x0, int y0, int x1, int y1, const BrushState& b, int rop) {
    if (b.style == BS_NULL || !st.bitmap) return;
    std::uint32_t px = Px(b.color);
    if (b.style == BS_SOLID) {
      FillPx(x0, y0, x1, y1, px, rop);
      return;
    }
    Clip();
    // Pixels between the hatch lines take the background colour in opaque mode and stay as they
    // are in transparent mode.
    std::uint32_t bkpx = Px(st.bk);
    bool opaque = st.bkMode == OPAQUE;
    y0 = std::max(y0, bound.top());
    y1 = std::min(y1, bound.bottom() + 1);
    for (int y = y0; y < y1; ++y) {
      std::uint32_t* row = Row(y);
      Spans(y, x0, x1, [&](int a, int e) {
        for (int x = a; x < e; ++x) {
          if (HatchOn(b.hatch, x, y)) row[x] = Rop2(rop, px, row[x]);
          else if (opaque) row[x] = Rop2(rop, bkpx, row[x]);
        }
      });
    }
  }

  void Plot(int x, int y, std::uint32_t px, int rop) {
    // Needs a preceding Clip(), which the callers do once before their loops.
    if (!Visible(x, y)) return;
    std::uint32_t* p = Row(y) + x;
    *p = Rop2(rop, px, *p);
  }

  // One cosmetic (1-pixel) segment in device pixels, end pixel left out.
  void CosmeticLine(int x0, int y0, int x1, int y1) {
    int dx = x1 - x0, dy = y1 - y0;
    int adx = std::abs(dx), ady = std::abs(dy);
    int n = std::max(adx, ady);
    const Pattern* pat = PatternOf(st.pen.style);
    int startPos = stylePos;
    // Moved on before any early return, so a dashed line continues correctly after a segment that
    // was clipped away. With the position at 20, a segment of 10 pixels leaves it at 6.
    stylePos = (int)((stylePos + (long long)n) % 24);   // 24 is a multiple of every pattern's length
    if (n == 0 || !st.bitmap) return;
    Clip();
    if (bound.isEmpty()) return;
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // The longer axis advances one pixel per step, so the line has no gaps; an exact diagonal
    // counts as horizontal.
    bool xMajor = adx >= ady;
    int minor = xMajor ? ady : adx;
    // Steps [k0, k1) that can be inside the clip box, from the major axis.
    long long k0 = 0, k1 = n;
    // Skips the steps outside the clip without walking them. With bounds 0 to 99, a start of -50
    // going up gives steps 50 to 149, and a start of 120 going down gives 21 to 120. Only the
    // major axis is cut, so the minor one is tested pixel by pixel later.
    auto limit = [&](int start, int step, int lo, int hi) {
      // start + step * k within [lo, hi]
      long long a, b;
      if (step > 0) {
        a = (long long)lo - start;
        b = (long long)hi - start;
      } else {
        a = (long long)start - hi;
        b = (long long)start - lo;
      }
      k0 = std::max(k0, a);
      k1 = std::min(k1, b + 1);
    };
    if (xMajor) limit(x0, sx, bound.left(), bound.right());
    else limit(y0, sy, bound.top(), bound.bottom());
    if (k0 >= k1) return;
    std::uint32_t px = Px(st.pen.color), bkpx = Px(st.bk);
    bool opaque = st.bkMode == OPAQUE;
    int rop = st.rop2;
    if (g_shortPaths && !pat && minor == 0 && simple) {
      // A solid level or upright line: one run of pixels along the major axis.
      const int a = xMajor ? x0 + sx * (int)k0 : y0 + sy * (int)k0;
      const int e = xMajor ? x0 + sx * (int)(k1 - 1) : y0 + sy * (int)(k1 - 1);
      const int lo = std::min(a, e), hi = std::max(a, e);
      if (xMajor) {
        if (y0 < by0 || y0 > by1) return;
        std::uint32_t* row = Row(y0);
        if (rop == R2_COPYPEN) std::fill(row + lo, row + hi + 1, px | 0xFF000000u);
        else
          for (int x = lo; x <= hi; ++x) row[x] = Rop2(rop, px, row[x]);
      } else {
        if (x0 < bx0 || x0 > bx1) return;
        std::uint32_t* p = Row(lo) + x0;
        if (rop == R2_COPYPEN)
          for (int y = lo; y <= hi; ++y, p += stride) *p = px | 0xFF000000u;
        else
          for (int y = lo; y <= hi; ++y, p += stride) *p = Rop2(rop, px, *p);
      }
      return;
    }
    // minor offset at step k: floor((2 k minor + n) / (2 n)), kept incrementally.
    long long twoN = 2LL * n;
    // Starting from a division lets a clipped line hit the same pixels as the unclipped one. For n
    // = 10 and minor = 4, steps 0, 1 and 2 give 10, 18 and 26 over 20, so the line moves over by
    // one at step 2. The product stays below 2^58 and fits 64 bits.
    long long num = 2LL * k0 * minor + n;
    long long off = num / twoN, rem = num % twoN;
    if (g_shortPaths && !pat && rop == R2_COPYPEN && simple) {
      // A solid slanted line copied into one clip rectangle: each pixel stored.
      const std::uint32_t v = px | 0xFF000000u;
      for (long long k = k0; k < k1; ++k) {
        const int x = xMajor ? x0 + sx * (int)k : x0 + sx * (int)off;
        const int y = xMajor ? y0 + sy * (int)off : y0 + sy * (int)k;
        if (x >= bx0 && x <= bx1 && y >= by0 && y <= by1) Row(y)[x] = v;
        // Adds one step's share to the remainder. minor is at most n, so the loop below runs once
        // at most per pixel.
        rem += 2LL * minor;
        while (rem >= twoN) {
          rem -= twoN;
          ++off;
        }
      }
      return;
    }
    for (long long k = k0; k < k1; ++k) {
      int x = xMajor ? x0 + sx * (int)k : x0 + sx * (int)off;
      int y = xMajor ? y0 + sy * (int)off : y0 + sy * (int)k;
      // k counts from the true start of the segment even when k0 skipped a part of it, so the
      // dashes do not shift with the clip. Gaps are painted in the background colour in opaque
      // mode.
      if (!pat || PatternOn(pat, startPos + k)) Plot(x, y, px, rop);
      else if (opaque) Plot(x, y, bkpx, rop);
      rem += 2LL * minor;
      while (rem >= twoN) {
        rem -= twoN;
        ++off;
      }
    }
  }

  // Applies pixels where the mask (Alpha8, placed at device ox, oy) is set.
  // skip, when given, is a second mask whose pixels are left alone.
  void ApplyMask(const QImage& mask, int mx, int my, const QImage* skip, bool usePen, const BrushState* brush) {
    // Goes through the clip and the context's raster operation for each pixel the mask sets. With
    // usePen the brush may be null; without it the brush must be given. skip has to have the
    // mask's size, since both are read with the same row and column.
    Clip();
    std::uint32_t penPx = Px(st.pen.color);
    std::uint32_t bPx = brush ? Px(brush->color) : 0, bkPx = Px(st.bk);
    bool opaque = st.bkMode == OPAQUE;
    int rop = st.rop2;
    for (int j = 0; j < mask.height(); ++j) {
      int y = my + j;
      if (y < bound.top() || y > bound.bottom()) continue;
      const uchar* m = mask.constScanLine(j);
      const uchar* s = skip ? skip->constScanLine(j) : nullptr;
      std::uint32_t* row = Row(y);
      for (int i = 0; i < mask.width(); ++i) {
        // Half coverage is the limit for counting a pixel as set; a mask drawn without
        // antialiasing holds 0 or 255, so the limit is not critical.
        if (m[i] < 128 || (s && s[i] >= 128)) continue;
        int x = mx + i;
        if (!Visible(x, y)) continue;
        if (usePen) {
          row[x] = Rop2(rop, penPx, row[x]);
        } else if (brush->style == BS_SOLID || HatchOn(brush->hatch, x, y)) {
          row[x] = Rop2(rop, bPx, row[x]);
        } else if (opaque) {
          row[x] = Rop2(rop, bkPx, row[x]);
        }
      }
    }
  }

  // Rasterises a path (device coordinates) into an Alpha8 mask over its box.
  bool MaskOf(const QPainterPath& path, const QPen* pen, bool fill, Qt::FillRule rule, QImage* mask, int* mx, int* my) {
    // Returns false with the outputs untouched when no part is visible. Otherwise mx and my give
    // the device place of the mask's first pixel.
    Clip();
    int grow = pen ? pen->width() + 2 : 2;
    // Grown so that the pen's half width and rounding do not fall outside, then cut to the clip,
    // which bounds the memory used by a huge shape.
    QRect box = path.boundingRect().toAlignedRect().adjusted(-grow, -grow, grow, grow).intersected(bound);
    if (box.isEmpty()) return false;
    *mask = QImage(box.size(), QImage::Format_Alpha8);
    mask->fill(0);
    QPainter p(mask);
    // Without antialiasing each pixel is fully in or out, which raster operations need: a
    // half-covered pixel has no meaning under XOR.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-box.left(), -box.top());
    QPainterPath pp = path;
    pp.setFillRule(rule);
    if (fill) {
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      p.drawPath(pp);
    } else {
      p.setPen(*pen);
      p.setBrush(Qt::NoBrush);
      p.drawPath(pp);
    }
    p.end();
    *mx = box.left();
    *my = box.top();
    return true;
  }

  QPen OutlinePen() const {
    QPen pen(Qt::black);
    // A width of 0 is Qt's cosmetic pen, one pixel wide, whose dash lengths then count pixels.
    // Wider pens are drawn solid with round ends and corners, whatever dash style is set.
    if (st.pen.width <= 1) {
      pen.setWidth(0);   // cosmetic
      if (const Pattern* pat = PatternOf(st.pen.style)) {
        QList<qreal> d;
        for (int i = 0; i < pat->count; ++i) d << pat->runs[i];
        pen.setDashPattern(d);
      }
    } else {
      pen.setWidth(st.pen.width);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
  }

  // Outline and inside of a closed shape given as a path through pixel centres.
  void Shape(const QPainterPath& path, bool filled) {
    if (!st.bitmap) return;
    bool pen = st.pen.style != PS_NULL;
    QImage outline, inside;
    int ox_ = 0, oy_ = 0, fx = 0, fy = 0;
    bool haveOutline = false;
    // The outline's mask is made first because the filling needs to know its pixels, but it is
    // painted last.
    if (pen) {
      QPen qp = OutlinePen();
      haveOutline = MaskOf(path, &qp, false, Qt::OddEvenFill, &outline, &ox_, &oy_);
    }
    if (filled && st.brush.style != BS_NULL) {
      Qt::FillRule rule = st.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
      if (MaskOf(path, nullptr, true, rule, &inside, &fx, &fy)) {
        // Leave out the outline's pixels so that XOR shapes touch each pixel once.
        QImage skip;
        if (haveOutline) {
          // Brings the outline into the filling's coordinates, since the two boxes are grown by
          // different amounts. With a 5-pixel pen the outline's box reaches 5 pixels further out
          // when the clip does not cut it, so it is drawn at -5.
          skip = QImage(inside.size(), QImage::Format_Alpha8);
          skip.fill(0);
          QPainter sp(&skip);
          sp.drawImage(ox_ - fx, oy_ - fy, outline);
        }
        ApplyMask(inside, fx, fy, haveOutline ? &skip : nullptr, false, &st.brush);
      }
    }
    if (haveOutline) ApplyMask(outline, ox_, oy_, nullptr, true, nullptr);
  }

  // A wide (geometric) pen's polyline through the device points.
  void WideLine(const std::vector<QPoint>& pts) {
    if (pts.size() < 2 || !st.bitmap) return;
    // Half a pixel is added so that the path runs through pixel centres. The whole polyline
    // becomes one path and one mask, so an XOR pen touches the pixels at its joints once.
    QPainterPath path(QPointF(pts[0]) + QPointF(0.5, 0.5));
    for (size_t i = 1; i < pts.size(); ++i) path.lineTo(QPointF(pts[i]) + QPointF(0.5, 0.5));
    QPen qp = OutlinePen();
    QImage mask;
    int mx, my;
    if (MaskOf(path, &qp, false, Qt::OddEvenFill, &mask, &mx, &my)) ApplyMask(mask, mx, my, nullptr, true, nullptr);
  }

  // Pen line between logical points, as LineTo draws it.
  void PenLine(POINT a, POINT b) {
    if (st.pen.style == PS_NULL) return;
    int x0 = DX(a.x), y0 = DY(a.y), x1 = DX(b.x), y1 = DY(b.y);
    // One-pixel pens take the exact line code, which leaves out the end pixel and carries the dash
    // position; wider ones are rasterised by the painter.
    if (st.pen.width <= 1) CosmeticLine(x0, y0, x1, y1);
    else WideLine({QPoint(x0, y0), QPoint(x1, y1)});
  }

  std::shared_ptr<const FontData> Font() {
    // Keeps the stock font's data in the state for later calls. fontObj stays null, so
    // GetCurrentFont still answers with the stock object.
    if (!st.font) {
      CFont* f = StockFont(SYSTEM_FONT);
      st.font = f->m_data;
    }
    return st.font;
  }

  // Draws one run of text with its top-left cell corner at device (x, y).
  // t, when given, is s's entry in the font's texts (its width and glyphs
  // are kept there).
  void DrawTextPx(int x, int y, const QString& s, const FontData& fd, const QRect* clipTo, bool opaque,
                  const QRect* opaqueRect, FontData::Text* t = nullptr) {
    // Fills the background if asked, then draws the glyphs by table or by painter, and last brings
    // a monochrome target back to two colours. The background is copied in and ignores the
    // context's raster operation, as the text does.
    if (!st.bitmap) return;
    Clip();
    // The visible part: one rectangle (the common case) or a region.
    QRect one;
    QRegion region;
    bool single = true;
    if (simple) {
      one = clipTo ? bound.intersected(*clipTo) : bound;
      if (one.isEmpty()) return;
    } else {
      region = clipTo ? ClipRegion().intersected(*clipTo) : ClipRegion();
      if (region.isEmpty()) return;
      single = region.rectCount() == 1;
      if (single) one = region.boundingRect();
    }
    // The width is only needed for the background and the monochrome pass.
    int w = (s.isEmpty() || !(opaque || mono())) ? 0 : t ? fd.Width(*t) : fd.Width(s);
    if (opaque) {
      QRect r = opaqueRect ? *opaqueRect : QRect(x, y, w, fd.height);
      r = r.intersected(clipTo ? *clipTo : r);
      std::uint32_t bkpx = Px(st.bk);
      if (!r.isEmpty()) {
        // Respect the clip region exactly.
        auto fill = [&](const QRect& q) {
          QRect i = q.intersected(r);
          if (!i.isEmpty()) {
            for (int yy = i.top(); yy <= i.bottom(); ++yy) std::fill(Row(yy) + i.left(), Row(yy) + i.right() + 1, bkpx);
          }
        };
        if (single) fill(one);
        else
          for (const QRect& q : region) fill(q);
      }
    }
    if (s.isEmpty()) return;
    {
      BitmapData& b = *st.bitmap;
      const QRgb tp = Px(st.text);
      const FontData::Glyphs* g = t ? fd.GlyphsOf(*t, &b.img) : fd.GlyphsOf(s, &b.img);
      // The runs carry the layout's own ascent, which may be fractional. Subtracting it and adding
      // the font's whole ascent puts the baseline exactly on row y + fd.ascent. Without runs
      // drawText is given that row directly.
      const QPointF at(x, g ? y + fd.ascent - g->ascent : 0);
      // Blended here when it can be; the painter draws the rest.
      bool drawn = false;
      // Blending works within one rectangle, so a clip of several goes to the painter. A false
      // return has changed no pixel, so drawing the text again below cannot double it.
      if (g && g_directGlyphs && single) drawn = BlendGlyphs(*g, at, fd, one, tp);
      if (!drawn) {
        QPainter* p = b.Painter();
        if (!p) return;
        if (single) {
          // Setting a clip on the painter is costly compared with a short text, and neighbouring
          // texts often share theirs.
          if (!b.painterRectClip || b.painterClip != one) {
            p->setClipRect(one);
            b.painterClip = one;
            b.painterRectClip = true;
          }
        } else {
          p->setClipRegion(region);
          b.painterRectClip = false;
        }
        // Compared by address. If fd is not the context's current font, no share can be taken, so
        // the memory is cleared and the next text sets its font again.
        if (b.painterFont.get() != &fd) {
          p->setFont(fd.font);
          b.painterFont = Font();   // keeps the font alive while it is set
          if (b.painterFont.get() != &fd) b.painterFont.reset();
        }
        if (!b.painterHasColor || b.painterColor != tp) {
          p->setPen(QColor::fromRgb(tp));
          b.painterColor = tp;
          b.painterHasColor = true;
        }
        if (g) {
          for (const QGlyphRun& run : g->runs) p->drawGlyphRun(at, run);
        } else {
          p->drawText(QPoint(x, y + fd.ascent), s);
        }
        Clip();   // the row pointers stay valid: the painter draws into the same pixels
      }
    }
    // Antialiased edges leave grey pixels, which are rounded to black or white within the text's
    // cell. This is why the width was needed for monochrome targets even without a background.
    if (mono()) {
      QRect r = QRect(x, y, w, fd.height).intersected(bound);
      for (int yy = r.top(); yy <= r.bottom(); ++yy) {
        std::uint32_t* row = Row(yy);
        for (int xx = r.left(); xx <= r.right(); ++xx) row[xx] = ToMonoPx(row[xx]);
      }
    }
  }

  // Draws laid-out glyphs from their cached coverage straight into the
  // pixels, as the painter would: only when every glyph sits on a whole
  // pixel (else false, and nothing is drawn).
  bool BlendGlyphs(const FontData::Glyphs& g, QPointF at, const FontData& fd, const QRect& clip, QRgb color) {
    if (!fd.Gather(g)) return false;
    // Places are whole numbers almost always: those are taken without a
    // call to the maths library, the same numbers it gives.
    auto exact = [](qreal v) { return v > -4.5e15 && v < 4.5e15 && (qreal)(long long)v == v; };
    auto whole = [&](qreal v) { return exact(v) || std::abs(v - std::round(v)) < 1e-6; };
    auto nearest = [&](qreal v) { return exact(v) ? (int)(long long)v : (int)std::lround(v); };
    // A floor built from a truncating cast: -2.5 truncates to -2, which is above it, so the result
    // becomes -3, while 2.5 gives 2.
    auto below = [](qreal v) {
      if (!(v > -4.5e15 && v < 4.5e15)) return (int)std::floor(v);
      const qreal t = (qreal)(long long)v;
      return (int)(t > v ? t - 1 : t);
    };
    // Checked for the whole text before the first pixel is written, because after a false return
    // the painter draws the same text from the beginning.
    for (const FontData::Glyphs::Placed& q : g.placed)
      if (!whole(at.x() + q.pos.x())) return false;
    if (!whole(at.x())) return false;
    const std::uint32_t c = color | 0xFF000000u;
    const int cl = clip.left(), cr = clip.right(), ct = clip.top(), cb = clip.bottom();
    const BlendTable* tab = nullptr;
    for (const FontData::Glyphs::Placed& q : g.placed) {
      const FontData::GlyphMask* m = q.mask.get();
      if (!m || m->w == 0) continue;
      const int gx = nearest(at.x() + q.pos.x()) + m->dx;
      // Adding a half and rounding down takes the nearest row, with halves going downward on the
      // screen: 10.5 becomes 11.
      const int gy = below(at.y() + q.pos.y() + 0.5) + m->dy;
      const int x0 = std::max(gx, cl), x1 = std::min(gx + m->w - 1, cr);
      const int y0 = std::max(gy, ct), y1 = std::min(gy + m->h - 1, cb);
      const std::uint8_t* const coverage = m->a.data();
      const std::uint16_t* const froms = m->from.data();
      const std::uint16_t* const tos = m->to.data();
      const std::size_t mw = (std::size_t)m->w;
      for (int yy = y0; yy <= y1; ++yy) {
        std::uint32_t* row = Row(yy);
        const std::size_t my = (std::size_t)(yy - gy);
        // Combines the clip's columns, inclusive here, with the covered columns of this row into
        // one half-open range.
        const int from = std::max(x0, gx + froms[my]), to = std::min(x1 + 1, gx + tos[my]);
        if (from >= to) continue;
        // The ground the text mostly lies on is blended from a table. No
        // coverage gives the pixel back and full coverage the colour, so
        // every pixel of the run takes the same steps.
        if (!tab) tab = &BlendTableOf(c, row[from]);
        const std::uint32_t ground = tab->ground;
        const std::uint32_t* const over = tab->over;
        const std::uint32_t* const colour = tab->colour;
        // Shifted by the glyph's left edge so that coverage and pixels are indexed by the same
        // column xx.
        const std::uint8_t* cov = coverage + my * mw - gx;
        for (int xx = from; xx < to; ++xx) {
          const std::uint32_t a = cov[xx], d = row[xx];
          // Both ways give the same value. colour[a] is the text's share, and the inverse of its
          // alpha weighs the ground: at a = 0 the pixel comes back unchanged, at 255 it becomes
          // the text colour.
          row[xx] = d == ground ? over[a] : colour[a] + ByteMul(d, (~colour[a]) >> 24);
        }
      }
    }
    return true;
  }
  // BlendCoverage of one colour at every coverage: alone (the colour's part)
  // and over one ground colour; a few kept, the oldest made again.
  struct BlendTable {
    bool made = false;
    std::uint32_t text = 0, ground = 0;
    std::uint32_t colour[256], over[256];
  };
  static const BlendTable& BlendTableOf(std::uint32_t text, std::uint32_t ground) {
    // Eight colour pairs shared by all contexts, without a lock, and replaced in turn. The
    // returned reference shows other contents once its slot is reused, so BlendGlyphs holds it for
    // one text alone.
    static BlendTable tables[8];
    static unsigned next = 0;
    for (const BlendTable& t : tables)
      if (t.made && t.text == text && t.ground == ground) return t;
    BlendTable& t = tables[next++ % 8];
    t.made = true;
    t.text = text;
    t.ground = ground;
    for (std::uint32_t a = 0; a < 256; ++a) {
      t.colour[a] = ByteMul(text, a);
      t.over[a] = BlendCoverage(text, a, ground);
    }
    return t;
  }
  // The colour at coverage a over the pixel, rounded as the raster painter
  // blends: s = colour x a, then s + pixel x (255 - alpha of s).
  static std::uint32_t ByteMul(std::uint32_t x, std::uint32_t a) {
    // Multiplies four channels by a / 255 with rounding, two at a time, each with 16 bits of room.
    // For a channel of 200 and a = 128: 25600 + 100 + 128 = 25828, shifted right by 8 gives 100.
    // With a = 255 a channel returns unchanged.
    std::uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
  }
  static std::uint32_t BlendCoverage(std::uint32_t colour, std::uint32_t a, std::uint32_t pixel) {
    // s already has the coverage in its alpha, so its complement is the weight left for the
    // ground. For premultiplied pixels the sum of a channel stays within 255 and does not carry
    // into the next.
    const std::uint32_t s = ByteMul(colour, a);
    return s + ByteMul(pixel, (~s) >> 24);
  }

  // Pixel fetch from a source context for blits, converted to this context's kind.
  struct Source {
    // The two flags exclude each other, and with neither set the pixel passes unchanged.
    // Coordinates are not checked here; callers keep them within the source image.
    const BitmapData* bmp = nullptr;
    std::uint32_t keyWhite = 0;   // colour -> mono: source background colour counts as white
    std::uint32_t zeroPx = 0, onePx = 0;   // mono -> colour
    bool toMono = false, fromMono = false;
    std::uint32_t Get(int x, int y) const {
      std::uint32_t p = reinterpret_cast<const std::uint32_t*>(bmp->img.constScanLine(y))[x];
      if (toMono) return ((p ^ keyWhite) & 0xFFFFFF) == 0 ? kWhitePx : kBlackPx;
      if (fromMono) return (p & 0xFFFFFF) ? onePx : zeroPx;
      return p;
    }
  };
};

// Both switches are process-wide and take effect with the next call on any context.
void CDC::SetDirectGlyphBlending(bool on) { g_directGlyphs = on; }
void CDC::SetShortPaths(bool on) { g_shortPaths = on; }

CDC::CDC() : m_impl(new Impl) {}
CDC::~CDC() {
  // The bitmap may outlive the context, so its painter is ended while the context still refers to
  // it.
  m_impl->Leave();
  delete m_impl;
}

BOOL CDC::CreateCompatibleDC(CDC*) {
  if (m_impl->window) return FALSE;
  Impl& m = *m_impl;
  m.Leave();
  m.st = DcState();
  m.saved.clear();
  // Until a bitmap is selected, the context draws into this single monochrome pixel, so
  // IsMonochrome is true for it and colours come out black or white. GetCurrentBitmap hands the
  // same bitmap out for selecting back later.
  m.defaultBitmap.CreateBitmap(1, 1, 1, 1);
  m.st.bitmap = m.defaultBitmap.m_data;
  m.clipDirty = true;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (m_impl->window) return FALSE;
  m_impl->Leave();
  // Without a bitmap the drawing calls return early, so a deleted context can still be called. Its
  // selections fall back to the stock objects.
  m_impl->st = DcState();
  m_impl->saved.clear();
  m_impl->clipDirty = true;
  return TRUE;
}

void CDC::AttachWindowSurface(const std::shared_ptr<BitmapData>& surface, const std::vector<RECT>* sysClip) {
  Impl& m = *m_impl;
  // Starts from default state, so selections do not carry over from one use to the next. A null
  // sysClip means no window clip, while an empty list is a clip in which nothing is visible.
  m.Leave();
  m.st = DcState();
  m.saved.clear();
  m.window = true;
  m.st.bitmap = surface;
  m.hasSysClip = sysClip != nullptr;
  m.sysClip = QRegion();
  if (sysClip)
    for (const RECT& r : *sysClip)
      if (!IsRectEmpty(&r)) m.sysClip += QRectFromLTRB(r.left, r.top, r.right, r.bottom);
  m.clipDirty = true;
}

CPen* CDC::SelectObject(CPen* pen) {
  // Copies the pen's values, so later changes to the pen show once it is selected again. A null
  // return can mean a refused pen; otherwise the result is the previous pen, or the stock black
  // one if none was selected.
  if (!pen || pen->IsNull()) return nullptr;
  CPen* prev = GetCurrentPen();
  m_impl->st.penObj = pen;
  m_impl->st.pen = PenState{pen->m_style, pen->m_width, pen->m_color};
  return prev;
}
CBrush* CDC::SelectObject(CBrush* brush) {
  if (!brush || brush->IsNull()) return nullptr;
  CBrush* prev = GetCurrentBrush();
  m_impl->st.brushObj = brush;
  m_impl->st.brush = BrushState{brush->m_style, brush->m_hatch, brush->m_color};
  return prev;
}
CFont* CDC::SelectObject(CFont* font) {
  if (!font || font->IsNull()) return nullptr;
  CFont* prev = GetCurrentFont();
  m_impl->st.fontObj = font;
  m_impl->st.font = font->m_data;
  return prev;
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  // A window context keeps its surface for good, so selecting a bitmap there is refused.
  if (!bitmap || bitmap->IsNull() || m_impl->window) return nullptr;
  CBitmap* prev = GetCurrentBitmap();
  // Selecting the bitmap already in use keeps its painter open; for another one the painter is
  // ended before the old bitmap is let go. The clip depends on the bitmap's size and is
  // recomputed.
  if (m_impl->st.bitmap != bitmap->m_data) m_impl->Leave();
  m_impl->st.bitmapObj = bitmap;
  m_impl->st.bitmap = bitmap->m_data;
  m_impl->clipDirty = true;
  return prev;
}
CGdiObject* CDC::SelectObject(CGdiObject* obj) {
  if (!obj) return nullptr;
  // A region is copied as the clip and has no previous object, so null is returned for it even on
  // success.
  switch (obj->GetKind()) {
    case CGdiObject::kPen: return SelectObject(static_cast<CPen*>(obj));
    case CGdiObject::kBrush: return SelectObject(static_cast<CBrush*>(obj));
    case CGdiObject::kFont: return SelectObject(static_cast<CFont*>(obj));
    case CGdiObject::kBitmap: return SelectObject(static_cast<CBitmap*>(obj));
    case CGdiObject::kRgn: SelectClipRgn(static_cast<CRgn*>(obj)); return nullptr;
  }
  return nullptr;
}
CGdiObject* CDC::SelectStockObject(int index) { return SelectObject(GetStockObject(index)); }

CPen* CDC::GetCurrentPen() const {
  return m_impl->st.penObj ? m_impl->st.penObj : static_cast<CPen*>(GetStockObject(BLACK_PEN));
}
CBrush* CDC::GetCurrentBrush() const {
  return m_impl->st.brushObj ? m_impl->st.brushObj : static_cast<CBrush*>(GetStockObject(WHITE_BRUSH));
}
CFont* CDC::GetCurrentFont() const {
  return m_impl->st.fontObj ? m_impl->st.fontObj : static_cast<CFont*>(GetStockObject(SYSTEM_FONT));
}
CBitmap* CDC::GetCurrentBitmap() const {
  if (m_impl->st.bitmapObj) return m_impl->st.bitmapObj;
  return m_impl->window ? nullptr : &m_impl->defaultBitmap;
}

COLORREF CDC::SetTextColor(COLORREF c) {
  COLORREF old = m_impl->st.text;
  m_impl->st.text = c & 0xFFFFFF;
  return old;
}
COLORREF CDC::GetTextColor() const { return m_impl->st.text; }
COLORREF CDC::SetBkColor(COLORREF c) {
  COLORREF old = m_impl->st.bk;
  m_impl->st.bk = c & 0xFFFFFF;
  return old;
}
COLORREF CDC::GetBkColor() const { return m_impl->st.bk; }
int CDC::SetBkMode(int mode) {
  // The old mode is returned on success and 0 for an unknown mode, which changes nothing. SetROP2
  // and SetPolyFillMode follow the same rule.
  int old = m_impl->st.bkMode;
  if (mode == TRANSPARENT || mode == OPAQUE) m_impl->st.bkMode = mode;
  else return 0;
  return old;
}
int CDC::GetBkMode() const { return m_impl->st.bkMode; }
int CDC::SetROP2(int rop) {
  int old = m_impl->st.rop2;
  if (rop < R2_BLACK || rop > R2_WHITE) return 0;
  m_impl->st.rop2 = rop;
  return old;
}
int CDC::GetROP2() const { return m_impl->st.rop2; }
UINT CDC::SetTextAlign(UINT align) {
  UINT old = m_impl->st.align;
  m_impl->st.align = align;
  return old;
}
UINT CDC::GetTextAlign() const { return m_impl->st.align; }
int CDC::SetPolyFillMode(int mode) {
  int old = m_impl->st.fillMode;
  if (mode != ALTERNATE && mode != WINDING) return 0;
  m_impl->st.fillMode = mode;
  return old;
}

POINT CDC::SetViewportOrg(int x, int y) {
  // Device = logical + viewport - window: with a viewport origin of 100 and a window origin of 30,
  // logical 5 lands on pixel 75. The clip is kept in device pixels, so it does not move with the
  // origin.
  POINT old = m_impl->st.vp;
  m_impl->st.vp = POINT{x, y};
  return old;
}
POINT CDC::OffsetViewportOrg(int dx, int dy) {
  POINT old = m_impl->st.vp;
  m_impl->st.vp = POINT{old.x + dx, old.y + dy};
  return old;
}
POINT CDC::GetViewportOrg() const { return m_impl->st.vp; }
POINT CDC::SetWindowOrg(int x, int y) {
  POINT old = m_impl->st.wo;
  m_impl->st.wo = POINT{x, y};
  return old;
}
POINT CDC::GetWindowOrg() const { return m_impl->st.wo; }
void CDC::LPtoDP(POINT* pts, int count) const {
  for (int i = 0; i < count; ++i) {
    pts[i].x += m_impl->ox();
    pts[i].y += m_impl->oy();
  }
}
void CDC::DPtoLP(POINT* pts, int count) const {
  for (int i = 0; i < count; ++i) {
    pts[i].x -= m_impl->ox();
    pts[i].y -= m_impl->oy();
  }
}
void CDC::LPtoDP(RECT* r) const { OffsetRect(r, m_impl->ox(), m_impl->oy()); }
void CDC::DPtoLP(RECT* r) const { OffsetRect(r, -m_impl->ox(), -m_impl->oy()); }

int CDC::SelectClipRgn(const CRgn* rgn) {
  Impl& m = *m_impl;
  // The region is copied, so it may be changed or deleted afterwards. Its coordinates are taken as
  // device pixels and the origins are not applied, unlike in the rectangle calls below.
  if (!rgn || !rgn->m_valid) {
    m.st.hasClip = false;
    m.st.clip = QRegion();
  } else {
    m.st.hasClip = true;
    m.st.clip = rgn->m_impl->r;
  }
  m.clipDirty = true;
  return RegionType(m.ClipRegion());
}

int CDC::IntersectClipRect(int l, int t, int r, int b) {
  Impl& m = *m_impl;
  QRegion add;
  // An empty or reversed rectangle leaves add empty, which hides everything until the clip is
  // changed again.
  if (r > l && b > t) add = QRegion(QRectFromLTRB(m.DX(l), m.DY(t), m.DX(r), m.DY(b)));
  // Without a clip the whole bitmap was visible, and the bitmap bounds apply anyway.
  m.st.clip = m.st.hasClip ? m.st.clip.intersected(add) : add;
  m.st.hasClip = true;
  m.clipDirty = true;
  return RegionType(m.ClipRegion());
}

int CDC::ExcludeClipRect(int l, int t, int r, int b) {
  Impl& m = *m_impl;
  QRegion cut;
  if (r > l && b > t) cut = QRegion(QRectFromLTRB(m.DX(l), m.DY(t), m.DX(r), m.DY(b)));
  // Something has to exist to cut from, so the whole bitmap becomes the clip first. It then stays
  // as the selected clip even when the excluded rectangle is empty.
  if (!m.st.hasClip) {
    m.st.clip = m.st.bitmap ? QRegion(0, 0, m.st.bitmap->img.width(), m.st.bitmap->img.height()) : QRegion();
    m.st.hasClip = true;
  }
  m.st.clip = m.st.clip.subtracted(cut);
  m.clipDirty = true;
  return RegionType(m.ClipRegion());
}

int CDC::GetClipBox(RECT* r) const {
  Impl& m = *m_impl;
  // Brings the clip up to date even when r is null. The box is returned in logical coordinates, so
  // it can be handed back to drawing calls under the present origins.
  m.Clip();
  if (!r) return RGN_ERROR;
  if (m.bound.isEmpty()) {
    SetRectEmpty(r);
    return NULLREGION;
  }
  SetRect(r, m.bound.left() - m.ox(), m.bound.top() - m.oy(), m.bound.right() + 1 - m.ox(), m.bound.bottom() + 1 - m.oy());
  return m.simple ? SIMPLEREGION : COMPLEXREGION;
}

BOOL CDC::PtVisible(int x, int y) const {
  m_impl->Clip();
  return m_impl->Visible(m_impl->DX(x), m_impl->DY(y));
}

int CDC::SaveDC() {
  // Returns the level, counted from 1. Copying is fairly cheap because font and bitmap are shared,
  // so drawing done after the save is not undone by a restore.
  m_impl->saved.push_back(m_impl->st);
  return (int)m_impl->saved.size();
}

BOOL CDC::RestoreDC(int level) {
  Impl& m = *m_impl;
  int n = (int)m.saved.size();
  // Negative levels count back from the newest: with three saved, -1 is level 3 and -3 is level 1.
  // The state restored and those above it are removed, so a level can be restored once.
  if (level < 0) level = n + 1 + level;
  if (level < 1 || level > n) return FALSE;
  // Pixels are not part of the state, but the painter of a bitmap being left has to be ended, as
  // on selecting another.
  if (m.st.bitmap != m.saved[level - 1].bitmap) m.Leave();
  m.st = m.saved[level - 1];
  m.saved.resize(level - 1);
  m.clipDirty = true;
  return TRUE;
}

POINT CDC::MoveTo(int x, int y) {
  POINT old = m_impl->st.cur;
  m_impl->st.cur = POINT{x, y};
  // A new start begins the dash pattern anew, while a chain of LineTo calls carries it round the
  // corners.
  m_impl->stylePos = 0;
  return old;
}

BOOL CDC::LineTo(int x, int y) {
  POINT to{x, y};
  m_impl->PenLine(m_impl->st.cur, to);
  m_impl->st.cur = to;
  return TRUE;
}

POINT CDC::GetCurrentPosition() const { return m_impl->st.cur; }

BOOL CDC::Polyline(const POINT* pts, int count) {
  if (!pts || count < 2) return FALSE;
  Impl& m = *m_impl;
  if (m.st.pen.style == PS_NULL) return TRUE;
  if (m.st.pen.width > 1) {
    std::vector<QPoint> v;
    for (int i = 0; i < count; ++i) v.emplace_back(m.DX(pts[i].x), m.DY(pts[i].y));
    m.WideLine(v);
    return TRUE;
  }
  // Starts its own pattern at the first point and gives LineTo's position back at the end, so a
  // polyline between two LineTo calls does not disturb their dashes.
  int saved = m.stylePos;
  m.stylePos = 0;
  for (int i = 1; i < count; ++i) m.PenLine(pts[i - 1], pts[i]);
  m.stylePos = saved;
  return TRUE;
}

BOOL CDC::PolylineTo(const POINT* pts, int count) {
  if (!pts || count < 1) return FALSE;
  for (int i = 0; i < count; ++i) LineTo(pts[i].x, pts[i].y);
  return TRUE;
}

namespace {
// Parametric angle (degrees, counter-clockwise from 3 o'clock) of the radial through (x, y).
double RadialAngle(const QRectF& r, double x, double y) {
  // Divides by the radii, so on an ellipse the angle is the parameter arcTo expects and not the
  // geometric one. y is negated because rows grow downward: a point straight above the centre
  // gives 90. The tiny minimum avoids division by zero for a flat box.
  double cx = r.center().x(), cy = r.center().y();
  double rx = std::max(r.width() / 2, 1e-9), ry = std::max(r.height() / 2, 1e-9);
  return std::atan2(-(y - cy) / ry, (x - cx) / rx) * 180.0 / std::numbers::pi;
}
double Sweep(double a0, double a1) {
  // Brings the sweep into (0, 360]. From 350 to 10 the difference of -340 becomes 20, and equal
  // angles give 360, hence a full ellipse.
  double s = a1 - a0;
  while (s <= 0) s += 360.0;
  while (s > 360.0) s -= 360.0;
  return s;
}
// The ellipse box through pixel centres of [l, r) x [t, b).
QRectF CentreBox(int l, int t, int r, int b) {
  // Right and bottom are exclusive: 0 to 10 gives a box from 0.5 with width 9, through the centres
  // of pixels 0 and 9. A width of one pixel or less gives 0.
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  return QRectF(l + 0.5, t + 0.5, std::max(0, r - l - 1), std::max(0, b - t - 1));
}
}  // namespace

BOOL CDC::Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
  Impl& m = *m_impl;
  if (m.st.pen.style == PS_NULL) return TRUE;
  QRectF box = CentreBox(m.DX(l), m.DY(t), m.DX(r), m.DY(b));
  // Both radial points are shifted to pixel centres like the box, so angles are measured in the
  // same grid. The arc runs counter-clockwise from the first to the second.
  double a0 = RadialAngle(box, m.DX(x3) + 0.5, m.DY(y3) + 0.5), a1 = RadialAngle(box, m.DX(x4) + 0.5, m.DY(y4) + 0.5);
  QPainterPath path;
  path.arcMoveTo(box, a0);
  path.arcTo(box, a0, Sweep(a0, a1));
  m.Shape(path, false);
  return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
  Impl& m = *m_impl;
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  int x0 = m.DX(l), y0 = m.DY(t), x1 = m.DX(r), y1 = m.DY(b);
  int rop = m.st.rop2;
  if (m.st.pen.style == PS_NULL) {
    // Without a pen the inside reaches one pixel short of the right and bottom edges.
    m.FillBrush(x0, y0, x1 - 1, y1 - 1, m.st.brush, rop);
    return TRUE;
  }
  int w = m.st.pen.width;
  // With a one-pixel pen, a rectangle two pixels wide consists of its two edges. Filling it as one
  // block keeps those edges from overlapping, which under XOR would cancel out.
  if (x1 - x0 <= 2 * w || y1 - y0 <= 2 * w) {
    // Too small for an inside: all pen.
    if (PatternOf(m.st.pen.style) && w == 1) {
      POINT pts[5] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}};
      Polyline(pts, 5);
    } else {
      m.FillPx(x0, y0, x1, y1, m.Px(m.st.pen.color), rop);
    }
    return TRUE;
  }
  m.FillBrush(x0 + w, y0 + w, x1 - w, y1 - w, m.st.brush, rop);
  if (w == 1 && PatternOf(m.st.pen.style)) {
    POINT pts[5] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}};
    Polyline(pts, 5);
  } else {
    std::uint32_t px = m.Px(m.st.pen.color);
    // The top and bottom strips take the corners and the side strips lie between them, so no pixel
    // is painted twice under a raster operation. The inside was filled in its own area above.
    m.FillPx(x0, y0, x1, y0 + w, px, rop);
    m.FillPx(x0, y1 - w, x1, y1, px, rop);
    m.FillPx(x0, y0 + w, x0 + w, y1 - w, px, rop);
    m.FillPx(x1 - w, y0 + w, x1, y1 - w, px, rop);
  }
  return TRUE;
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int ew, int eh) {
  Impl& m = *m_impl;
  QRectF box = CentreBox(m.DX(l), m.DY(t), m.DX(r), m.DY(b));
  QPainterPath path;
  // ew and eh are the full width and height of the corner ellipse, while Qt takes radii.
  path.addRoundedRect(box, ew / 2.0, eh / 2.0);
  m.Shape(path, true);
  return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
  Impl& m = *m_impl;
  QPainterPath path;
  path.addEllipse(CentreBox(m.DX(l), m.DY(t), m.DX(r), m.DY(b)));
  m.Shape(path, true);
  return TRUE;
}

BOOL CDC::Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
  Impl& m = *m_impl;
  QRectF box = CentreBox(m.DX(l), m.DY(t), m.DX(r), m.DY(b));
  double a0 = RadialAngle(box, m.DX(x3) + 0.5, m.DY(y3) + 0.5), a1 = RadialAngle(box, m.DX(x4) + 0.5, m.DY(y4) + 0.5);
  // Starting at the centre makes arcTo draw the first radius itself; closing the path adds the
  // second one.
  QPainterPath path(box.center());
  path.arcTo(box, a0, Sweep(a0, a1));
  path.closeSubpath();
  m.Shape(path, true);
  return TRUE;
}

BOOL CDC::Chord(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
  Impl& m = *m_impl;
  QRectF box = CentreBox(m.DX(l), m.DY(t), m.DX(r), m.DY(b));
  double a0 = RadialAngle(box, m.DX(x3) + 0.5, m.DY(y3) + 0.5), a1 = RadialAngle(box, m.DX(x4) + 0.5, m.DY(y4) + 0.5);
  QPainterPath path;
  path.arcMoveTo(box, a0);
  path.arcTo(box, a0, Sweep(a0, a1));
  // Closing draws the straight line between the two ends of the arc.
  path.closeSubpath();
  m.Shape(path, true);
  return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count) {
  if (!pts || count < 2) return FALSE;
  Impl& m = *m_impl;
  QPolygonF poly;
  // Two points are accepted, and the closed path then runs to and fro on one line. Centring the
  // points matches the grid used by the other shapes.
  for (int i = 0; i < count; ++i) poly << QPointF(m.DX(pts[i].x) + 0.5, m.DY(pts[i].y) + 0.5);
  QPainterPath path;
  path.addPolygon(poly);
  path.closeSubpath();
  m.Shape(path, true);
  return TRUE;
}

void CDC::FillSolidRect(const RECT* r, COLORREF c) {
  if (!r) return;
  Impl& m = *m_impl;
  // The background colour is changed as a lasting effect: later opaque text and hatches use c. The
  // fill itself ignores the raster operation.
  SetBkColor(c);
  int l = r->left, t = r->top, rr = r->right, b = r->bottom;
  if (rr < l) std::swap(l, rr);
  if (b < t) std::swap(t, b);
  m.FillPx(m.DX(l), m.DY(t), m.DX(rr), m.DY(b), m.Px(c), R2_COPYPEN);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
  // Adding in 64 bits avoids overflow for extreme sizes. A negative width or height is allowed, as
  // the other overload puts the edges in order.
  RECT r{x, y, Impl::Clamp((long long)x + cx), Impl::Clamp((long long)y + cy)};
  FillSolidRect(&r, c);
}

int CDC::FillRect(const RECT* r, CBrush* brush) {
  if (!r || !brush || brush->IsNull()) return 0;
  Impl& m = *m_impl;
  BrushState b{brush->m_style, brush->m_hatch, brush->m_color};
  // Edges are not reordered here, so a reversed rectangle paints nothing but still returns 1. The
  // brush is used directly and does not become the selected one.
  m.FillBrush(m.DX(r->left), m.DY(r->top), m.DX(r->right), m.DY(r->bottom), b, R2_COPYPEN);
  return 1;
}

int CDC::FrameRect(const RECT* r, CBrush* brush) {
  if (!r || !brush || brush->IsNull()) return 0;
  if (IsRectEmpty(r)) return 1;
  // Top and bottom strips cover the corners and the side strips fit between them. The frame is one
  // pixel wide whatever the selected pen.
  RECT s[4] = {{r->left, r->top, r->right, r->top + 1},
               {r->left, r->bottom - 1, r->right, r->bottom},
               {r->left, r->top + 1, r->left + 1, r->bottom - 1},
               {r->right - 1, r->top + 1, r->right, r->bottom - 1}};
  for (const RECT& e : s) FillRect(&e, brush);
  return 1;
}

BOOL CDC::FillRgn(const CRgn* rgn, CBrush* brush) {
  if (!rgn || !rgn->m_valid || !brush || brush->IsNull()) return FALSE;
  Impl& m = *m_impl;
  BrushState b{brush->m_style, brush->m_hatch, brush->m_color};
  // The region's rectangles are device pixels, so the viewport and window origins are not applied.
  for (const QRect& q : rgn->m_impl->r) m.FillBrush(q.left(), q.top(), q.right() + 1, q.bottom() + 1, b, R2_COPYPEN);
  return TRUE;
}

void CDC::Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight) {
  if (r) Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  // The negative width reaches back from the right edge: for x = 0 and cx = 10 it fills column 9.
  // The first two calls stop one pixel short, so the top right and bottom left corners belong to
  // bottomRight. That colour also remains as the background colour.
  FillSolidRect(x + cx, y, -1, cy, bottomRight);
  FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

void CDC::InvertRect(const RECT* r) {
  if (r) PatBlt(r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT);
}

void CDC::DrawFocusRect(const RECT* r) {
  if (!r || IsRectEmpty(r)) return;
  Impl& m = *m_impl;
  if (!m.st.bitmap) return;
  m.Clip();
  int x0 = m.DX(r->left), y0 = m.DY(r->top), x1 = m.DX(r->right) - 1, y1 = m.DY(r->bottom) - 1;
  auto inv = [&](int x, int y) {
    // Inverts every second pixel in a checkerboard, so drawing the same rectangle twice restores
    // the picture. The side loops leave out the corner rows and the tests for a single row or
    // column prevent inverting a pixel twice.
    if (((x + y) & 1) == 0) m.Plot(x, y, kWhitePx, R2_XORPEN);
  };
  for (int x = x0; x <= x1; ++x) {
    inv(x, y0);
    if (y1 != y0) inv(x, y1);
  }
  for (int y = y0 + 1; y < y1; ++y) {
    inv(x0, y);
    if (x1 != x0) inv(x1, y);
  }
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) {
  Impl& m = *m_impl;
  if (!m.st.bitmap) return FALSE;
  // The index byte of the operation sits in bits 16 to 23. An operation that needs a source is
  // refused, since there is none here.
  unsigned t = (rop >> 16) & 0xFF;
  if (RopUsesSource(t)) return FALSE;
  // Worked in 64 bits so that even the smallest int can be negated. A negative width covers [x +
  // w, x): x = 10 and w = -4 paints columns 6 to 9.
  long long lx = x, ly = y, lw = w, lh = h;
  if (lw < 0) {
    lx += lw;
    lw = -lw;
  }
  if (lh < 0) {
    ly += lh;
    lh = -lh;
  }
  m.Clip();
  int x0 = Impl::Clamp(lx + m.ox()), y0 = Impl::Clamp(ly + m.oy());
  w = Impl::Clamp(lw);
  h = Impl::Clamp(lh);
  const BrushState& b = m.st.brush;
  // A null brush counts as pattern value 0, so the operation still runs; an inversion of the
  // destination does not depend on the brush at all.
  std::uint32_t bpx = b.style == BS_NULL ? 0 : m.Px(b.color), bkpx = m.Px(m.st.bk);
  for (int yy = std::max(y0, m.bound.top()); yy < std::min(y0 + h, m.bound.bottom() + 1); ++yy) {
    std::uint32_t* row = m.Row(yy);
    m.Spans(yy, x0, x0 + w, [&](int a, int e) {
      if (g_shortPaths && b.style != BS_HATCHED && t == 0x5A) {   // PATINVERT of one colour
        for (int xx = a; xx < e; ++xx) row[xx] = (bpx ^ row[xx]) | 0xFF000000u;
        return;
      }
      for (int xx = a; xx < e; ++xx) {
        std::uint32_t p = bpx;
        // Gaps of a hatch use the background colour here in both background modes, unlike in
        // FillBrush.
        if (b.style == BS_HATCHED && !HatchOn(b.hatch, xx, yy)) p = bkpx;
        row[xx] = Rop3(t, p, 0, row[xx]);
      }
    });
  }
  return TRUE;
}

BOOL CDC::GradientFill(const TRIVERTEX* v, UINT nVertex, const void* mesh, UINT nMesh, DWORD mode) {
  if (!v || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) return FALSE;
  Impl& m = *m_impl;
  if (!m.st.bitmap) return FALSE;
  m.Clip();
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (UINT i = 0; i < nMesh; ++i) {
    // Checked rectangle by rectangle, so those before a bad index have already been painted when
    // the call fails.
    if (rects[i].UpperLeft >= nVertex || rects[i].LowerRight >= nVertex) return FALSE;
    TRIVERTEX a = v[rects[i].UpperLeft], b = v[rects[i].LowerRight];
    bool horiz = mode == GRADIENT_FILL_RECT_H;
    // The colour of the vertex at the left (top) starts the run.
    if ((horiz && a.x > b.x) || (!horiz && a.y > b.y)) std::swap(a, b);
    int l = m.DX(std::min(a.x, b.x)), r = m.DX(std::max(a.x, b.x));
    int t = m.DY(std::min(a.y, b.y)), bo = m.DY(std::max(a.y, b.y));
    int n = horiz ? r - l : bo - t;
    if (n <= 0 || r <= l || bo <= t) continue;
    for (int k = 0; k < n; ++k) {
      auto ch = [&](WORD c0, WORD c1) {
        // Channels are 16-bit values whose high byte is shown. From 51200 to 25600 over four
        // columns, the second column gives 44800, which is 175. The last column stops one step
        // short of the end colour, since k ends at n - 1.
        long long c = (long long)c0 + ((long long)c1 - c0) * k / n;
        return (unsigned)((c >> 8) & 0xFF);
      };
      COLORREF c = RGB(ch(a.Red, b.Red), ch(a.Green, b.Green), ch(a.Blue, b.Blue));
      std::uint32_t px = m.Px(c);
      if (horiz) m.FillPx(l + k, t, l + k + 1, bo, px, R2_COPYPEN);
      else m.FillPx(l, t + k, r, t + k + 1, px, R2_COPYPEN);
    }
  }
  return TRUE;
}

void CDC::FillGradientRect(const RECT* r, COLORREF from, COLORREF to, bool horizontal) {
  if (!r) return;
  TRIVERTEX v[2];
  v[0].x = r->left;
  v[0].y = r->top;
  // A colour byte moves to the high half of the 16-bit channel, so the interpolation has 256 steps
  // between neighbouring shades.
  v[0].Red = (WORD)(GetRValue(from) << 8);
  v[0].Green = (WORD)(GetGValue(from) << 8);
  v[0].Blue = (WORD)(GetBValue(from) << 8);
  v[1].x = r->right;
  v[1].y = r->bottom;
  v[1].Red = (WORD)(GetRValue(to) << 8);
  v[1].Green = (WORD)(GetGValue(to) << 8);
  v[1].Blue = (WORD)(GetBValue(to) << 8);
  GRADIENT_RECT g{0, 1};
  GradientFill(v, 2, &g, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
  Impl& m = *m_impl;
  if (!m.st.bitmap) return CLR_INVALID;
  m.Clip();
  int dx = m.DX(x), dy = m.DY(y);
  if (!m.Visible(dx, dy)) return CLR_INVALID;
  std::uint32_t px = m.Px(c);
  m.Row(dy)[dx] = px;
  // Returns the colour really stored, which on a monochrome bitmap is black or white and may
  // differ from c.
  return PixelToColor(px);
}

BOOL CDC::SetPixelV(int x, int y, COLORREF c) { return SetPixel(x, y, c) != CLR_INVALID; }

void CDC::SetPixelRun(int x, int y, int dx, int dy, int count, COLORREF c) {
  Impl& m = *m_impl;
  if (!m.st.bitmap || count <= 0) return;
  m.Clip();
  const std::uint32_t px = m.Px(c);
  // Positions are summed in 64 bits and clamped one by one, so a long run cannot wrap round into
  // view. With dx and dy both 0 the same pixel is set count times.
  long long lx = x, ly = y;
  for (int i = 0; i < count; ++i, lx += dx, ly += dy) {
    const int px0 = m.Clamp(lx + m.ox()), py0 = m.Clamp(ly + m.oy());
    if (m.Visible(px0, py0)) m.Row(py0)[px0] = px;
  }
}

COLORREF CDC::GetPixel(int x, int y) const {
  Impl& m = *m_impl;
  if (!m.st.bitmap) return CLR_INVALID;
  int dx = m.DX(x), dy = m.DY(y);
  const QImage& img = m.st.bitmap->img;
  // Checked against the bitmap and not the clip, so a pixel hidden by the clip can still be read.
  // constScanLine reads without detaching a shared image.
  if (dx < 0 || dy < 0 || dx >= img.width() || dy >= img.height()) return CLR_INVALID;
  return PixelToColor(reinterpret_cast<const std::uint32_t*>(img.constScanLine(dy))[dx]);
}

namespace {
// Maps destination offset i in [0, |dw|) to a source offset in [0, |sw|).
inline int StretchMap(int i, int dw, int sw, bool mirror) {
  // Samples at the middle of each destination pixel. Shrinking 10 pixels to 4 takes 10/8, 30/8,
  // 50/8 and 70/8, hence source pixels 1, 3, 6 and 8; mirrored, they are 8, 6, 3 and 1.
  long long a = std::abs(dw), b = std::abs(sw);
  long long s = ((2LL * i + 1) * b) / (2 * a);
  if (s >= b) s = b - 1;
  return (int)(mirror ? b - 1 - s : s);
}
}  // namespace

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, DWORD rop) {
  unsigned t = (rop >> 16) & 0xFF;
  // Without a source term src may be null and the brush alone decides. Otherwise an unscaled call
  // to StretchBlt does the work, after empty and negative sizes have been turned away.
  if (!RopUsesSource(t)) return PatBlt(x, y, w, h, rop);
  if (w <= 0 || h <= 0) return TRUE;
  return StretchBlt(x, y, w, h, src, xSrc, ySrc, w, h, rop);
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop) {
  Impl& m = *m_impl;
  unsigned t = (rop >> 16) & 0xFF;
  if (!RopUsesSource(t)) return PatBlt(x, y, w, h, rop);
  if (!src || !src->m_impl->st.bitmap || !m.st.bitmap) return FALSE;
  if (w == 0 || h == 0 || wSrc == 0 || hSrc == 0) return TRUE;
  Impl& s = *src->m_impl;
  // Has to run before simg is copied or read: it may detach the destination and it sets the row
  // pointers used below.
  m.Clip();
  // Normalised destination and source rectangles in device pixels.
  w = Impl::Clamp(w);
  h = Impl::Clamp(h);
  wSrc = Impl::Clamp(wSrc);
  hSrc = Impl::Clamp(hSrc);
  // A negative extent runs back from the given pixel: x + w + 1 .. x.
  int dx0 = m.DX(w < 0 ? x + w + 1 : x), dy0 = m.DY(h < 0 ? y + h + 1 : y);
  int sx0 = s.DX(wSrc < 0 ? xSrc + wSrc + 1 : xSrc), sy0 = s.DY(hSrc < 0 ? ySrc + hSrc + 1 : ySrc);
  // Mirroring follows from the signs differing; with both extents negative the two reversals
  // cancel out.
  bool mirrorX = (w < 0) != (wSrc < 0), mirrorY = (h < 0) != (hSrc < 0);
  int aw = std::abs(w), ah = std::abs(h);
  const QImage& simg = s.st.bitmap->img;
  // A source that is also the destination is read from a copy.
  std::shared_ptr<BitmapData> copy;
  const BitmapData* sb = s.st.bitmap.get();
  if (s.st.bitmap == m.st.bitmap) {
    copy = std::make_shared<BitmapData>();
    // A deep copy, so the destination's buffer stays unshared and the row pointers from Clip()
    // remain good. Without it an overlapping scroll would read pixels it has just written.
    copy->img = simg.copy();
    copy->mono = sb->mono;
    sb = copy.get();
  }
  Impl::Source fetch;
  fetch.bmp = sb;
  fetch.toMono = m.mono() && !sb->mono;
  fetch.fromMono = !m.mono() && sb->mono;
  fetch.keyWhite = ColorToPixel(s.st.bk);
  // Going from monochrome to colour, black pixels become the destination's text colour and white
  // ones its background colour. The other way, source pixels equal to the source context's
  // background turn white and the rest black.
  fetch.zeroPx = m.Px(m.st.text);
  fetch.onePx = m.Px(m.st.bk);
  const BrushState& b = m.st.brush;
  bool usesPat = RopUsesPattern(t);
  std::uint32_t bpx = b.style == BS_NULL ? 0 : m.Px(b.color), bkpx = m.Px(m.st.bk);
  bool plain = aw == std::abs(wSrc) && ah == std::abs(hSrc) && !mirrorX && !mirrorY;
  // Pure copies between bitmaps of one kind can move whole rows. Anything else goes pixel by pixel
  // through fetch and Rop3.
  bool direct = plain && t == 0xCC && !fetch.toMono && !fetch.fromMono;
  int sw = simg.width(), sh = simg.height();
  for (int j = 0; j < ah; ++j) {
    int yy = dy0 + j;
    if (yy < m.bound.top() || yy > m.bound.bottom()) continue;
    int sy = sy0 + (plain ? j : StretchMap(j, h, hSrc, mirrorY));
    // Destination pixels that would read outside the source stay as they are.
    if (sy < 0 || sy >= sh) continue;
    std::uint32_t* row = m.Row(yy);
    m.Spans(yy, dx0, dx0 + aw, [&](int a, int e) {
      if (direct) {
        // Straight copy, limited to the source bitmap.
        int i0 = a - dx0, i1 = e - dx0;
        // Limits the offsets to columns the source has. With sx0 = -3 the copy starts at offset 3,
        // the first one that falls on source column 0.
        i0 = std::max(i0, -sx0);
        i1 = std::min(i1, sw - sx0);
        if (i0 < i1) {
          const std::uint32_t* srow = reinterpret_cast<const std::uint32_t*>(sb->img.constScanLine(sy));
          CopyPixels(row + dx0 + i0, srow + sx0 + i0, (size_t)(i1 - i0));
        }
        return;
      }
      for (int xx = a; xx < e; ++xx) {
        int i = xx - dx0;
        int sx = sx0 + (plain ? i : StretchMap(i, w, wSrc, mirrorX));
        if (sx < 0 || sx >= sw) continue;
        std::uint32_t sp = fetch.Get(sx, sy);
        std::uint32_t p = bpx;
        if (usesPat && b.style == BS_HATCHED && !HatchOn(b.hatch, xx, yy)) p = bkpx;
        row[xx] = Rop3(t, p, sp, row[xx]);
      }
    });
  }
  return TRUE;
}

BOOL CDC::TransparentBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc, COLORREF key) {
  Impl& m = *m_impl;
  if (!src || !src->m_impl->st.bitmap || !m.st.bitmap) return FALSE;
  if (w <= 0 || h <= 0 || wSrc <= 0 || hSrc <= 0) return FALSE;
  Impl& s = *src->m_impl;
  m.Clip();
  std::shared_ptr<BitmapData> copy;
  const BitmapData* sb = s.st.bitmap.get();
  if (s.st.bitmap == m.st.bitmap) {
    copy = std::make_shared<BitmapData>();
    copy->img = sb->img.copy();
    sb = copy.get();
  }
  // Compared without the alpha byte against the stored source pixel, before any conversion.
  // Scaling picks single pixels and does not mix them, so the key colour survives stretching.
  std::uint32_t keyPx = ColorToPixel(key) & 0xFFFFFF;
  w = Impl::Clamp(w);
  h = Impl::Clamp(h);
  int dx0 = m.DX(x), dy0 = m.DY(y), sx0 = s.DX(xSrc), sy0 = s.DY(ySrc);
  int sw = sb->img.width(), sh = sb->img.height();
  bool toMono = m.mono() && !sb->mono;
  for (int j = 0; j < h; ++j) {
    int yy = dy0 + j;
    int sy = sy0 + StretchMap(j, h, hSrc, false);
    if (sy < 0 || sy >= sh || yy < m.bound.top() || yy > m.bound.bottom()) continue;
    const std::uint32_t* srow = reinterpret_cast<const std::uint32_t*>(sb->img.constScanLine(sy));
    std::uint32_t* row = m.Row(yy);
    m.Spans(yy, dx0, dx0 + w, [&](int a, int e) {
      for (int xx = a; xx < e; ++xx) {
        int sx = sx0 + StretchMap(xx - dx0, w, wSrc, false);
        if (sx < 0 || sx >= sw) continue;
        std::uint32_t p = srow[sx];
        if ((p & 0xFFFFFF) == keyPx) continue;
        // Brightness decides between black and white here, while StretchBlt goes by the source's
        // background colour.
        row[xx] = toMono ? ToMonoPx(p) : p;
      }
    });
  }
  return TRUE;
}

BOOL CDC::TextOut(int x, int y, const char* text, int len) {
  return ExtTextOut(x, y, 0, nullptr, text, len);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* r, const char* text, int len) {
  Impl& m = *m_impl;
  if (!m.st.bitmap) return FALSE;
  auto fd = m.Font();
  // The entry belongs to the font, which fd keeps alive for the whole call; nothing below asks for
  // another text, so the reference stays good.
  FontData::Text* t = g_shortPaths ? &fd->TextOf(text, len) : nullptr;
  const QString s = t ? t->s : Utf8(text, len);
  UINT align = m.st.align;
  // The current position replaces the x and y passed in, and moves on by the text's width further
  // below.
  if (align & TA_UPDATECP) {
    x = m.st.cur.x;
    y = m.st.cur.y;
  }
  // TA_CENTER also serves as the mask for horizontal alignment, as TA_BASELINE does for the
  // vertical one below. Plain left-aligned text needs no measuring, the common case.
  bool needWidth = (align & TA_CENTER) != TA_LEFT || (align & TA_UPDATECP);
  int w = (s.isEmpty() || !needWidth) ? 0 : t ? fd->Width(*t) : fd->Width(s);
  int px = m.DX(x), py = m.DY(y);
  switch (align & TA_CENTER) {
    case TA_RIGHT: px -= w; break;
    case TA_CENTER: px -= w / 2; break;
    default: break;
  }
  switch (align & TA_BASELINE) {
    case TA_BOTTOM: py -= fd->height; break;
    case TA_BASELINE: py -= fd->ascent; break;
    default: break;
  }
  // Moved by the unclipped width, in logical units, which are as large as pixels. Centred text
  // leaves the position where it was.
  if (align & TA_UPDATECP) {
    if ((align & TA_CENTER) == TA_LEFT) m.st.cur.x += w;
    else if ((align & TA_CENTER) == TA_RIGHT) m.st.cur.x -= w;
  }
  QRect rect;
  if (r) rect = QRectFromLTRB(m.DX(r->left), m.DY(r->top), m.DX(r->right), m.DY(r->bottom));
  bool clipped = r && (options & ETO_CLIPPED);
  if (r && (options & ETO_OPAQUE)) {
    // The rectangle is filled whatever the background mode; the text goes over it.
    if (!IsRectEmpty(r)) {
      m.Clip();
      // Filled here over the exact clip, and the text is then drawn without its own background, so
      // the rectangle is not painted over in part a second time.
      QRegion clip = m.ClipRegion().intersected(rect);
      std::uint32_t bkpx = m.Px(m.st.bk);
      for (const QRect& q : clip)
        for (int yy = q.top(); yy <= q.bottom(); ++yy) std::fill(m.Row(yy) + q.left(), m.Row(yy) + q.right() + 1, bkpx);
    }
    m.DrawTextPx(px, py, s, *fd, clipped ? &rect : nullptr, false, nullptr, t);
    return TRUE;
  }
  m.DrawTextPx(px, py, s, *fd, clipped ? &rect : nullptr, m.st.bkMode == OPAQUE, nullptr, t);
  return TRUE;
}

namespace {
bool IsCjk(QChar c) { return c.unicode() >= 0x2E80; }

// Greedy word wrap: breaks after blanks and around Chinese characters; a
// word longer than the line stays whole.
QStringList WrapLine(const QString& line, const QFontMetrics& fm, int width) {
  QStringList out;
  int start = 0, n = line.size();
  while (start < n) {
    int lastBreak = -1;   // index where the next line may start
    int i = start;
    int end = n;
    for (; i < n; ++i) {
      if (i > start) {
        QChar prev = line[i - 1], cur = line[i];
        if (prev == ' ' || IsCjk(prev) || IsCjk(cur)) lastBreak = i;
      }
      // The test i > start lets a first character through even when it alone is too wide, so each
      // line takes at least one character and the outer loop ends.
      if (fm.horizontalAdvance(line.mid(start, i - start + 1)) > width && i > start) {
        // With room for four equal characters, "ab cd" overflows at d with the last break at index
        // 3: the first line is "ab" after its blank is cut, and the next starts at c. -1 marks a
        // line without any break.
        end = lastBreak > start ? lastBreak : -1;
        break;
      }
    }
    if (i >= n) end = n;
    if (end < 0) {
      // No break inside: the word runs to its end.
      end = i;
      while (end < n && line[end] != ' ' && !IsCjk(line[end])) ++end;
    }
    QString piece = line.mid(start, end - start);
    while (piece.endsWith(' ')) piece.chop(1);
    out << piece;
    start = end;
    while (start < n && line[start] == ' ') ++start;
  }
  // A paragraph without text still gives one empty line, so blank lines take up height.
  if (out.isEmpty()) out << QString();
  return out;
}

QString Elide(const QString& s, const QFontMetrics& fm, int width) {
  if (fm.horizontalAdvance(s) <= width) return s;
  const QString dots = QStringLiteral("...");
  // Tries the longest beginning first and stops at the first that fits. At k = 0 the dots are
  // returned even when they are wider than the space.
  for (int k = s.size() - 1; k >= 0; --k) {
    QString t = s.left(k) + dots;
    if (fm.horizontalAdvance(t) <= width || k == 0) return t;
  }
  return dots;
}

// A single line whose text needs no processing: no line breaks, no tabs to
// expand and no prefix characters.
bool AsGiven(const char* text, int len, UINT format) {
  if (!(format & DT_SINGLELINE)) return false;
  const bool prefixes = !(format & DT_NOPREFIX), tabs = (format & DT_EXPANDTABS) != 0;
  // Looking at single bytes is enough, since in UTF-8 these ASCII values do not occur inside a
  // longer character.
  for (int i = 0; i < len; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n' || (tabs && c == '\t') || (prefixes && c == '&')) return false;
  }
  return true;
}
}  // namespace

int CDC::DrawText(const char* text, int len, RECT* r, UINT format) {
  Impl& m = *m_impl;
  if (!r) return 0;
  auto fd = m.Font();
  const QFontMetrics& fm = *fd->fm;
  if (text && len < 0) len = (int)std::strlen(text);
  // Measuring and eliding change or bypass the text, so they take the general way. What passes
  // here draws the same as below but reuses the font's stored entry.
  if (g_shortPaths && text && len > 0 && !(format & (DT_CALCRECT | DT_END_ELLIPSIS)) && AsGiven(text, len, format)) {
    // One line drawn as it is given (the cells of the grids).
    if (!m.st.bitmap) return 0;
    FontData::Text& t = fd->TextOf(text, len);
    const int lh = fd->height, width = r->right - r->left;
    int y = r->top;
    // Whole-number halves: a 16-pixel line in a 21-pixel cell starts 2 pixels down. A line taller
    // than the cell starts above it and is cut by the box unless DT_NOCLIP is given.
    if (format & DT_VCENTER) y = r->top + (r->bottom - r->top - lh) / 2;
    else if (format & DT_BOTTOM) y = r->bottom - lh;
    int x = r->left;
    if (format & (DT_CENTER | DT_RIGHT)) {
      const int lw = fd->Width(t);
      if (format & DT_CENTER) x = r->left + (width - lw) / 2;
      else x = r->right - lw;
    }
    const QRect box = QRectFromLTRB(m.DX(r->left), m.DY(r->top), m.DX(r->right), m.DY(r->bottom));
    m.DrawTextPx(m.DX(x), m.DY(y), t.s, *fd, (format & DT_NOCLIP) ? nullptr : &box, m.st.bkMode == OPAQUE, nullptr, &t);
    return lh;
  }
  QString s = Utf8(text, len);
  if (!(format & DT_NOPREFIX)) {
    QString t;
    // A doubled mark gives one, and a single mark is dropped while the character after it stays:
    // "A&&B&C" becomes "A&BC". No underline is drawn for the marked letter, and a mark at the end
    // disappears.
    for (int i = 0; i < s.size(); ++i) {
      if (s[i] == '&') {
        if (i + 1 < s.size() && s[i + 1] == '&') t += '&';
        ++i;
        if (i < s.size() && s[i] != '&') t += s[i];
        continue;
      }
      t += s[i];
    }
    s = t;
  }
  if (format & DT_EXPANDTABS) {
    QString t;
    for (QChar c : s) {
      if (c == '\t') {
        // Adds at least one blank and then fills up to a multiple of 8 characters: "ab", a tab and
        // "c" become "ab", six blanks and "c".
        do t += ' ';
        while (t.size() % 8);
      } else {
        t += c;
      }
    }
    s = t;
  }
  int width = r->right - r->left;
  QStringList lines;
  if (format & DT_SINGLELINE) {
    s.remove('\r');
    s.replace('\n', ' ');
    lines << s;
  } else {
    s.remove('\r');
    for (const QString& para : s.split('\n')) {
      // A width of at least 1 is passed so that an empty or reversed rectangle still wraps to one
      // word or character per line.
      if (format & DT_WORDBREAK) lines << WrapLine(para, fm, std::max(width, 1));
      else lines << para;
    }
  }
  // Tested after the prefix marks are gone, so a text of a single "&" counts as empty as well.
  // Measuring then collapses the rectangle to its top left corner.
  if (s.isEmpty()) {
    if (format & DT_CALCRECT) {
      r->right = r->left;
      r->bottom = r->top;
    }
    return 0;
  }
  int lh = fd->height;
  int total = lh * (int)lines.size();
  // Only right and bottom are set, and the measuring ends before the bitmap check, so it works on
  // a context without one. Wrapping used the rectangle's old width.
  if (format & DT_CALCRECT) {
    int maxw = 0;
    for (const QString& l : lines) maxw = std::max(maxw, fd->Width(l));
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) maxw = std::max(maxw, 0);
    r->right = r->left + maxw;
    r->bottom = r->top + total;
    return total;
  }
  if (!m.st.bitmap) return 0;
  int y = r->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = r->top + (r->bottom - r->top - lh) / 2;
    else if (format & DT_BOTTOM) y = r->bottom - lh;
  }
  QRect box = QRectFromLTRB(m.DX(r->left), m.DY(r->top), m.DX(r->right), m.DY(r->bottom));
  const QRect* clip = (format & DT_NOCLIP) ? nullptr : &box;
  bool opaque = m.st.bkMode == OPAQUE;
  for (QString line : lines) {
    // Each line is shortened by itself, and before measuring, so centring and right alignment use
    // the width that is really drawn.
    if (format & DT_END_ELLIPSIS) line = Elide(line, fm, width);
    int lw = fd->Width(line);
    int x = r->left;
    if (format & DT_CENTER) x = r->left + (width - lw) / 2;
    else if (format & DT_RIGHT) x = r->right - lw;
    m.DrawTextPx(m.DX(x), m.DY(y), line, *fd, clip, opaque, nullptr);
    y += lh;
  }
  return total;
}

SIZE CDC::GetTextExtent(const char* text, int len) const {
  auto fd = m_impl->Font();
  SIZE sz;
  // An empty or null text gives width 0 but still the full line height. The result ignores line
  // breaks, tabs and prefix marks, which DrawText handles.
  sz.cx = g_shortPaths ? fd->Width(fd->TextOf(text, len)) : fd->Width(Utf8(text, len));
  sz.cy = fd->height;
  return sz;
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
  if (!tm) return FALSE;
  auto fd = m_impl->Font();
  tm->tmHeight = fd->height;
  tm->tmAscent = fd->ascent;
  tm->tmDescent = fd->descent;
  tm->tmInternalLeading = fd->leading;
  tm->tmExternalLeading = 0;
  tm->tmAveCharWidth = fd->aveWidth;
  tm->tmMaxCharWidth = fd->maxWidth;
  tm->tmWeight = fd->font.weight();
  return TRUE;
}

QImage* CDC::GetSurface() const {
  if (!m_impl->st.bitmap) return nullptr;
  // The pointer goes with the bitmap now selected, so it should be fetched again after another is
  // selected. The next drawing call takes new row pointers in Clip(), so changes made through it
  // are respected.
  m_impl->st.bitmap->EndPainter();   // the caller may paint, copy or read it
  return &m_impl->st.bitmap->img;
}

bool CDC::IsMonochrome() const { return m_impl->mono(); }

// ---------------------------------------------------------------------------
// Pictures

CPictureDC::CPictureDC(CDC* target, int x, int y, int w, int h, std::unique_ptr<CBitmap>* keep)
    : m_target(target), m_x(x), m_y(y), m_w(w), m_h(h) {
  // Nothing can be drawn, so Finish is disarmed at once; the memory context is still made, so that
  // drawing into the picture has somewhere harmless to go.
  if (!target || w <= 0 || h <= 0) {
    m_done = true;
    m_memory.CreateCompatibleDC(target);
    return;
  }
  RECT box{};
  // With a clip of one rectangle or none visible, the picture is drawn straight into the target,
  // which saves a bitmap and a blit. A complex clip goes through a bitmap, so that it is applied
  // once in the final copy.
  m_direct = target->m_impl->st.bitmap && target->GetClipBox(&box) != COMPLEXREGION;
  if (!m_direct) {
    m_memory.CreateCompatibleDC(target);
    CBitmap* bmp = &m_ownBitmap;
    if (keep) {
      SIZE s = *keep ? (*keep)->GetBitmapSize() : SIZE{0, 0};
      // The kept bitmap is reused as long as size and kind agree, and still holds the last
      // picture; otherwise a new black one replaces it.
      if (!*keep || s.cx != w || s.cy != h || (*keep)->IsMonochrome() != target->IsMonochrome()) {
        *keep = std::make_unique<CBitmap>();
        (*keep)->CreateCompatibleBitmap(target, w, h);
      }
      bmp = keep->get();
    } else {
      m_ownBitmap.CreateCompatibleBitmap(target, w, h);
    }
    m_oldBitmap = m_memory.SelectObject(bmp);
    return;
  }
  CDC::Impl& m = *target->m_impl;
  // The target's state is set aside and replaced by a default one, so the picture sees the same
  // pens, colours and modes as on a fresh memory context. The viewport origin puts its point (0,
  // 0) at the picture's corner.
  m_level = target->SaveDC();
  m_stylePos = m.stylePos;
  // The picture's rectangle in device pixels, within what the target shows.
  const int dx = m.DX(x), dy = m.DY(y);
  const QRegion picture(QRect(dx, dy, w, h));
  DcState first;
  first.bitmap = m.st.bitmap;
  first.bitmapObj = m.st.bitmapObj;
  first.vp = POINT{dx, dy};
  first.hasClip = true;
  // The target's own clip is kept in force and narrowed to the picture's rectangle, which takes
  // the place of the bitmap's edges in the other way.
  first.clip = m.st.hasClip ? m.st.clip.intersected(picture) : picture;
  m.st = std::move(first);
  m.stylePos = 0;
  m.clipDirty = true;
}

void CPictureDC::Finish() {
  // May be called again without a second blit or restore.
  if (m_done) return;
  m_done = true;
  if (m_direct) {
    // Restoring by level also drops any states saved on the target in the meantime. The dash
    // position is put back separately because it is not part of the saved state.
    m_target->RestoreDC(m_level);
    m_target->m_impl->stylePos = m_stylePos;
    return;
  }
  m_target->BitBlt(m_x, m_y, m_w, m_h, &m_memory, 0, 0, SRCCOPY);
  // Selecting the old bitmap back releases the picture's bitmap from the memory context, so a kept
  // one is free for the next picture.
  if (m_oldBitmap) m_memory.SelectObject(m_oldBitmap);
}
