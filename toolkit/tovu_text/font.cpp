/*
 * Turns the bytes of a font file into a shared, immutable face and answers glyph, metric and
 * outline queries from it. Parsing checks the container header, the table directory and then the
 * tables in turn, and the first failure ends it with an error. Later steps lean on earlier ones:
 * the glyph count from maxp sizes the hmtx and loca checks, and head picks the width of loca
 * entries. Queries read through byte ranges recorded while parsing, so the face keeps the font
 * data beside them.
 */
#include "tovu_text/font.h"

#include <atomic>
#include <unordered_set>

#include "common/try.h"
#include "tovu_text/font_inner.h"

namespace tovu_text {

namespace {

using opentype::Bytes;
using opentype::read_u16_at;
using opentype::read_u32_at;
using opentype::TableRecord;

// Every successful parse takes the next id; failed parses take none.
std::atomic<std::uint64_t> next_font_id{1};

constexpr std::uint32_t kTrueType = 0x00010000;
constexpr std::uint32_t kTrue = 0x74727565;  // 'true'
constexpr std::uint32_t kOtto = 0x4F54544F;  // 'OTTO'
constexpr std::uint32_t kTtcf = 0x74746366;  // 'ttcf'

// OTTO passes here although CFF outlines are refused later, so such a file gets the CFF error and
// not the one for data that is no font.
bool is_sfnt_version(std::uint32_t v) {
  return v == kTrueType || v == kTrue || v == kOtto;
}

// The result points into the vector, so it is good only until the vector grows; parse first looks
// tables up after the directory loop has finished.
const TableRecord* find(const std::vector<TableRecord>& tables, Tag tag) {
  for (const TableRecord& r : tables) {
    if (r.tag == tag) return &r;
  }
  return nullptr;
}

}  // namespace

std::expected<Font, FontError> Font::parse(FontData data, std::uint32_t face_index) {
  Bytes b = data.bytes();
  auto fail = [](FontError e) { return std::unexpected(e); };
  const Tag sfnt("sfnt");

  if (b.size() < 4) return fail(FontError::not_a_font());
  // The readers return optionals, so each plain dereference in this function needs a size test
  // ahead of it.
  std::uint32_t magic = *read_u32_at(b, 0);
  std::size_t face_offset = 0;
  if (is_sfnt_version(magic)) {
    // A single font counts as a collection of one, so only index 0 exists.
    if (face_index != 0) return fail(FontError::face_index_out_of_range(face_index, 1));
  } else if (magic == kTtcf) {
    const Tag ttcf("ttcf");
    if (b.size() < 12) return fail(FontError::truncated(ttcf));
    std::uint32_t count = *read_u32_at(b, 8);
    if (count == 0) return fail(FontError::malformed(ttcf, "collection holds no fonts"));
    // Dividing the bytes left, not multiplying the 32-bit count, keeps wraparound out. A 20-byte
    // file has room for (20 - 12) / 4 = 2 offsets, so a count of 3 is truncated.
    if (count > (b.size() - 12) / 4) return fail(FontError::truncated(ttcf));
    if (face_index >= count) return fail(FontError::face_index_out_of_range(face_index, count));
    face_offset = *read_u32_at(b, 12 + 4 * std::size_t{face_index});
    // Keeps the subtraction below from wrapping. An offset equal to the size passes here and then
    // fails with zero bytes left.
    if (face_offset > b.size()) return fail(FontError::truncated(sfnt));
  } else {
    return fail(FontError::not_a_font());
  }

  std::size_t left = b.size() - face_offset;
  if (left < 4) return fail(FontError::truncated(sfnt));
  // Read again because a collection member has its own version at its offset; a collection nested
  // inside a collection is refused here.
  std::uint32_t version = *read_u32_at(b, face_offset);
  if (!is_sfnt_version(version)) return fail(FontError::not_a_font());
  if (left < 12) return fail(FontError::truncated(sfnt));
  std::size_t table_count = *read_u16_at(b, face_offset + 4);
  // The directory takes 12 bytes plus 16 for each record, so 10 tables need 172 bytes from the
  // face's offset.
  if (left - 12 < 16 * table_count) return fail(FontError::truncated(sfnt));

  auto inner = std::make_shared<FontInner>();
  inner->face_index = face_index;
  inner->tables.reserve(table_count);
  std::unordered_set<std::uint32_t> seen;
  for (std::size_t i = 0; i < table_count; ++i) {
    std::size_t rec = face_offset + 12 + 16 * i;
    Tag tag = Tag::from_u32(*read_u32_at(b, rec));
    // Table offsets count from the start of the file, not from face_offset. The 64-bit sum cannot
    // wrap: start 0xFFFFFFF0 with length 0x20 ends at 0x100000010, not at 0x10.
    std::uint64_t start = *read_u32_at(b, rec + 8);
    std::uint64_t end = start + *read_u32_at(b, rec + 12);
    if (end > b.size()) return fail(FontError::truncated(tag));
    // A set rather than a scan: a hostile directory may hold 65535 records.
    if (!seen.insert(tag.to_u32()).second) {
      return fail(FontError::malformed(tag, "table appears twice in the directory"));
    }
    inner->tables.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(end), tag});
  }
  if (auto e = opentype::reject_overlaps(inner->tables)) return fail(*e);
  // The table lookups also catch CFF outlines stored under a TrueType version number.
  if (version == kOtto || find(inner->tables, Tag("CFF ")) || find(inner->tables, Tag("CFF2"))) {
    return fail(FontError::cff_not_supported());
  }

  // Required tables; every range was checked against the file above.
  auto required = [&](Tag tag) -> std::expected<const TableRecord*, FontError> {
    const TableRecord* r = find(inner->tables, tag);
    if (!r) return std::unexpected(FontError::missing_table(tag));
    return r;
  };
  auto bytes_of = [&](const TableRecord* r) { return b.subspan(r->start, r->end - r->start); };

  const opentype::Head head = TRY(opentype::Head::parse(bytes_of(TRY(required(Tag("head"))))));
  inner->head = head;
  const opentype::Hhea hhea = TRY(opentype::Hhea::parse(bytes_of(TRY(required(Tag("hhea"))))));
  inner->hhea = hhea;
  const opentype::Maxp maxp = TRY(opentype::Maxp::parse(bytes_of(TRY(required(Tag("maxp"))))));
  std::uint16_t glyphs = maxp.glyph_count;
  inner->glyph_count = glyphs;

  const TableRecord* hmtx_rec = TRY(required(Tag("hmtx")));
  std::size_t metrics_count = hhea.number_of_h_metrics;
  // advance_width subtracts one from this count, so zero must not get through.
  if (metrics_count == 0) {
    return fail(FontError::malformed(Tag("hmtx"), "number of horizontal metrics is zero"));
  }
  // Full records take 4 bytes, and the glyphs after them have a 2-byte side bearing each: 100
  // glyphs with 3 metrics need 4 * 3 + 2 * 97 = 206 bytes. The minimum keeps glyphs - m from going
  // negative when there are more metrics than glyphs.
  std::size_t m = std::min<std::size_t>(metrics_count, glyphs);
  if (hmtx_rec->end - hmtx_rec->start < 4 * m + 2 * (glyphs - m)) {
    return fail(FontError::truncated(Tag("hmtx")));
  }
  inner->hmtx_start = hmtx_rec->start;
  inner->hmtx_end = hmtx_rec->end;
  inner->number_of_h_metrics = hhea.number_of_h_metrics;

  const TableRecord* loca_rec = TRY(required(Tag("loca")));
  bool long_offsets = head.index_to_loc_format == 1;
  std::size_t loca_len = loca_rec->end - loca_rec->start;
  // There is one more offset than glyphs, because a glyph's data ends where the next one's begins:
  // 100 glyphs take 202 bytes with short offsets and 404 with long ones.
  if (loca_len == 0 || loca_len < (std::size_t{glyphs} + 1) * (long_offsets ? 4 : 2)) {
    return fail(FontError::truncated(Tag("loca")));
  }
  inner->loca = {loca_rec->start, loca_rec->end, glyphs, long_offsets};

  const TableRecord* glyf_rec = TRY(required(Tag("glyf")));
  inner->glyf = {glyf_rec->start, glyf_rec->end};

  inner->names = TRY(opentype::FontNames::parse(bytes_of(TRY(required(Tag("name"))))));

  // OS/2, post and kern may be absent, but one that is present and fails its checks still fails
  // the whole font.
  if (const TableRecord* r = find(inner->tables, Tag("OS/2"))) {
    inner->os2 = TRY(opentype::Os2::parse(bytes_of(r)));
  }

  if (const TableRecord* r = find(inner->tables, Tag("post"))) {
    Bytes post = bytes_of(r);
    if (post.size() < 12) return fail(FontError::truncated(Tag("post")));
    inner->post =
        UnderlineMetrics{*opentype::read_i16_at(post, 8), *opentype::read_i16_at(post, 10)};
  }

  const TableRecord* cmap_rec = TRY(required(Tag("cmap")));
  // Takes the whole file and a range, not a slice; glyph_for_char likewise hands over the whole
  // file at lookup.
  inner->cmap = TRY(opentype::Cmap::parse(b, cmap_rec->start, cmap_rec->end, glyphs));

  if (const TableRecord* r = find(inner->tables, Tag("kern"))) {
    inner->kern = TRY(opentype::Kern::parse(b, r->start, r->end));
  }

  inner->metrics = FontMetrics::from_tables(head.units_per_em, hhea, inner->os2, inner->post);
  inner->data = std::move(data);
  // The ids need only be distinct, with no ordering of other memory, so relaxed is enough. This
  // must stay after the last step that can fail.
  inner->id = next_font_id.fetch_add(1, std::memory_order_relaxed);
  return Font(std::move(inner));
}

std::uint64_t Font::id() const {
  return inner_->id;
}

Bytes Font::bytes() const {
  return inner_->data.bytes();
}

std::uint16_t Font::glyph_count() const {
  return inner_->glyph_count;
}

std::uint16_t Font::units_per_em() const {
  return inner_->head.units_per_em;
}

const FontMetrics& Font::metrics() const {
  return inner_->metrics;
}

const opentype::FontNames& Font::names() const {
  return inner_->names;
}

std::optional<GlyphId> Font::glyph_for_char(char32_t c) const {
  return inner_->cmap.glyph_for_char(bytes(), c);
}

std::optional<Bytes> Font::table(Tag tag) const {
  const TableRecord* r = find(inner_->tables, tag);
  Bytes b = bytes();
  if (!r || r->start > r->end || r->end > b.size()) return std::nullopt;
  return b.subspan(r->start, r->end - r->start);
}

opentype::VariationSelectors::Mapping Font::variation_glyph(char32_t c, char32_t selector) const {
  if (!inner_->cmap.variation_selectors) return opentype::VariationSelectors::NoMapping{};
  return inner_->cmap.variation_selectors->mapping(bytes(), c, selector);
}

std::uint16_t Font::advance_width(GlyphId glyph) const {
  if (glyph >= inner_->glyph_count) return 0;
  // Glyphs past the last full record share its advance: with 3 metrics, glyph 50 reads record 2,
  // at byte 8.
  std::size_t record = std::min<std::size_t>(glyph, inner_->number_of_h_metrics - 1u);
  Bytes b = bytes();
  if (inner_->hmtx_end > b.size()) return 0;
  Bytes hmtx = b.subspan(inner_->hmtx_start, inner_->hmtx_end - inner_->hmtx_start);
  return read_u16_at(hmtx, 4 * record).value_or(0);
}

std::int16_t Font::legacy_kerning(GlyphId left, GlyphId right) const {
  if (!inner_->kern) return 0;
  return inner_->kern->pair_value(bytes(), left, right);
}

bool Font::outline_to(GlyphId glyph, opentype::OutlineSink& sink,
                      opentype::GlyfScratch& scratch) const {
  if (glyph >= inner_->glyph_count) return false;
  auto range = inner_->loca.glyph_range(bytes(), glyph);
  if (!range) return false;
  return inner_->glyf.decompose(bytes(), inner_->loca, range->first, range->second, sink, scratch);
}

bool Font::outline_to(GlyphId glyph, opentype::OutlineSink& sink) const {
  opentype::GlyfScratch scratch;
  return outline_to(glyph, sink, scratch);
}

}  // namespace tovu_text

namespace tovu_text {

// Takes the same steps as outline_to, from glyph check to loca range to glyf, but returns a path
// where that one feeds a sink. Keep the checks in both alike.
std::optional<tovu_gfx::Path> Font::outline(GlyphId glyph,
                                            opentype::OutlineScratch& scratch) const {
  if (glyph >= inner_->glyph_count) return std::nullopt;
  auto range = inner_->loca.glyph_range(bytes(), glyph);
  if (!range) return std::nullopt;
  return inner_->glyf.outline(bytes(), inner_->loca, range->first, range->second, scratch);
}

std::optional<tovu_gfx::Path> Font::outline(GlyphId glyph) const {
  opentype::OutlineScratch scratch;
  return outline(glyph, scratch);
}

}  // namespace tovu_text
