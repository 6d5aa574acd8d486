// Structural check of a module image, in the order the dynamic loader would trust its parts:
//   1. the file header (magic, class, byte order, shared-object type, this machine);
//   2. the program headers and every segment's bytes lie inside the image;
//   3. the dynamic table lies inside a loaded segment and ends with its terminator;
//   4. every table the dynamic table points at (strings, symbols, hash tables, versions,
//      relocations, initialiser arrays) lies inside a loaded segment, and every index and offset
//      inside those tables stays inside its table; relocations only write into writable segments.
// The code itself is not judged here: that is the signature check's work.
#include "engine/hotupdate/ElfImageCheck.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

// The Elf64 structures and eight-byte words below are fixed, so a build with another pointer size
// has to stop here.
static_assert(sizeof(void*) == 8, "hot-update modules are 64-bit shared objects");

namespace engine::hotupdate {
namespace {

using Bytes = std::span<const uint8_t>;
using Segments = std::vector<Elf64_Phdr>;
using DynamicTable = std::vector<Elf64_Dyn>;

constexpr char kTruncated[] = "module image is truncated";
constexpr char kBadDynamic[] = "module image has a malformed dynamic table";
// The width assumed for every relocation target, and also the size of a GNU hash filter word and
// of a packed relocation entry.
constexpr uint64_t kWord = sizeof(uint64_t);

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#elif defined(__riscv)
constexpr uint16_t kMachine = EM_RISCV;
#else
#error "unknown machine for hot-update modules"
#endif

// Compares against size - offset because offset + length could wrap around. With size 100, offset
// 90 and length 20 fail since 20 > 10, while offset 100 with length 0 passes.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) {
  return offset <= size && length <= size - offset;
}

// Overflow-safe count * width; false when it does not fit.
bool Multiply(uint64_t count, uint64_t width, uint64_t& out) {
  // The width test also keeps the division from dividing by zero.
  if (width != 0 && count > UINT64_MAX / width) return false;
  out = count * width;
  return true;
}

// Copies the bytes out because an offset taken from the image need not be aligned for T. There is
// no bounds check: the caller must already have shown that offset + sizeof(T) lies inside bytes.
template <class T>
T ReadAt(Bytes bytes, uint64_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// --- Virtual addresses -------------------------------------------------------------------------

// The file offset of [vaddr, vaddr + length) when one segment holds all of it in its file bytes.
std::optional<uint64_t> FileOffset(const Segments& loads, uint64_t vaddr, uint64_t length) {
  // Measured against p_filesz, since the zero-filled tail of a segment has no bytes in the image.
  // For a segment at address 0x2000, file offset 0x1000 and file size 0x300, address 0x2010 with
  // length 0x20 gives 0x1010. A range that straddles two segments is refused. The result is a
  // valid index only because ReadSegments has already held each segment to the image size.
  for (const Elf64_Phdr& s : loads) {
    if (vaddr < s.p_vaddr) continue;
    if (!Inside(vaddr - s.p_vaddr, length, s.p_filesz)) continue;
    return s.p_offset + (vaddr - s.p_vaddr);
  }
  return std::nullopt;
}

// Unlike FileOffset this measures against p_memsz, so an address in the zero-filled tail counts as
// mapped. That suits places the loader writes to or jumps to, but not places this check reads
// from.
bool Mapped(const Segments& loads, uint64_t vaddr, uint64_t length, bool mustBeWritable) {
  for (const Elf64_Phdr& s : loads) {
    if (mustBeWritable && !(s.p_flags & PF_W)) continue;
    if (vaddr >= s.p_vaddr && Inside(vaddr - s.p_vaddr, length, s.p_memsz)) return true;
  }
  return false;
}

// Reads a value at a virtual address; nullopt when it is not in the file bytes of one segment.
template <class T>
std::optional<T> ReadVirtual(Bytes bytes, const Segments& loads, uint64_t vaddr) {
  std::optional<uint64_t> offset = FileOffset(loads, vaddr, sizeof(T));
  if (!offset) return std::nullopt;
  return ReadAt<T>(bytes, *offset);
}

// The first entry with the tag wins. Addresses and sizes share one union in Elf64_Dyn, so d_val
// serves for both, and the caller decides which it has.
std::optional<uint64_t> Find(const DynamicTable& table, int64_t tag) {
  for (const Elf64_Dyn& d : table) {
    if (d.d_tag == tag) return d.d_un.d_val;
  }
  return std::nullopt;
}

// --- Header and segments -----------------------------------------------------------------------

std::string CheckHeader(Bytes bytes) {
  // The size test must come first, or the comparison would read past a very short image.
  if (bytes.size() < SELFMAG || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
    return "module image is not an ELF shared object";
  }
  if (bytes.size() < sizeof(Elf64_Ehdr)) return kTruncated;
  const auto header = ReadAt<Elf64_Ehdr>(bytes, 0);
  if (header.e_ident[EI_CLASS] != ELFCLASS64) return "module image is not a 64-bit shared object";
  if (header.e_ident[EI_DATA] != ELFDATA2LSB) return "module image has the wrong byte order";
  if (header.e_type != ET_DYN) return "module image is not a shared object";
  if (header.e_machine != kMachine) return "module image is built for another machine";
  // ReadSegments steps through the headers by sizeof(Elf64_Phdr), so any other declared entry size
  // would make it read them at the wrong places.
  if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0) {
    return "module image has no valid program headers";
  }
  return "";
}

// An image without section headers is accepted, since an offset of 0 means there are none. When
// the count field is 0, just entry 0 is required to fit.
std::string CheckSectionHeaders(Bytes bytes, const Elf64_Ehdr& header) {
  if (header.e_shoff == 0) return "";
  if (header.e_shentsize != sizeof(Elf64_Shdr)) return "module image has malformed section headers";
  uint64_t length = 0;
  const uint64_t count = header.e_shnum == 0 ? 1 : header.e_shnum;  // 0: the count is in entry 0
  if (!Multiply(count, sizeof(Elf64_Shdr), length)) return kTruncated;
  return Inside(header.e_shoff, length, bytes.size()) ? "" : kTruncated;
}

// Needs CheckHeader to have passed, because the file header is read here without another size
// test. It fills all with every program header, not only the loadable ones.
std::string ReadSegments(Bytes bytes, Segments& all) {
  const auto header = ReadAt<Elf64_Ehdr>(bytes, 0);
  // The count is widened to 64 bits first; at most 65535 headers of 56 bytes make 3,669,960 bytes,
  // so the product cannot overflow.
  if (!Inside(header.e_phoff, uint64_t{header.e_phnum} * sizeof(Elf64_Phdr), bytes.size())) {
    return kTruncated;
  }
  for (uint16_t i = 0; i < header.e_phnum; ++i) {
    all.push_back(ReadAt<Elf64_Phdr>(bytes, header.e_phoff + i * sizeof(Elf64_Phdr)));
  }
  for (const Elf64_Phdr& s : all) {
    // Applied to every kind of segment, so later code may index the image with p_offset plus
    // anything below p_filesz.
    if (!Inside(s.p_offset, s.p_filesz, bytes.size())) return kTruncated;
    // Memory may be larger than the file part, the rest being zero-filled, but a file part larger
    // than its memory has nowhere to go.
    if (s.p_type == PT_LOAD && s.p_filesz > s.p_memsz) return "module image has a malformed segment";
  }
  return CheckSectionHeaders(bytes, header);
}

std::string ReadDynamic(Bytes bytes, const Segments& all, const Segments& loads, DynamicTable& table) {
  const Elf64_Phdr* dynamic = nullptr;
  for (const Elf64_Phdr& s : all) {
    if (s.p_type != PT_DYNAMIC) continue;
    // With two dynamic segments, the one checked here might not be the one the loader uses.
    if (dynamic) return kBadDynamic;
    dynamic = &s;
  }
  if (!dynamic) return "module image has no dynamic table";
  // Whole entries only, so the last read in the loop below cannot run over the end of the segment:
  // 48 bytes hold three entries, 40 are refused.
  if (dynamic->p_filesz % sizeof(Elf64_Dyn) != 0) return kBadDynamic;
  std::optional<uint64_t> at = FileOffset(loads, dynamic->p_vaddr, dynamic->p_filesz);
  // The loader finds the table by address while the loop below reads it by file offset, so both
  // must lead to the same bytes.
  if (!at || *at != dynamic->p_offset) return kBadDynamic;
  for (uint64_t off = 0; off < dynamic->p_filesz; off += sizeof(Elf64_Dyn)) {
    const auto entry = ReadAt<Elf64_Dyn>(bytes, dynamic->p_offset + off);
    // Entries after the terminator are ignored and the terminator itself is not stored, so Find
    // never sees either.
    if (entry.d_tag == DT_NULL) return "";
    table.push_back(entry);
  }
  return kBadDynamic;  // no terminator
}

// --- Tables named by the dynamic table ---------------------------------------------------------

struct Tables {
  // Filled in steps: CheckStrings sets the two string fields and CheckSymbols the two symbol
  // fields. Both table positions are virtual addresses, not file offsets.
  uint64_t strtab = 0;
  uint64_t strsz = 0;
  uint64_t symtab = 0;
  // Taken from a hash table by CheckSymbols; it is the bound for the version table and for the
  // symbol index of each relocation.
  uint64_t symbolCount = 0;
};

// Testing the start is enough: CheckStrings has made sure that the table's last byte is zero, so a
// string starting inside also ends inside.
bool StringOk(const Tables& t, uint64_t offset) { return offset < t.strsz; }

std::string CheckStrings(Bytes bytes, const Segments& loads, const DynamicTable& table, Tables& t) {
  std::optional<uint64_t> strtab = Find(table, DT_STRTAB);
  std::optional<uint64_t> strsz = Find(table, DT_STRSZ);
  // DT_SYMTAB is only tested for presence here, but CheckSymbols relies on it when it dereferences
  // Find without a test. Refusing a size of 0 keeps the last-byte index below from wrapping.
  if (!strtab || !strsz || *strsz == 0 || !Find(table, DT_SYMTAB)) {
    return "module image has no symbol table";
  }
  std::optional<uint64_t> at = FileOffset(loads, *strtab, *strsz);
  if (!at || bytes[*at + *strsz - 1] != 0) return kBadDynamic;  // the last string must end
  t.strtab = *strtab;
  t.strsz = *strsz;
  for (const Elf64_Dyn& d : table) {
    const bool named = d.d_tag == DT_NEEDED || d.d_tag == DT_SONAME || d.d_tag == DT_RPATH ||
                       d.d_tag == DT_RUNPATH;
    if (named && !StringOk(t, d.d_un.d_val)) return kBadDynamic;
  }
  return "";
}

// Classic hash table: every bucket and chain entry must name a symbol below nchain.
std::optional<uint64_t> CountFromHash(Bytes bytes, const Segments& loads, uint64_t vaddr) {
  auto nbucket = ReadVirtual<uint32_t>(bytes, loads, vaddr);
  auto nchain = ReadVirtual<uint32_t>(bytes, loads, vaddr + 4);
  if (!nbucket || !nchain) return std::nullopt;
  // The table is two count words, then the buckets, then the chains. With 3 buckets and 10 chain
  // entries that is 15 words, or 60 bytes. The sum is done in 64 bits, so two large 32-bit counts
  // cannot wrap it.
  const uint64_t words = 2 + uint64_t{*nbucket} + *nchain;
  std::optional<uint64_t> at = FileOffset(loads, vaddr, words * 4);
  if (!at) return std::nullopt;
  for (uint64_t i = 2; i < words; ++i) {
    const auto index = ReadAt<uint32_t>(bytes, *at + i * 4);
    if (index != 0 && index >= *nchain) return std::nullopt;  // 0 ends a chain
  }
  // There is one chain entry per symbol, so the chain length is the symbol count.
  return *nchain;
}

// GNU hash table: the symbol count is one past the end of the chain of the highest bucket.
std::optional<uint64_t> CountFromGnuHash(Bytes bytes, const Segments& loads, uint64_t vaddr) {
  // The header is four 32-bit words; the last of them is not needed for counting.
  std::optional<uint64_t> head = FileOffset(loads, vaddr, 16);
  if (!head) return std::nullopt;
  const auto nbuckets = ReadAt<uint32_t>(bytes, *head);
  const auto symoffset = ReadAt<uint32_t>(bytes, *head + 4);
  const auto bloomSize = ReadAt<uint32_t>(bytes, *head + 8);
  if (nbuckets == 0 || bloomSize == 0) return std::nullopt;
  // The buckets follow the header and the filter words. A table at 0x400 with 2 filter words has
  // its buckets at 0x400 + 16 + 16 = 0x420.
  const uint64_t buckets = vaddr + 16 + uint64_t{bloomSize} * kWord;
  std::optional<uint64_t> at = FileOffset(loads, buckets, uint64_t{nbuckets} * 4);
  if (!at) return std::nullopt;
  uint32_t highest = 0;
  for (uint32_t i = 0; i < nbuckets; ++i) {
    const auto b = ReadAt<uint32_t>(bytes, *at + uint64_t{i} * 4);
    // 0 marks an empty bucket. Any other value below symoffset would make the subtraction in the
    // chain walk wrap.
    if (b != 0 && b < symoffset) return std::nullopt;
    highest = std::max(highest, b);
  }
  // With every bucket empty no symbol is hashed, and the table covers just the symbols before
  // symoffset.
  if (highest == 0) return symoffset;
  const uint64_t chains = buckets + uint64_t{nbuckets} * 4;
  // A set low bit marks the last link of a chain. With symoffset 5 and highest 12 the walk starts
  // at link 7; if link 8 is the first with the bit set, the last symbol is 13 and the count 14. A
  // chain without an end stops when a read leaves the file bytes.
  for (uint64_t index = highest;; ++index) {
    auto link = ReadVirtual<uint32_t>(bytes, loads, chains + (index - symoffset) * 4);
    if (!link) return std::nullopt;
    if (*link & 1) return index + 1;
  }
}

std::string CheckSymbols(Bytes bytes, const Segments& loads, const DynamicTable& table, Tables& t) {
  std::optional<uint64_t> syment = Find(table, DT_SYMENT);
  // A missing entry size is accepted; a stated one must match the structure used to step through
  // the table.
  if (syment && *syment != sizeof(Elf64_Sym)) return kBadDynamic;
  std::optional<uint64_t> count;
  if (auto gnu = Find(table, DT_GNU_HASH)) count = CountFromGnuHash(bytes, loads, *gnu);
  // The classic table is a fallback, read when there is no GNU table or when that one gave no
  // count.
  if (auto hash = Find(table, DT_HASH); hash && !count) count = CountFromHash(bytes, loads, *hash);
  if (!count) return "module image has no valid symbol hash table";
  t.symtab = *Find(table, DT_SYMTAB);
  t.symbolCount = *count;
  uint64_t length = 0;
  if (!Multiply(*count, sizeof(Elf64_Sym), length)) return kBadDynamic;
  std::optional<uint64_t> at = FileOffset(loads, t.symtab, length);
  if (!at) return kBadDynamic;
  for (uint64_t i = 0; i < *count; ++i) {
    if (!StringOk(t, ReadAt<Elf64_Sym>(bytes, *at + i * sizeof(Elf64_Sym)).st_name)) return kBadDynamic;
  }
  return "";
}

// Walks the needed-version records; reports the highest version index they define.
std::string CheckVersionNeeds(Bytes bytes, const Segments& loads, const DynamicTable& table,
                              const Tables& t, uint64_t& highest) {
  // Having no such records is fine. A table without its count entry is treated as having zero
  // records, so nothing in it is walked.
  std::optional<uint64_t> vaddr = Find(table, DT_VERNEED);
  if (!vaddr) return "";
  const uint64_t count = Find(table, DT_VERNEEDNUM).value_or(0);
  uint64_t at = *vaddr;
  for (uint64_t i = 0; i < count; ++i) {
    auto need = ReadVirtual<Elf64_Verneed>(bytes, loads, at);
    if (!need || !StringOk(t, need->vn_file)) return kBadDynamic;
    // Links are byte distances from the record that holds them, not from the start of the table.
    // The sums need no test of their own, because ReadVirtual refuses an address outside the file
    // bytes on the next step.
    uint64_t aux = at + need->vn_aux;
    for (uint16_t j = 0; j < need->vn_cnt; ++j) {
      auto entry = ReadVirtual<Elf64_Vernaux>(bytes, loads, aux);
      if (!entry || !StringOk(t, entry->vna_name)) return kBadDynamic;
      // The top bit is a flag, not part of the index: 0x8003 stands for version 3.
      highest = std::max<uint64_t>(highest, entry->vna_other & 0x7fff);
      if (entry->vna_next == 0) break;
      aux += entry->vna_next;
    }
    if (need->vn_next == 0) break;
    at += need->vn_next;
  }
  return "";
}

// Same walk as CheckVersionNeeds, over the versions the module itself defines. It raises the same
// highest value, so the final limit covers both kinds of record.
std::string CheckVersionDefinitions(Bytes bytes, const Segments& loads, const DynamicTable& table,
                                    const Tables& t, uint64_t& highest) {
  std::optional<uint64_t> vaddr = Find(table, DT_VERDEF);
  if (!vaddr) return "";
  const uint64_t count = Find(table, DT_VERDEFNUM).value_or(0);
  uint64_t at = *vaddr;
  for (uint64_t i = 0; i < count; ++i) {
    auto def = ReadVirtual<Elf64_Verdef>(bytes, loads, at);
    if (!def) return kBadDynamic;
    highest = std::max<uint64_t>(highest, def->vd_ndx & 0x7fff);
    uint64_t aux = at + def->vd_aux;
    for (uint16_t j = 0; j < def->vd_cnt; ++j) {
      auto entry = ReadVirtual<Elf64_Verdaux>(bytes, loads, aux);
      if (!entry || !StringOk(t, entry->vda_name)) return kBadDynamic;
      if (entry->vda_next == 0) break;
      aux += entry->vda_next;
    }
    if (def->vd_next == 0) break;
    at += def->vd_next;
  }
  return "";
}

std::string CheckVersions(Bytes bytes, const Segments& loads, const DynamicTable& table, const Tables& t) {
  // Indices 0 and 1 are reserved for local and global symbols without a version, so they are valid
  // even when no record defines them.
  uint64_t highest = 1;
  if (auto problem = CheckVersionNeeds(bytes, loads, table, t, highest); !problem.empty()) return problem;
  if (auto problem = CheckVersionDefinitions(bytes, loads, table, t, highest); !problem.empty()) {
    return problem;
  }
  std::optional<uint64_t> versym = Find(table, DT_VERSYM);
  if (!versym) return "";
  // Two bytes per symbol. The product cannot wrap, since CheckSymbols has already found room in
  // the file for a larger entry per symbol.
  std::optional<uint64_t> at = FileOffset(loads, *versym, t.symbolCount * 2);
  if (!at) return kBadDynamic;
  for (uint64_t i = 0; i < t.symbolCount; ++i) {
    if ((ReadAt<uint16_t>(bytes, *at + i * 2) & 0x7fff) > highest) return kBadDynamic;
  }
  return "";
}

// --- Relocations -------------------------------------------------------------------------------

template <class Entry>
std::string CheckRelocationTable(Bytes bytes, const Segments& loads, const Tables& t, uint64_t vaddr,
                                 uint64_t size, bool textRelocations) {
  // Shared by both relocation formats, which have r_offset and r_info in common; the entry type
  // decides the step and the required multiple.
  if (size % sizeof(Entry) != 0) return kBadDynamic;
  std::optional<uint64_t> at = FileOffset(loads, vaddr, size);
  if (!at) return kBadDynamic;
  for (uint64_t off = 0; off < size; off += sizeof(Entry)) {
    const auto entry = ReadAt<Entry>(bytes, *at + off);
    if (ELF64_R_SYM(entry.r_info) >= t.symbolCount) return kBadDynamic;
    // The target is held to memory size, so writes into zero-filled data pass. A full word is
    // required whatever the relocation type. Writability is waived only when the module declares
    // text relocations.
    if (!Mapped(loads, entry.r_offset, kWord, !textRelocations)) return kBadDynamic;
  }
  return "";
}

// Packed relative relocations: an address word, then bitmaps of the 63 words after it.
std::string CheckPackedRelocations(Bytes bytes, const Segments& loads, uint64_t vaddr, uint64_t size,
                                   bool textRelocations) {
  if (size % kWord != 0) return kBadDynamic;
  std::optional<uint64_t> at = FileOffset(loads, vaddr, size);
  if (!at) return kBadDynamic;
  uint64_t where = 0;
  for (uint64_t off = 0; off < size; off += kWord) {
    const auto entry = ReadAt<uint64_t>(bytes, *at + off);
    // An even entry is an address to relocate; an odd one is a bitmap that continues from where
    // the previous entry left off.
    if ((entry & 1) == 0) {
      if (!Mapped(loads, entry, kWord, !textRelocations)) return kBadDynamic;
      where = entry + kWord;
      continue;
    }
    // Bit 0 is the marker, so bit 1 stands for the word at where itself. After the address 0x3000,
    // where is 0x3008, and the bitmap 0xB (bits 0, 1 and 3) names 0x3008 and 0x3018. The next
    // bitmap starts 63 words further on.
    for (uint64_t bit = 1; bit < 64; ++bit) {
      if (!((entry >> bit) & 1)) continue;
      if (!Mapped(loads, where + (bit - 1) * kWord, kWord, !textRelocations)) return kBadDynamic;
    }
    where += 63 * kWord;
  }
  return "";
}

std::string CheckRelocations(Bytes bytes, const Segments& loads, const DynamicTable& table, const Tables& t) {
  // A module can declare text relocations by a separate entry, whose mere presence counts, or by a
  // flag bit. Either one lets relocations target segments that are not writable.
  const bool text = Find(table, DT_TEXTREL) || (Find(table, DT_FLAGS).value_or(0) & DF_TEXTREL);
  if (auto rela = Find(table, DT_RELA)) {
    auto problem = CheckRelocationTable<Elf64_Rela>(bytes, loads, t, *rela,
                                                    Find(table, DT_RELASZ).value_or(0), text);
    if (!problem.empty()) return problem;
  }
  if (auto rel = Find(table, DT_REL)) {
    auto problem = CheckRelocationTable<Elf64_Rel>(bytes, loads, t, *rel,
                                                   Find(table, DT_RELSZ).value_or(0), text);
    if (!problem.empty()) return problem;
  }
  if (auto plt = Find(table, DT_JMPREL)) {
    const uint64_t size = Find(table, DT_PLTRELSZ).value_or(0);
    // The PLT table can use either entry format and names it in DT_PLTREL; without that entry the
    // format with addends is assumed.
    auto problem = Find(table, DT_PLTREL).value_or(DT_RELA) == DT_REL
                       ? CheckRelocationTable<Elf64_Rel>(bytes, loads, t, *plt, size, text)
                       : CheckRelocationTable<Elf64_Rela>(bytes, loads, t, *plt, size, text);
    if (!problem.empty()) return problem;
  }
  if (auto relr = Find(table, DT_RELR)) {
    return CheckPackedRelocations(bytes, loads, *relr, Find(table, DT_RELRSZ).value_or(0), text);
  }
  return "";
}

// The single functions need one mapped byte at their address, and the arrays need their whole
// extent mapped. Entries that are absent are skipped.
std::string CheckInitialisers(const Segments& loads, const DynamicTable& table) {
  for (int64_t tag : {DT_INIT, DT_FINI}) {
    if (auto at = Find(table, tag); at && !Mapped(loads, *at, 1, false)) return kBadDynamic;
  }
  const std::pair<int64_t, int64_t> arrays[] = {{DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
                                                {DT_FINI_ARRAY, DT_FINI_ARRAYSZ},
                                                {DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ}};
  for (auto [tag, sizeTag] : arrays) {
    std::optional<uint64_t> at = Find(table, tag);
    if (at && !Mapped(loads, *at, Find(table, sizeTag).value_or(0), false)) return kBadDynamic;
  }
  return "";
}

// The order matters: the symbol check needs the string table size, and the version and relocation
// checks need the symbol count.
std::string CheckDynamic(Bytes bytes, const Segments& loads, const DynamicTable& table) {
  Tables t;
  if (auto problem = CheckStrings(bytes, loads, table, t); !problem.empty()) return problem;
  if (auto problem = CheckSymbols(bytes, loads, table, t); !problem.empty()) return problem;
  if (auto problem = CheckVersions(bytes, loads, table, t); !problem.empty()) return problem;
  if (auto problem = CheckRelocations(bytes, loads, table, t); !problem.empty()) return problem;
  return CheckInitialisers(loads, table);
}

}  // namespace

// Each step relies on the one before: ReadSegments reads the header without a size test, and
// address lookups trust segment bounds that ReadSegments has checked.
std::string CheckElfImage(std::span<const uint8_t> image) {
  if (image.empty()) return "module image is empty";
  if (auto problem = CheckHeader(image); !problem.empty()) return problem;
  Segments all;
  if (auto problem = ReadSegments(image, all); !problem.empty()) return problem;
  Segments loads;
  for (const Elf64_Phdr& s : all) {
    // Only loadable segments are mapped, so only they may back a virtual address in the later
    // checks.
    if (s.p_type == PT_LOAD) loads.push_back(s);
  }
  if (loads.empty()) return "module image has no loadable segment";
  DynamicTable table;
  if (auto problem = ReadDynamic(image, all, loads, table); !problem.empty()) return problem;
  return CheckDynamic(image, loads, table);
}

}  // namespace engine::hotupdate
