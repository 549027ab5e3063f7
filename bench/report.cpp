// The figure store, table printing and the machine's description.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "bench/bench.h"
#include "ravel-fft/internal/cpu/cpu.h"
#include "ravel-fft/internal/registry/registry.h"

namespace bench {
namespace {

// Keeps the figures and notes of a run in two process-wide maps with string keys, which the
// reporter and the benchmark bodies fill and the table printers read back afterwards. The other
// functions turn numbers into cell text, lay rows out as a Markdown table, and describe the
// processor from /proc/cpuinfo and the FFT library's feature record.
std::map<std::string, Timing>& timings() {
  static std::map<std::string, Timing> m;
  return m;
}

std::map<std::string, std::string>& notes() {
  static std::map<std::string, std::string> m;
  return m;
}

}  // namespace

// A second figure under the same name replaces the first.
void RecordTiming(const std::string& name, Timing timing) { timings()[name] = std::move(timing); }

// The pointer leads into the map: it survives the recording of other names, since std::map nodes
// stay put, but recording the same name again changes what it shows.
const Timing* FindTiming(const std::string& name) {
  auto it = timings().find(name);
  return it == timings().end() ? nullptr : &it->second;
}

void RecordNote(const std::string& key, std::string text) { notes()[key] = std::move(text); }

std::optional<std::string> FindNote(const std::string& key) {
  auto it = notes().find(key);
  if (it == notes().end()) return std::nullopt;
  return it->second;
}

void Table::Print() const {
  std::vector<std::size_t> width(header_.size(), 0);
  auto widen = [&](const std::vector<std::string>& row) {
    // Cells beyond the header's columns are neither measured nor printed; a short row is filled up
    // with empty cells.
    for (std::size_t i = 0; i < row.size() && i < width.size(); ++i) {
      width[i] = std::max(width[i], row[i].size());
    }
  };
  widen(header_);
  for (const auto& row : rows_) widen(row);
  auto line = [&](const std::vector<std::string>& row) {
    std::string out = "|";
    for (std::size_t i = 0; i < width.size(); ++i) {
      const std::string_view cell = i < row.size() ? std::string_view(row[i]) : "";
      // Cannot wrap below zero, because widen has already seen the header and every row.
      const std::size_t pad = width[i] - cell.size();
      out.push_back(' ');
      if (i != 0) out.append(pad, ' ');
      out.append(cell);
      if (i == 0) out.append(pad, ' ');
      out.append(" |");
    }
    std::printf("%s\n", out.c_str());
  };
  line(header_);
  // A Markdown rule: the first column left-aligned, the others right-aligned.
  std::string rule = "|";
  for (std::size_t i = 0; i < width.size(); ++i) {
    if (i == 0) rule.push_back(':');
    // The extra dash and the colon stand for the two spaces around a cell: at width 4, five dashes
    // and a colon match six characters.
    rule.append(width[i] + 1, '-');
    rule.append(i == 0 ? "|" : ":|");
  }
  std::printf("%s\n", rule.c_str());
  for (const auto& row : rows_) line(row);
  std::printf("\n");
}

std::string Fixed(double value, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, value);
  return buf;
}

std::string Sci(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2e", value);
  return buf;
}

std::string ProcessorName() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) break;
    std::string name = line.substr(colon + 1);
    // Drops the blanks after the colon; a value of blanks alone becomes an empty string.
    name.erase(0, name.find_first_not_of(" \t"));
    return name;
  }
  return "unknown";
}

std::string FeatureLevel() {
  using ravel::fft::registry::SIMDLevel;
  const auto f = ravel::fft::cpu::DetectFeatures();
  SIMDLevel best = SIMDLevel::kGeneric;
  // Must stay in ascending order, as the last supported level wins.
  for (SIMDLevel level : {SIMDLevel::kSSE2, SIMDLevel::kSSE3, SIMDLevel::kAVX2,
                          SIMDLevel::kAVX512}) {
    if (ravel::fft::registry::SupportsLevel(level, f)) best = level;
  }
  std::string flags;
  auto add = [&](bool has, const char* name) {
    if (!has) return;
    if (!flags.empty()) flags += ' ';
    flags += name;
  };
  add(f.HasSSE2, "SSE2");
  add(f.HasSSE3, "SSE3");
  add(f.HasSSSE3, "SSSE3");
  add(f.HasSSE41, "SSE4.1");
  add(f.HasAVX, "AVX");
  add(f.HasAVX2, "AVX2");
  add(f.HasFMA, "FMA");
  add(f.HasAVX512, "AVX-512F");
  return std::string(ravel::fft::registry::String(best)) + " (" + flags + ")";
}

}  // namespace bench
