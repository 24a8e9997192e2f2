// gdi32 text: TextOutA for Shift-JIS (code page 932) text, the fonts behind CreateFontA, and
// InstallFontSubstitutes. Glyph coverage comes from Qt (QPainter into an 8-bit alpha mask);
// we blend the text colour over the buffer in its own pixel format.
// Left out: text alignment other than TA_TOP | TA_LEFT, escapement and orientation,
// underline and strike-out, character widths from the width argument, SetBkColor (the
// opaque background is the default white), and the current point (TextOutA never moves it).
//
// Font rules:
// - "ＭＳ ゴシック" is IPAGothic and "ＭＳ Ｐゴシック" IPAPGothic (face names arrive as Shift-JIS).
// - A positive height is the cell height (ascent + descent): the em is scaled so that the
//   font's ascent + descent equals it, rounded to whole pixels (IPAGothic: a 16-pixel cell is
//   a 15-pixel em). A negative height is the em height. 0 means 16 pixels of cell. Heights
//   are limited to 1024 pixels.
// - NONANTIALIASED_QUALITY draws aliased; every other quality draws with greyscale
//   antialiasing (never subpixel), with full hinting, so the output does not depend on the
//   desktop's font settings.
// - The text's cell has its top-left corner at (x, y); the baseline is at y + ascent.
//   OPAQUE fills the cell (the advance width by the cell height) with the background colour.
// - A text more than 32767 pixels wide is not drawn.
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "DeviceContext.h"
#include "GdiInternal.h"
#include "Platform.h"
#include "ShiftJis.h"

namespace platform {

namespace {

const char* const kGothic =
        "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";  // ＭＳ ゴシック
const char* const kPGothic =
        "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";  // ＭＳ Ｐゴシック

QString FamilyFor(const Font& font) {
    const QString face = DecodeShiftJis(font.faceName, qsizetype(strnlen(font.faceName, sizeof font.faceName)));
    if (face == QString::fromUtf8(kGothic) || face.compare(QLatin1String("MS Gothic"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("IPAGothic");
    if (face == QString::fromUtf8(kPGothic) || face.compare(QLatin1String("MS PGothic"), Qt::CaseInsensitive) == 0 ||
        face.compare(QLatin1String("MS UI Gothic"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("IPAPGothic");
    if (face.isEmpty())
        return (font.pitchAndFamily & 3) == VARIABLE_PITCH ? QStringLiteral("IPAPGothic") : QStringLiteral("IPAGothic");
    return face;
}

struct ResolvedFont {
    QFont font;
    int ascent = 0;
    int cellHeight = 0;
    bool antialiased = true;
};

struct RenderedText {
    QImage mask;       // Alpha8 coverage
    int maskLeft = 0;  // position of the mask's top-left corner relative to (x, y)
    int maskTop = 0;
    int advance = 0;
    int cellHeight = 0;
};

class TextCache {
public:
    std::mutex mutex;  // guards everything below and Qt's font machinery for our threads

    const ResolvedFont& Resolve(const Font& font, std::string& key) {
        key.assign(font.faceName, strnlen(font.faceName, sizeof font.faceName));
        key += '|' + std::to_string(font.height) + '|' + std::to_string(font.weight) + '|' +
               std::to_string(font.italic) + '|' + std::to_string(font.quality == NONANTIALIASED_QUALITY) + '|' +
               std::to_string(font.pitchAndFamily & 3);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second;

        ResolvedFont resolved;
        QFont qfont(FamilyFor(font));
        if (font.weight >= 100) qfont.setWeight(QFont::Weight(std::clamp(font.weight, 100, 900)));
        qfont.setItalic(font.italic);
        qfont.setHintingPreference(QFont::PreferFullHinting);
        qfont.setKerning(false);
        resolved.antialiased = font.quality != NONANTIALIASED_QUALITY;
        qfont.setStyleStrategy(QFont::StyleStrategy(
                (resolved.antialiased ? QFont::PreferAntialias : QFont::NoAntialias) | QFont::NoSubpixelAntialias));
        int pixelSize;
        if (font.height < 0) {
            pixelSize = std::min(-static_cast<int64_t>(font.height), int64_t(1024));
            qfont.setPixelSize(std::max(pixelSize, 1));
        } else {
            // As GDI scales a font: em = cell x unitsPerEm / (ascent + descent), rounded.
            const int cell = font.height == 0 ? 16 : std::min(font.height, 1024);
            qfont.setPixelSize(cell);
            QFontMetricsF metrics(qfont);
            const qreal ratio = (metrics.ascent() + metrics.descent()) / cell;
            pixelSize = ratio > 0 ? std::max(1, qRound(cell / ratio)) : cell;
            qfont.setPixelSize(pixelSize);
        }
        QFontMetrics metrics(qfont);
        resolved.font = qfont;
        resolved.ascent = metrics.ascent();
        resolved.cellHeight = font.height > 0 ? std::min(font.height, 1024) : metrics.ascent() + metrics.descent();
        if (font.height == 0) resolved.cellHeight = 16;
        return fonts_.emplace(key, resolved).first->second;
    }

    // A text drawn before with the same font, or null.
    const RenderedText* Find(const std::string& key) {
        auto it = rendered_.find(key);
        if (it == rendered_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second.second);
        return &it->second.first;
    }

    const RenderedText& Keep(const std::string& key, RenderedText rendered) {
        if (rendered_.size() >= kCapacity) {
            rendered_.erase(order_.back());
            order_.pop_back();
        }
        order_.push_front(key);
        return rendered_.emplace(key, std::make_pair(std::move(rendered), order_.begin())).first->second.first;
    }

    static RenderedText Make(const ResolvedFont& font, const QString& text) {
        RenderedText result;
        QFontMetrics metrics(font.font);
        result.advance = metrics.horizontalAdvance(text);
        result.cellHeight = font.cellHeight;
        // Room for glyphs that reach past their advance or above and below the cell.
        const int margin = font.font.pixelSize() / 2 + 2;
        result.maskLeft = -margin;
        result.maskTop = -margin;
        result.mask = QImage(result.advance + 2 * margin, font.cellHeight + 2 * margin, QImage::Format_Alpha8);
        result.mask.fill(0);
        QPainter painter(&result.mask);
        painter.setRenderHint(QPainter::TextAntialiasing, font.antialiased);
        painter.setRenderHint(QPainter::Antialiasing, font.antialiased);
        painter.setPen(QColor(0, 0, 0, 255));
        painter.setFont(font.font);
        painter.drawText(QPoint(margin, margin + font.ascent), text);
        return result;
    }

private:
    static constexpr size_t kCapacity = 256;
    std::unordered_map<std::string, ResolvedFont> fonts_;
    std::list<std::string> order_;  // most recently used first
    std::unordered_map<std::string, std::pair<RenderedText, std::list<std::string>::iterator>> rendered_;
};

TextCache& Cache() {
    static TextCache* cache = new TextCache;  // never destroyed: test threads may draw at exit
    return *cache;
}

inline uint8_t Mix(uint32_t text, uint32_t under, uint32_t coverage) {
    return static_cast<uint8_t>((text * coverage + under * (255 - coverage) + 127) / 255);
}

// Blends the text colour through the mask onto the buffer at (left, top).
void BlendMask(PixelBuffer& buffer, const QImage& mask, int64_t left, int64_t top, COLORREF colour) {
    const int64_t x0 = std::max<int64_t>(0, left), y0 = std::max<int64_t>(0, top);
    const int64_t x1 = std::min<int64_t>(buffer.width(), left + mask.width());
    const int64_t y1 = std::min<int64_t>(buffer.height(), top + mask.height());
    const uint32_t full = buffer.valueFor(colour);
    const uint32_t tr = GetRValue(colour), tg = GetGValue(colour), tb = GetBValue(colour);
    for (int64_t y = y0; y < y1; ++y) {
        const uchar* coverage = mask.constScanLine(static_cast<int>(y - top));
        for (int64_t x = x0; x < x1; ++x) {
            const uint32_t c = coverage[x - left];
            if (c == 0) continue;
            const int px = static_cast<int>(x), py = static_cast<int>(y);
            if (c == 255) {
                buffer.setPixel(px, py, full);
                continue;
            }
            const COLORREF under = buffer.colourAt(px, py);
            const COLORREF mixed =
                    RGB(Mix(tr, GetRValue(under), c), Mix(tg, GetGValue(under), c), Mix(tb, GetBValue(under), c));
            buffer.setPixel(px, py, buffer.valueFor(mixed));
        }
    }
}

}  // namespace

void InstallFontSubstitutes() {
    // Qt asks fontconfig only for families it does not know; these two would come back as
    // DejaVu Sans. With the substitutes Qt's own matching picks the IPA fonts first.
    QFont::insertSubstitution(QString::fromUtf8(kGothic), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QString::fromUtf8(kPGothic), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"));
}

}  // namespace platform

using namespace platform;

BOOL WINAPI TextOutA(HDC handle, int x, int y, LPCSTR text, int length) {
    DeviceContext* dc = ToDeviceContext(handle);
    if (!dc || length < 0 || (length > 0 && !text)) return FALSE;
    if (length == 0 || !dc->target || !dc->font) return TRUE;
    PixelBuffer& buffer = *dc->target;
    const Font font = *dc->font;  // a copy: the lock below covers the cache, not the object
    const COLORREF textColour = dc->textColour;
    const bool opaque = dc->backgroundMode == OPAQUE;
    const COLORREF background = dc->backgroundColour;

    TextCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    std::string key;
    const ResolvedFont& resolved = cache.Resolve(font, key);
    // The tests draw the same few lines again and again: their masks are kept, keyed by
    // font and bytes, and a cached mask serves any position.
    key += '\0';
    key.append(text, static_cast<size_t>(length));
    const RenderedText* rendered = cache.Find(key);
    if (!rendered) {
        const QString decoded = DecodeShiftJis(text, length);
        const int64_t advance = QFontMetrics(resolved.font).horizontalAdvance(decoded);
        const int margin = resolved.font.pixelSize() / 2 + 2;
        const bool visible = int64_t(x) + advance + margin > 0 && int64_t(y) + resolved.cellHeight + margin > 0 &&
                             int64_t(x) - margin < buffer.width() && int64_t(y) - margin < buffer.height();
        if (!visible) return TRUE;
        // A mask wider than this is not made: such a text could never fit any screen.
        if (advance > 32767) return TRUE;
        rendered = &cache.Keep(key, TextCache::Make(resolved, decoded));
    }
    if (opaque) {
        const uint32_t value = buffer.valueFor(background);
        for (int64_t row = y; row < int64_t(y) + rendered->cellHeight; ++row)
            ClippedSpan(buffer, row, x, int64_t(x) + rendered->advance, value);
    }
    BlendMask(buffer, rendered->mask, int64_t(x) + rendered->maskLeft, int64_t(y) + rendered->maskTop, textColour);
    return TRUE;
}
