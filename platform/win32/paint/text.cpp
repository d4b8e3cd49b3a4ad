#include "win32/paint/text.h"


#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include "host/text.h"
#include "win32/paint/stand_in_fonts.h"

namespace win32::paint {

namespace {

// FreeType gives metrics in 64ths of a pixel. Adding 63 before the shift rounds up: 640 stays 10
// pixels, 641 becomes 11.
int ceil26(FT_Pos v) { return int((v + 63) >> 6); }

struct Resolved {
    std::string file;
    // Which face to open in the file, since a font collection holds several.
    int index = 0;
    std::string family;
};

// Asks fontconfig for the installed face nearest to the request; unknown families fall to its
// sans-serif default.
std::optional<Resolved> resolve(FcConfig* config, const std::string& family, int pixelHeight, bool bold) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelHeight);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before the match: this one applies the configured aliases and
    // rules, the next fills in what the pattern still lacks.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<Resolved> out;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        out.emplace();
        // The string belongs to the match pattern, so it is copied before that pattern is
        // destroyed below.
        out->file = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out->index = index;
        FcChar8* name = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
            out->family = reinterpret_cast<const char*>(name);
    }
    FcPatternDestroy(match);
    return out;
}

}  // namespace

FontRequest dialogFont() { return {"MS Sans Serif", pointsToPixels(8), false}; }
FontRequest captionFont() { return {"MS Sans Serif", pointsToPixels(8), true}; }

// Walks the bytes once and records the underline as an index into the result, not the input. In
// "&&&x" the first pair yields a plain '&' and the third marks the x, giving "&x" with index 1.
// Later single ampersands are dropped without moving the mark: "&a&b" gives "ab" with index 0.
MnemonicText stripMnemonic(std::string_view text) {
    MnemonicText out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.text += text[i];
            continue;
        }
        if (i + 1 >= text.size()) break;  // a lone trailing '&' marks nothing
        if (text[i + 1] == '&') {
            out.text += '&';
        } else if (out.underline == std::string::npos) {
            // If a multi-byte letter follows, this is the index of its first byte; the loop copies
            // the remaining bytes as ordinary text. Drawing compares the index with the start of a
            // code point, so the whole letter is underlined.
            out.underline = out.text.size();
            out.text += text[i + 1];
        } else {
            out.text += text[i + 1];
        }
        // Skips the character after the '&', already handled, so the second half of "&&" does not
        // start a new mark.
        ++i;
    }
    return out;
}

char mnemonicKey(std::string_view text) {
    MnemonicText stripped = stripMnemonic(text);
    if (stripped.underline == std::string::npos) return 0;
    return host::lowerAscii(stripped.text[stripped.underline]);
}

// FreeType and fontconfig, owned by one cache so that nothing outlives it.
struct FontCache::Library {
    FT_Library ft = nullptr;
    FcConfig* config = nullptr;
    Library() {
        if (FT_Init_FreeType(&ft) != 0) throw std::runtime_error("FreeType could not start");
        config = FcInitLoadConfigAndFonts();
        if (!config) {
            // A constructor that throws gets no destructor call, so the FreeType handle is
            // released by hand.
            FT_Done_FreeType(ft);
            throw std::runtime_error("fontconfig could not load its configuration");
        }
    }
    ~Library() {
        FcConfigDestroy(config);
        FT_Done_FreeType(ft);
    }
};

// An opened font at one size with the glyphs rendered so far. It owns its FreeType handle, which
// must be closed while the library still exists.
struct FontCache::Face {
    struct Glyph {
        int advance = 0;
        int left = 0;  // bitmap offset from the pen
        int top = 0;   // bitmap top above the baseline
        int width = 0;
        int rows = 0;
        // Row by row without padding, width * rows bytes, from 0 for untouched to 255 for fully
        // covered.
        std::vector<unsigned char> coverage;
    };

    FT_Face face = nullptr;
    bool syntheticBold = false;
    Resolved source;
    int ascent = 0;
    int descent = 0;
    std::unordered_map<char32_t, Glyph> glyphs;

    ~Face() {
        if (face) FT_Done_Face(face);
    }

    // Renders a code point on first use. The reference stays valid as the cache grows, because an
    // unordered_map does not move its elements on a rehash. A glyph that fails to load or render
    // is stored empty, with no advance, and is not tried again.
    const Glyph& glyph(char32_t cp) {
        auto found = glyphs.find(cp);
        if (found != glyphs.end()) return found->second;
        Glyph g;
        if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0) {
            FT_GlyphSlot slot = face->glyph;
            // Must come before rendering, while an outline can still be thickened, and before the
            // advance is read, since emboldening changes it.
            if (syntheticBold) FT_GlyphSlot_Embolden(slot);
            if (slot->format == FT_GLYPH_FORMAT_BITMAP || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bm = slot->bitmap;
                // Rounds to the nearest pixel: 415 64ths give 6, 416 give 7.
                g.advance = int((slot->advance.x + 32) >> 6);
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = int(bm.width);
                g.rows = int(bm.rows);
                g.coverage.resize(std::size_t(g.width) * g.rows);
                for (int y = 0; y < g.rows; ++y) {
                    // The slot's bitmap is overwritten by the next load, so its pixels are copied.
                    // Pitch, not width, leads to the next row, as rows may be padded.
                    const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
                    for (int x = 0; x < g.width; ++x) {
                        unsigned char c = 0;
                        // Grey levels are stretched to 255: level 2 of 4 gives 2 * 255 / 3 = 170.
                        // One-bit rows hold the leftmost pixel in the highest bit, so x = 10 reads
                        // mask 0x20 of byte 1. Other pixel modes leave the coverage at 0.
                        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                            c = bm.num_grays == 256 ? row[x] : static_cast<unsigned char>(row[x] * 255 / (bm.num_grays - 1));
                        else if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                            c = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
                        g.coverage[std::size_t(y) * g.width + x] = c;
                    }
                }
            }
        }
        return glyphs.emplace(cp, std::move(g)).first->second;
    }
};

FontCache::FontCache() = default;

// Defined here because the unique_ptr members need the complete Library and Face types to delete
// them.
FontCache::~FontCache() {
    faces_.clear();  // faces go before the library that made them
    library_.reset();
}

FontCache::Face& FontCache::face(const FontRequest& font) {
    auto found = faces_.find(font);
    if (found != faces_.end()) return *found->second;

    if (!library_) library_ = std::make_unique<Library>();  // on first use: loading fontconfig costs
    StandInFace standIn = standInFor(font);
    int height = standIn.pixelHeight;
    auto made = std::make_unique<Face>();
    // The generic family is the second attempt, for when the first finds no match or its file
    // cannot be opened.
    for (const std::string& family : {standIn.family, std::string("sans-serif")}) {
        auto resolved = resolve(library_->config, family, height, font.bold);
        if (!resolved) continue;
        if (FT_New_Face(library_->ft, resolved->file.c_str(), resolved->index, &made->face) == 0) {
            made->source = *resolved;
            break;
        }
        made->face = nullptr;
    }
    if (!made->face) throw std::runtime_error("no font is installed for \"" + font.family + "\"");
    if (FT_IS_SCALABLE(made->face)) {
        FT_Set_Pixel_Sizes(made->face, 0, FT_UInt(height));
    } else if (made->face->num_fixed_sizes > 0) {
        FT_Select_Size(made->face, 0);
    }
    // Thickens glyphs only when the matched face is not bold already; otherwise the weight would
    // be added twice.
    made->syntheticBold = font.bold && !(made->face->style_flags & FT_STYLE_FLAG_BOLD);
    made->ascent = ceil26(made->face->size->metrics.ascender);
    // The descender is negative below the baseline, so the sign is turned to make descent a
    // positive count of rows.
    made->descent = ceil26(-made->face->size->metrics.descender);
    return *faces_.emplace(font, std::move(made)).first->second;
}

std::string FontCache::fontFile(const FontRequest& font) { return face(font).source.file; }

std::string FontCache::familyName(const FontRequest& font) { return face(font).source.family; }

TextMetrics FontCache::lineMetrics(const FontRequest& font) {
    Face& f = face(font);
    return {0, f.ascent + f.descent, f.ascent};
}

TextMetrics FontCache::measure(const FontRequest& font, std::string_view text, unsigned flags) {
    // Declared outside the block because text is pointed at it and read to the end of the method.
    std::string stripped;
    if (flags & TextMnemonic) {
        stripped = stripMnemonic(text).text;
        text = stripped;
    }
    Face& f = face(font);
    int pen = 0, inkRight = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto& g = f.glyph(host::nextCodePoint(text, i));
        // Ink can reach past the advance, as with a slanted or thickened last letter, while a
        // trailing space has advance but no ink. The result is the larger of the two.
        if (g.width > 0) inkRight = std::max(inkRight, pen + g.left + g.width);
        pen += g.advance;
    }
    return {std::max(pen, inkRight), f.ascent + f.descent, f.ascent};
}

int FontCache::averageCharWidth(const FontRequest& font) {
    Face& f = face(font);
    int advances = 0;
    for (char c = 'A'; c <= 'Z'; ++c) advances += f.glyph(char32_t(c)).advance + f.glyph(char32_t(c - 'A' + 'a')).advance;
    // Half the divisor is added to round to nearest: a sum of 286 gives 6, 285 gives 5.
    return (advances + 26) / 52;
}

void FontCache::draw(Canvas& canvas, const FontRequest& font, host::Point at, std::string_view text,
                     Colour colour, unsigned flags) {
    MnemonicText stripped;
    if (flags & TextMnemonic) {
        stripped = stripMnemonic(text);
        text = stripped.text;
        if (flags & TextHideMnemonic) stripped.underline = std::string::npos;
    }
    Face& f = face(font);
    int baseline = at.y + f.ascent;
    int pen = at.x;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        const auto& g = f.glyph(host::nextCodePoint(text, i));
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                canvas.blendPixel(pen + g.left + x, baseline - g.top + y, colour,
                                  g.coverage[std::size_t(y) * g.width + x]);
        // Without a mark the index is npos, which no start position equals. The line lies one row
        // below the baseline.
        if (start == stripped.underline) canvas.hline(pen, pen + std::max(1, g.advance), baseline + 1, colour);
        pen += g.advance;
    }
}

// Fills lines greedily, paragraph by paragraph. The lines keep their ampersands, which the flags
// only affect in measuring, so pass the same flags when drawing them. Empty text gives one empty
// line, and a final '\n' adds another.
std::vector<std::string> FontCache::wrap(const FontRequest& font, std::string_view text, int width,
                                         unsigned flags) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string_view paragraph = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        std::string line;
        std::size_t pos = 0;
        // Tells an empty first word from no word yet, so leading spaces survive: " a" first yields
        // "", then "" + " " + "a".
        bool any = false;
        // Equality is allowed so that a trailing space yields a last empty word and is kept.
        while (pos <= paragraph.size()) {
            std::size_t space = paragraph.find(' ', pos);
            std::string_view word = paragraph.substr(pos, space == std::string_view::npos ? std::string_view::npos : space - pos);
            std::string candidate = line.empty() && !any ? std::string(word) : line + " " + std::string(word);
            // The first word is taken unmeasured, so a word that is too long stands alone instead
            // of following an empty line.
            if (any && measure(font, candidate, flags).width > width) {
                lines.push_back(line);
                line = std::string(word);
            } else {
                line = candidate;
            }
            any = true;
            if (space == std::string_view::npos) break;
            pos = space + 1;
        }
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

host::Rect drawTextBox(Canvas& canvas, FontCache& fonts, const FontRequest& font, const host::Rect& box,
                       std::string_view text, Colour colour, Align align, bool wrap, bool vcentre,
                       unsigned flags) {
    std::vector<std::string> lines;
    if (wrap) {
        lines = fonts.wrap(font, text, box.width(), flags);
    } else {
        // A width no practical line reaches, so only line breaks split the text.
        lines = fonts.wrap(font, text, 1 << 30, flags);
    }
    TextMetrics line = fonts.lineMetrics(font);
    int total = line.height * int(lines.size());
    // One 13-pixel line in a 30-pixel box starts 8 pixels down. A block taller than the box starts
    // above it.
    int top = vcentre ? box.top + (box.height() - total) / 2 : box.top;
    // Starts with left and right swapped so that the first line sets both edges.
    host::Rect used{box.right, top, box.left, top + total};
    CanvasScope scope(canvas, box);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int w = fonts.measure(font, lines[i], flags).width;
        int x = align == Align::Left ? box.left : align == Align::Right ? box.right - w : box.left + (box.width() - w) / 2;
        used.left = std::min(used.left, x);
        used.right = std::max(used.right, x + w);
        // Positions are relative to the box while the scope lives, whereas used stays in the
        // caller's coordinates.
        fonts.draw(canvas, font, {x - box.left, top + int(i) * line.height - box.top}, lines[i], colour, flags);
    }
    if (used.right < used.left) used.right = used.left;
    return used;
}

}  // namespace win32::paint
