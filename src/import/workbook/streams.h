// Byte sources for the workbook parsers: a part of a zip container read in
// chunks, or bytes already in memory (tests and fuzzing).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::workbook {

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Up to `n` bytes into `buf`: the count, 0 at the end, -1 on failure.
  virtual std::int64_t read(char* buf, std::size_t n) = 0;
};

class MemoryStream final : public ByteStream {
 public:
  explicit MemoryStream(std::string_view bytes) : bytes_(bytes) {}
  std::int64_t read(char* buf, std::size_t n) override;

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Buffered reading of exact byte counts, for the record formats.
class BufferedReader {
 public:
  explicit BufferedReader(ByteStream& in) : in_(in) {}
  // False at the end of the stream (nothing read) or on failure; failed()
  // tells the two apart.
  bool read_byte(unsigned char& b);
  bool read_exact(std::size_t n, std::string& out);
  bool skip(std::uint64_t n);
  bool failed() const { return failed_; }

 private:
  bool fill();
  ByteStream& in_;
  std::string buf_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  bool ended_ = false;
};

// A read-only zip container.
class ZipArchive {
 public:
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // None when the file is not a readable zip container.
  static std::unique_ptr<ZipArchive> open_file(const std::string& path);
  // `bytes` must outlive the archive.
  static std::unique_ptr<ZipArchive> open_memory(std::string_view bytes);

  // Part names are compared without regard to ASCII case, as package part
  // names are.
  bool has(std::string_view name) const;
  // The whole part, when it exists, reads without error, is no larger than
  // the size the container states for it, and no larger than `max_bytes`.
  std::optional<std::string> read(std::string_view name, std::uint64_t max_bytes) const;
  // The part as a stream (the same checks as it is read), or none.
  std::unique_ptr<ByteStream> stream(std::string_view name) const;

 private:
  explicit ZipArchive(void* zip) : zip_(zip) {}
  std::optional<std::uint64_t> locate(std::string_view name) const;
  void* zip_;
};

}  // namespace corvane::workbook
