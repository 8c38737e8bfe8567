// The duplicate rule shared by the inspection, the import commit and the
// duplicate ledger: a record repeats an earlier one when its normalised DOI
// is the same, or, without a DOI, when its title key and year are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::import {

inline constexpr const char* kSameDoi = "Same DOI";
inline constexpr const char* kSameTitleAndYear = "Same title and year";

// Trimmed, ASCII letters lower-cased, at most one leading resolver address
// or "doi:" prefix removed, then trimmed again. May be empty.
std::string normalize_doi(std::string_view doi);

// The keys seen so far in one inspection or commit; never stored. A
// million-record file must inspect on a laptop, so a key is kept as 16 bytes
// of its SHA-256 rather than as its text (one slot of an open-addressing
// table, which grows a part at a time so that its old and new slots are
// never both held whole).
class DuplicateKeySet {
 public:
  // False when the key was there already.
  bool insert(std::string_view key);
  bool contains(std::string_view key) const;
  std::size_t size() const { return size_; }

 private:
  // 128 bits: two different keys among a million share them with a chance of about 1e-27.
  struct Fingerprint {
    std::uint64_t first = 0;   // its high bits pick the part
    std::uint64_t second = 0;  // picks the slot where a probe starts
    bool operator==(const Fingerprint&) const = default;
  };
  struct Part {
    std::vector<Fingerprint> slots;  // all zeros: free
    std::size_t used = 0;
  };
  static constexpr std::size_t kPartBits = 6;

  static Fingerprint fingerprint_of(std::string_view key);
  Part& part_of(const Fingerprint& f) { return parts_[f.first >> (64 - kPartBits)]; }
  const Part& part_of(const Fingerprint& f) const { return parts_[f.first >> (64 - kPartBits)]; }

  std::array<Part, std::size_t{1} << kPartBits> parts_;
  std::size_t size_ = 0;
};

// The reason when the record repeats a key already in the set; otherwise
// its key is added and there is no reason. Title keys use the process-wide
// title-matching level, read at each call.
std::optional<std::string_view> check_duplicate(DuplicateKeySet& keys, std::string_view title,
                                                std::string_view doi, std::optional<std::int32_t> year);

}  // namespace corvane::import
