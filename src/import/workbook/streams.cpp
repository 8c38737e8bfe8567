/*
 * Supplies bytes to the parsers from memory or from parts of a zip container read through libzip.
 * An archive finds a part by name, then either streams it or returns it whole, and both ways go
 * through the same size-checking stream. The buffered reader sits on top of a byte stream and
 * hands out exact counts across chunk borders. Streams read through the archive's handle, so the
 * archive must outlive them.
 */
#include "import/workbook/streams.h"

#include <zip.h>

#include <algorithm>
#include <cstring>

namespace corvane::workbook {

std::int64_t MemoryStream::read(char* buf, std::size_t n) {
  // At the end k is 0, which is also the end signal; pos_ never passes the size, so the
  // subtraction cannot wrap.
  std::size_t k = std::min(n, bytes_.size() - pos_);
  if (k > 0) std::memcpy(buf, bytes_.data() + pos_, k);
  pos_ += k;
  return static_cast<std::int64_t>(k);
}

// Drops the consumed bytes and appends up to 64 KiB. End and failure are both remembered, so the
// source is not read again after either.
bool BufferedReader::fill() {
  if (ended_ || failed_) return false;
  buf_.erase(0, pos_);
  pos_ = 0;
  const std::size_t have = buf_.size();
  buf_.resize(have + 65536);
  std::int64_t got = in_.read(buf_.data() + have, 65536);
  if (got < 0) {
    failed_ = true;
    // Cuts off the space just added, so bytes that were never read cannot be handed out.
    buf_.resize(have);
    return false;
  }
  buf_.resize(have + static_cast<std::size_t>(got));
  if (got == 0) {
    ended_ = true;
    return false;
  }
  return true;
}

bool BufferedReader::read_byte(unsigned char& b) {
  if (pos_ >= buf_.size() && !fill()) return false;
  b = static_cast<unsigned char>(buf_[pos_++]);
  return true;
}

// The output grows as bytes arrive, not by n up front, so a huge stated length costs no more than
// the data present. When the stream ends early, out keeps the partial bytes and failed() stays
// false.
bool BufferedReader::read_exact(std::size_t n, std::string& out) {
  out.clear();
  while (out.size() < n) {
    if (pos_ >= buf_.size() && !fill()) return false;
    std::size_t k = std::min(n - out.size(), buf_.size() - pos_);
    out.append(buf_, pos_, k);
    pos_ += k;
  }
  return true;
}

bool BufferedReader::skip(std::uint64_t n) {
  while (n > 0) {
    if (pos_ >= buf_.size() && !fill()) return false;
    // The minimum is taken in 64 bits, since n may exceed size_t; the result fits because it is at
    // most what is buffered.
    std::uint64_t k = std::min<std::uint64_t>(n, buf_.size() - pos_);
    pos_ += static_cast<std::size_t>(k);
    n -= k;
  }
  return true;
}

namespace {

zip_t* as_zip(void* p) { return static_cast<zip_t*>(p); }

// One part of the container. libzip checks the checksum at the end of the
// data; the count against the stated size is checked here as well, so a
// part never yields more than its directory entry admits.
class ZipPartStream final : public ByteStream {
 public:
  ZipPartStream(zip_file_t* file, std::uint64_t size) : file_(file), size_(size) {}
  ~ZipPartStream() override { zip_fclose(file_); }
  std::int64_t read(char* buf, std::size_t n) override {
    if (failed_) return -1;
    zip_int64_t got = zip_fread(file_, buf, n);
    if (got < 0) {
      failed_ = true;
      return -1;
    }
    total_ += static_cast<std::uint64_t>(got);
    // Too many bytes fail at once, too few at the end. For a stated size of 10, reads of 4, 4, 2
    // and 0 pass, but a 0 after 8 fails.
    if (total_ > size_ || (got == 0 && total_ != size_)) {
      failed_ = true;
      return -1;
    }
    return got;
  }

 private:
  zip_file_t* file_;
  std::uint64_t size_;
  std::uint64_t total_ = 0;
  bool failed_ = false;
};

}  // namespace

ZipArchive::~ZipArchive() {
  // Discarding closes the archive without writing anything back.
  if (zip_) zip_discard(as_zip(zip_));
}

std::unique_ptr<ZipArchive> ZipArchive::open_file(const std::string& path) {
  // The path is passed on as a C string, which would end at an embedded NUL and name a different
  // file.
  if (path.find('\0') != std::string::npos) return nullptr;
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!z) return nullptr;
  return std::unique_ptr<ZipArchive>(new ZipArchive(z));
}

std::unique_ptr<ZipArchive> ZipArchive::open_memory(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer; it reads from the caller's bytes without copying
  // them.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!src) {
    zip_error_fini(&error);
    return nullptr;
  }
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!z) {
    // The archive takes over the source only when opening succeeds; on failure it must be freed
    // here.
    zip_source_free(src);
    return nullptr;
  }
  return std::unique_ptr<ZipArchive>(new ZipArchive(z));
}

std::optional<std::uint64_t> ZipArchive::locate(std::string_view name) const {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  std::string n(name);
  // A negative index means no such part.
  zip_int64_t index = zip_name_locate(as_zip(zip_), n.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
  if (index < 0) return std::nullopt;
  return static_cast<std::uint64_t>(index);
}

bool ZipArchive::has(std::string_view name) const { return locate(name).has_value(); }

std::unique_ptr<ByteStream> ZipArchive::stream(std::string_view name) const {
  auto index = locate(name);
  if (!index) return nullptr;
  zip_stat_t st;
  zip_stat_init(&st);
  // Without a stated size the stream could not check its count, so the part is refused.
  if (zip_stat_index(as_zip(zip_), *index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return nullptr;
  zip_file_t* f = zip_fopen_index(as_zip(zip_), *index, 0);
  if (!f) return nullptr;
  return std::make_unique<ZipPartStream>(f, st.size);
}

std::optional<std::string> ZipArchive::read(std::string_view name, std::uint64_t max_bytes) const {
  auto index = locate(name);
  if (!index) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(as_zip(zip_), *index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    return std::nullopt;
  }
  // Refused before the buffer is allocated, so max_bytes also bounds memory.
  if (st.size > max_bytes) return std::nullopt;
  zip_file_t* f = zip_fopen_index(as_zip(zip_), *index, 0);
  if (!f) return std::nullopt;
  ZipPartStream in(f, st.size);
  std::string out;
  out.resize(static_cast<std::size_t>(st.size));
  std::size_t have = 0;
  // Runs until the stream reports its end, even when the buffer is full, because the checksum and
  // the total are settled only there. An empty part goes straight to the one-byte read.
  for (;;) {
    // Ask for one byte more than stated so that a longer part is noticed.
    char extra;
    char* dst = have < out.size() ? out.data() + have : &extra;
    std::size_t want = have < out.size() ? out.size() - have : 1;
    std::int64_t got = in.read(dst, want);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  if (have != out.size()) return std::nullopt;
  return out;
}

}  // namespace corvane::workbook
