// Reading an import file of 100,000 PLU lines (ImportType 1, with ingredient
// and message lines between them) and parsing every PLU line, as a batch and
// its scale thread do. Reports lines per second and the peak of heap memory in
// use, also as a multiple of the file's size.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "common/Cp1251.h"
#include "service/import/ImportRecord.h"
#include "service/import/UploadRecordsReader.h"
#include "tools/testsupport/TestSupport.h"

namespace {

// Heap bytes in use and their peak, counted by the replaced operator new below.
std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};
// The size header is one max_align_t alignment wide, so the pointer handed back after it keeps the
// alignment malloc gives.
constexpr size_t kHeader = alignof(std::max_align_t);

void* CountedAllocate(size_t size) {
  auto* block = static_cast<char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  // The add and the read of the new total are one atomic step, so each thread compares its own
  // running total against the peak.
  size_t live = liveBytes += size;
  size_t peak = peakBytes.load();
  // On failure compare_exchange_weak reloads peak, so the loop ends once the stored peak is at
  // least this total, even if another thread raised it first.
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return block + kHeader;
}

void CountedFree(void* pointer) {
  if (pointer == nullptr) return;
  // Steps back over the header that CountedAllocate wrote, so exactly the requested size is
  // subtracted.
  char* block = static_cast<char*>(pointer) - kHeader;
  liveBytes -= *reinterpret_cast<size_t*>(block);
  std::free(block);
}

constexpr int kPluLines = 100000;

// Windows-1251 text with CR LF, as the back office writes it.
std::string ImportFileText(size_t& lines) {
  std::string text;
  lines = 0;
  const std::string name = common::Utf8ToCp1251("Колбаса Докторская вареная в/с ");
  const std::string ingredients = common::Utf8ToCp1251("Состав: свинина;говядина;соль;специи");
  const std::string message = common::Utf8ToCp1251("Хранить при t от 0 до +6°C");
  for (int plu = 1; plu <= kPluLines; ++plu) {
    std::string number = std::to_string(plu);
    text += "A;" + number + ";2" + std::to_string(100000 + plu) + ";" + std::to_string(plu % 997) +
            "." + std::to_string(10 + plu % 90) + ";" + std::to_string(plu % 2) + ";0;" +
            std::to_string(plu % 30) + ";" + name + number + ";;" + std::to_string(plu % 10) +
            ";17;;50\r\n";
    ++lines;
    if (plu % 10 == 0) {
      text += "I;" + number + ";" + ingredients + "\r\n";
      ++lines;
    }
    if (plu % 25 == 0) {
      text += "M;" + number + ";1;1;" + message + "\r\n";
      ++lines;
    }
  }
  return text;
}

void BM_ReadAndParseImportFile(benchmark::State& state) {
  testsupport::TempDir dir;
  size_t lines = 0;
  const std::string text = ImportFileText(lines);
  const auto path = dir / "smimport091.dat";
  testsupport::WriteFileBytes(path, text);
  const importfile::ImportFormat format{1, ';'};
  importfile::PluLineSettings settings;
  settings.importType = 1;
  size_t accepted = 0;
  size_t peakOverBaseline = 0;
  for (auto _ : state) {
    size_t baseline = liveBytes.load();
    // The peak restarts at the heap in use before the read, so the file text and earlier
    // allocations are left out of peakOverBaseline.
    peakBytes = baseline;
    importfile::UploadRecords lists;
    if (!importfile::ReadUploadRecords(path, format, lists)) state.SkipWithError("not read");
    importfile::PluLineState plu;
    accepted = 0;
    for (const auto& line : lists.PluLines)
      accepted += importfile::ParsePluLine(line, settings, plu, lists);
    // Keeps the largest peak seen in any iteration, not the last one.
    peakOverBaseline = std::max(peakOverBaseline, peakBytes.load() - baseline);
    benchmark::DoNotOptimize(accepted);
  }
  // Only the last iteration's count is checked, and it must equal kPluLines.
  if (accepted != kPluLines) state.SkipWithError("a PLU line was not accepted");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
  state.counters["file_bytes"] = static_cast<double>(text.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(peakOverBaseline);
  state.counters["peak_heap_per_file_byte"] =
      static_cast<double>(peakOverBaseline) / static_cast<double>(text.size());
}
BENCHMARK(BM_ReadAndParseImportFile)->Unit(benchmark::kMillisecond);

}  // namespace

// Each replaced form of new goes through CountedAllocate, so every block carries the header that
// the delete forms below step back over.
void* operator new(size_t size) {
  return CountedAllocate(size);
}
void* operator new[](size_t size) {
  return CountedAllocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    // The nothrow form turns the bad_alloc from CountedAllocate into a null return.
    return CountedAllocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* pointer) noexcept {
  CountedFree(pointer);
}
void operator delete[](void* pointer) noexcept {
  CountedFree(pointer);
}
// The sized forms ignore the size argument and read the size from the header instead.
void operator delete(void* pointer, size_t) noexcept {
  CountedFree(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
  CountedFree(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
  CountedFree(pointer);
}

BENCHMARK_MAIN();
