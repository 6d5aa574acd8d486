/*
 * Checks that the ELF image check accepts real shared objects and refuses cut or altered ones with
 * the right reason. The helpers at the top find a header, a dynamic entry or a mapped address in
 * the raw bytes and overwrite single fields there. A table of damages uses them on copies of the
 * sample module, and each result goes through both the check and the module loader, which must
 * agree on the text. The helpers presume a well-formed image, so they must run on the sample
 * before it is damaged in the parts they read.
 */
#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <cstring>
#include <functional>

#include "engine/hotupdate/ElfImageCheck.h"
#include "engine/hotupdate/ModuleLoader.h"
#include "tests/engine/hotupdate/TestModules.h"

namespace engine::hotupdate {
namespace {

using Bytes = std::vector<uint8_t>;
using hotupdate_test::ReadModule;
using hotupdate_test::SampleBytes;

// These two texts answer many of the damages below, so they are named once; the rarer ones are
// written out beside their case.
constexpr char kTruncated[] = "module image is truncated";
constexpr char kBadDynamic[] = "module image has a malformed dynamic table";

// Copying avoids a misaligned access, since an offset into the bytes need not suit T. There is no
// bounds check: offset + sizeof(T) must lie within the bytes.
template <class T>
T Read(const Bytes& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// The width written is that of T, so callers name it when the value is a plain constant. ET_EXEC
// would otherwise be written as a 4-byte int, and at e_type that would also overwrite the 2-byte
// e_machine behind it.
template <class T>
void Write(Bytes& bytes, size_t offset, const T& value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

Elf64_Ehdr Header(const Bytes& bytes) { return Read<Elf64_Ehdr>(bytes, 0); }

// File offset of the first program header of a type.
size_t ProgramHeaderAt(const Bytes& bytes, uint32_t type) {
  const Elf64_Ehdr h = Header(bytes);
  for (size_t i = 0; i < h.e_phnum; ++i) {
    const size_t at = h.e_phoff + i * sizeof(Elf64_Phdr);
    if (Read<Elf64_Phdr>(bytes, at).p_type == type) return at;
  }
  // The failure is recorded but does not stop the test, so the caller goes on with offset 0, the
  // start of the ELF header.
  ADD_FAILURE() << "no program header of type " << type;
  return 0;
}

Elf64_Phdr Program(const Bytes& bytes, uint32_t type) {
  return Read<Elf64_Phdr>(bytes, ProgramHeaderAt(bytes, type));
}

// File offsets of the dynamic entries with a tag.
std::vector<size_t> DynamicEntriesAt(const Bytes& bytes, int64_t tag) {
  const Elf64_Phdr dynamic = Program(bytes, PT_DYNAMIC);
  std::vector<size_t> found;
  // The walk covers the whole table in the file and does not stop at the first DT_NULL, so padding
  // entries after the end are found too.
  for (size_t off = 0; off < dynamic.p_filesz; off += sizeof(Elf64_Dyn)) {
    if (Read<Elf64_Dyn>(bytes, dynamic.p_offset + off).d_tag == tag) found.push_back(dynamic.p_offset + off);
  }
  return found;
}

// Gives the first match only. A tag such as DT_NEEDED can occur several times, and then just the
// first entry is read or changed.
size_t DynamicEntryAt(const Bytes& bytes, int64_t tag) {
  std::vector<size_t> found = DynamicEntriesAt(bytes, tag);
  if (found.empty()) ADD_FAILURE() << "no dynamic entry of tag " << tag;
  return found.empty() ? 0 : found.front();
}

// Replaces the value and leaves the tag, so the entry is still recognised but points elsewhere or
// has another size.
void SetDynamicValue(Bytes& bytes, int64_t tag, uint64_t value) {
  const size_t at = DynamicEntryAt(bytes, tag);
  Write(bytes, at + offsetof(Elf64_Dyn, d_un), value);
}

// File offset of a virtual address of the sample (its segments are mapped one to one).
size_t FileOffsetOf(const Bytes& bytes, uint64_t vaddr) {
  const Elf64_Ehdr h = Header(bytes);
  for (size_t i = 0; i < h.e_phnum; ++i) {
    const auto p = Read<Elf64_Phdr>(bytes, h.e_phoff + i * sizeof(Elf64_Phdr));
    // The bound is the size in the file, not in memory: the zero-filled tail of a segment has an
    // address but no bytes to edit.
    if (p.p_type == PT_LOAD && vaddr >= p.p_vaddr && vaddr < p.p_vaddr + p.p_filesz) {
      // For a segment at address 0x2000 stored at offset 0x1000, address 0x2010 gives 0x1010.
      return p.p_offset + (vaddr - p.p_vaddr);
    }
  }
  ADD_FAILURE() << "address outside the file";
  return 0;
}

uint64_t DynamicValue(const Bytes& bytes, int64_t tag) {
  return Read<Elf64_Dyn>(bytes, DynamicEntryAt(bytes, tag)).d_un.d_val;
}

// One way to spoil the sample, with the exact text the check must answer. The function edits the
// bytes in place, so it needs a copy of its own.
struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
  std::string problem;
};

// Ordered roughly from the file header through segments and the dynamic table to the tables it
// points to. Since the text is compared exactly, an edit must not trip an earlier check with
// another message.
std::vector<Damage> Damages() {
  // Serves as an address that no segment of the sample reaches.
  const uint64_t far = 0x7fff0000;
  return {
      {"32-bit class", [](Bytes& b) { b[EI_CLASS] = ELFCLASS32; }, "module image is not a 64-bit shared object"},
      {"big-endian", [](Bytes& b) { b[EI_DATA] = ELFDATA2MSB; }, "module image has the wrong byte order"},
      {"executable type", [](Bytes& b) { Write<uint16_t>(b, offsetof(Elf64_Ehdr, e_type), ET_EXEC); },
       "module image is not a shared object"},
      {"other machine", [](Bytes& b) { Write<uint16_t>(b, offsetof(Elf64_Ehdr, e_machine), EM_386); },
       "module image is built for another machine"},
      {"program header size", [](Bytes& b) { Write<uint16_t>(b, offsetof(Elf64_Ehdr, e_phentsize), 0); },
       "module image has no valid program headers"},
      {"program headers past the end",
       [](Bytes& b) { Write<uint64_t>(b, offsetof(Elf64_Ehdr, e_phoff), b.size() - 8); }, kTruncated},
      {"section headers past the end",
       [](Bytes& b) { Write<uint64_t>(b, offsetof(Elf64_Ehdr, e_shoff), b.size()); }, kTruncated},
      {"segment past the end",
       [](Bytes& b) {
         const size_t at = ProgramHeaderAt(b, PT_LOAD);
         // Only 16 bytes remain behind the new offset, so a segment larger than that runs past the
         // end of the file.
         Write<uint64_t>(b, at + offsetof(Elf64_Phdr, p_offset), b.size() - 16);
       },
       kTruncated},
      {"segment larger in the file than in memory",
       [](Bytes& b) {
         const size_t at = ProgramHeaderAt(b, PT_LOAD);
         // A segment may be larger in memory than in the file, never smaller; one byte less is the
         // smallest breach.
         Write<uint64_t>(b, at + offsetof(Elf64_Phdr, p_memsz), Program(b, PT_LOAD).p_filesz - 1);
       },
       "module image has a malformed segment"},
      {"no dynamic table",
       [](Bytes& b) { Write<uint32_t>(b, ProgramHeaderAt(b, PT_DYNAMIC), PT_NULL); },
       "module image has no dynamic table"},
      {"dynamic table elsewhere in memory",
       [](Bytes& b) {
         const size_t at = ProgramHeaderAt(b, PT_DYNAMIC);
         // The file offset stays as it was, so the table's bytes are intact and only its address
         // in memory disagrees with them.
         Write<uint64_t>(b, at + offsetof(Elf64_Phdr, p_vaddr), Program(b, PT_DYNAMIC).p_vaddr + 8);
       },
       kBadDynamic},
      {"dynamic table without end",
       [](Bytes& b) {
         // All the end markers have to go, because a single one left in the padding would still
         // end the table.
         for (size_t at : DynamicEntriesAt(b, DT_NULL)) Write<int64_t>(b, at, DT_DEBUG);
       },
       kBadDynamic},
      {"string table outside", [far](Bytes& b) { SetDynamicValue(b, DT_STRTAB, far); }, kBadDynamic},
      {"string table too long", [](Bytes& b) { SetDynamicValue(b, DT_STRSZ, b.size()); }, kBadDynamic},
      {"needed library name outside", [](Bytes& b) { SetDynamicValue(b, DT_NEEDED, 1u << 30); },
       kBadDynamic},
      {"hash table outside", [far](Bytes& b) { SetDynamicValue(b, DT_GNU_HASH, far); },
       "module image has no valid symbol hash table"},
      {"hash bucket below the hashed symbols",
       [](Bytes& b) {
         const size_t at = FileOffsetOf(b, DynamicValue(b, DT_GNU_HASH));
         // The hash table starts with four 4-byte fields, the third being the number of 8-byte
         // bloom words. The buckets follow those words: with 2 words, bucket 0 is at 16 + 16 = 32.
         const auto bloomWords = Read<uint32_t>(b, at + 8);
         Write<uint32_t>(b, at + 16 + bloomWords * 8, 1);  // bucket 0 -> symbol 1
         // A chain is indexed by symbol minus first hashed symbol, so symbol 1 with a start of 5
         // would point in front of the chains.
         Write<uint32_t>(b, at + 4, 5);                    // hashed symbols start at 5
       },
       "module image has no valid symbol hash table"},
      {"symbol name outside",
       [](Bytes& b) {
         const size_t symbols = FileOffsetOf(b, DynamicValue(b, DT_SYMTAB));
         // Skips symbol 0, the reserved null entry, and spoils the name of the first real one.
         Write<uint32_t>(b, symbols + sizeof(Elf64_Sym) + offsetof(Elf64_Sym, st_name), 1u << 30);
       },
       kBadDynamic},
      {"needed version file outside",
       [](Bytes& b) {
         const size_t need = FileOffsetOf(b, DynamicValue(b, DT_VERNEED));
         Write<uint32_t>(b, need + offsetof(Elf64_Verneed, vn_file), 1u << 30);
       },
       kBadDynamic},
      {"symbol of an unknown version",
       [](Bytes& b) { Write<uint16_t>(b, FileOffsetOf(b, DynamicValue(b, DT_VERSYM)) + 2, 0x7000); },
       kBadDynamic},
      {"relocation into read-only code",
       [](Bytes& b) {
         const size_t rela = FileOffsetOf(b, DynamicValue(b, DT_RELA));
         // A low address at the start of the image, to be refused for not being writable; the next
         // case uses one that is not mapped at all.
         Write<uint64_t>(b, rela + offsetof(Elf64_Rela, r_offset), 0x10);
       },
       kBadDynamic},
      {"relocation outside every segment",
       [far](Bytes& b) {
         const size_t rela = FileOffsetOf(b, DynamicValue(b, DT_RELA));
         Write<uint64_t>(b, rela + offsetof(Elf64_Rela, r_offset), far);
       },
       kBadDynamic},
      {"relocation of an unknown symbol",
       [](Bytes& b) {
         const size_t plt = FileOffsetOf(b, DynamicValue(b, DT_JMPREL));
         const auto entry = Read<Elf64_Rela>(b, plt);
         // The relocation type is kept and only the symbol index replaced, so the index alone can
         // be the reason for the refusal.
         Write<uint64_t>(b, plt + offsetof(Elf64_Rela, r_info),
                         ELF64_R_INFO(0xffffff, ELF64_R_TYPE(entry.r_info)));
       },
       kBadDynamic},
      {"relocation table size not whole", [](Bytes& b) { SetDynamicValue(b, DT_RELASZ, DynamicValue(b, DT_RELASZ) - 1); },
       kBadDynamic},
      {"initialisers outside", [far](Bytes& b) { SetDynamicValue(b, DT_INIT_ARRAY, far); }, kBadDynamic},
  };
}

TEST(ElfImageCheck, RealModulesAndLibrariesPass) {
  for (const char* path : {HOTUPDATE_SAMPLE_MODULE, HOTUPDATE_BARE_MODULE, HOTUPDATE_FUTURE_MODULE,
                           HOTUPDATE_BROKEN_MODULE, HOTUPDATE_UNRESOLVED_MODULE}) {
    // An empty text means accepted. The modules that the loader refuses for their export table or
    // a missing symbol are still well-formed ELF files, so they must pass here.
    EXPECT_EQ(CheckElfImage(ReadModule(path)), "") << path;
  }
}

// Every library this test program has loaded (the engine, the C and C++ runtimes, OpenSSL, ...)
// is a shared object built by someone else's tool chain: none of them may be refused.
int CheckLoadedLibrary(dl_phdr_info* info, size_t, void* data) {
  const std::string name = info->dlpi_name ? info->dlpi_name : "";
  // Zero tells dl_iterate_phdr to go on; another value would end the walk and leave the remaining
  // libraries unchecked.
  if (name.empty() || name.find('/') == std::string::npos) return 0;  // the program, the vdso
  auto* checked = static_cast<int*>(data);
  ++*checked;
  EXPECT_EQ(CheckElfImage(ReadModule(name.c_str())), "") << name;
  return 0;
}

TEST(ElfImageCheck, EveryLoadedLibraryPasses) {
  int checked = 0;
  dl_iterate_phdr(CheckLoadedLibrary, &checked);
  // Guards against a walk that skips everything and so passes without checking anything.
  EXPECT_GE(checked, 4);
}

TEST(ElfImageCheck, EveryTruncationIsRefused) {
  const Bytes sample = SampleBytes();
  ASSERT_GT(sample.size(), 1000u);
  // Runs through the lengths from 0 to one byte short of the whole, so each possible cut is tried.
  for (size_t size = 0; size < sample.size(); ++size) {
    const std::string problem = CheckElfImage(std::span(sample.data(), size));
    if (problem.empty()) {
      ADD_FAILURE() << "a prefix of " << size << " bytes passed";
      // One accepted prefix is enough to fail; stopping avoids thousands of similar messages.
      break;
    }
  }
}

TEST(ElfImageCheck, DamagedImagesAreRefusedWithTheirReason) {
  const Bytes sample = SampleBytes();
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.name);
    // A fresh copy per case, so that damages do not add up.
    Bytes bytes = sample;
    damage.apply(bytes);
    // Makes sure the edit really changed something; otherwise a damage that had no effect would
    // look like a fault of the check.
    ASSERT_NE(bytes, sample);
    EXPECT_EQ(CheckElfImage(bytes), damage.problem);
    ModuleLoadResult result = ModuleLoader::LoadUnverified(bytes);
    // The loader must refuse with the check's own text, and as a bad image rather than as a failed
    // load.
    EXPECT_EQ(result.Kind(), ModuleLoadError::BadImage);
    EXPECT_EQ(result.Error(), damage.problem);
  }
}

}  // namespace
}  // namespace engine::hotupdate
