/*
 * Parses the common header of GSUB and GPOS into views over the font bytes, without copying the
 * lists. LayoutTable::parse checks that each record array fits, which lets the feature and lookup
 * getters read records unchecked after an index test. The tables those records point at are
 * checked only when asked for, so one bad entry does not spoil the rest.
 */
#include "tovu_text/opentype/layout/layout_table.h"

namespace tovu_text::opentype::layout {

namespace {

// The caller must ensure 2 readable bytes at `at`. A zero offset succeeds with an empty list,
// whose count() is 0.
bool list_at(Bytes table, std::size_t at, std::size_t record_size, ListView& out) {
  out.record_size = record_size;
  std::uint16_t off = *read_u16_at(table, at);
  if (off == 0) return true;
  if (off > table.size() || table.size() - off < 2) return false;
  Bytes list = table.subspan(off);
  std::size_t count = *read_u16_at(list, 0);
  if (list.size() - 2 < count * record_size) return false;
  out.bytes = list;
  out.records = list.subspan(2, count * record_size);
  return true;
}

}  // namespace

std::optional<LayoutTable> LayoutTable::parse(Bytes b) {
  // The three list offsets at bytes 4, 6 and 8 need 10 bytes, which is what lets list_at read them
  // without a test.
  if (b.size() < 10 || read_u16_at(b, 0) != 1) return std::nullopt;
  LayoutTable t;
  t.bytes = b;
  if (!list_at(b, 4, 6, t.script_list) || !list_at(b, 6, 6, t.feature_list) ||
      !list_at(b, 8, 2, t.lookup_list.list)) {
    return std::nullopt;
  }
  return t;
}

std::optional<FeatureRecord> LayoutTable::feature(std::uint16_t index) const {
  if (index >= feature_list.count()) return std::nullopt;
  const std::uint8_t* r = feature_list.records.data() + 6 * std::size_t{index};
  Tag tag = Tag::from_u32(u32_unchecked(r));
  std::uint16_t off = u16_unchecked(r + 4);
  Bytes list = feature_list.bytes;
  // Offsets count from the start of the feature list, not of the table. The 4 bytes cover the
  // field skipped here and the index count.
  if (off > list.size() || list.size() - off < 4) return std::nullopt;
  Bytes f = list.subspan(off);
  std::size_t count = *read_u16_at(f, 2);
  if (f.size() - 4 < 2 * count) return std::nullopt;
  return FeatureRecord{tag, FeatureTable{f.subspan(4, 2 * count)}};
}

std::optional<Lookup> LookupList::lookup(std::uint16_t index) const {
  if (index >= list.count()) return std::nullopt;
  std::uint16_t off = u16_unchecked(list.records.data() + 2 * std::size_t{index});
  if (off > list.bytes.size() || list.bytes.size() - off < 6) return std::nullopt;
  Lookup l;
  l.bytes = list.bytes.subspan(off);
  l.lookup_type = *read_u16_at(l.bytes, 0);
  l.lookup_flag = *read_u16_at(l.bytes, 2);
  std::size_t count = *read_u16_at(l.bytes, 4);
  if (l.bytes.size() - 6 < 2 * count) return std::nullopt;
  l.subtable_offsets = l.bytes.subspan(6, 2 * count);
  // This flag adds one more field right after the subtable offsets: with 3 subtables it is at byte
  // 6 + 2 * 3 = 12.
  if (l.lookup_flag & 0x0010) {
    auto set = read_u16_at(l.bytes, 6 + 2 * count);
    if (!set) return std::nullopt;
    l.mark_filtering_set = *set;
  }
  return l;
}

std::optional<ResolvedSubtable> resolve_extension(std::uint16_t type, Bytes s,
                                                  std::uint16_t extension_type) {
  if (type != extension_type) return ResolvedSubtable{type, s};
  if (s.size() < 8 || read_u16_at(s, 0) != 1) return std::nullopt;
  std::uint16_t target = *read_u16_at(s, 2);
  std::uint32_t off = *read_u32_at(s, 4);
  // Refusing an inner extension means one step always reaches the real subtable, with no chain to
  // follow.
  if (off > s.size() || target == extension_type) return std::nullopt;
  return ResolvedSubtable{target, s.subspan(off)};
}

}  // namespace tovu_text::opentype::layout
