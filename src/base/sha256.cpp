/*
 * Computes SHA-256 through OpenSSL's EVP interface in two ways. An object owns a context and takes
 * its bytes over several update calls until hex_digest ends the hash; of and of_file build on
 * that. digest_of keeps one context per thread instead and answers raw bytes. A context that
 * cannot be set up aborts the process.
 */
#include "base/sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <openssl/evp.h>

#include "base/paths.h"
#include "base/text.h"

namespace corvane {

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
  ~State() {
    if (ctx) EVP_MD_CTX_free(ctx);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1) std::abort();
}

// Defined here, where State is complete, because unique_ptr must see the whole type to delete it.
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size());
}

std::string Sha256::hex_digest() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(state_->ctx, md, &len);
  return text::to_hex(md, len);
}

std::string Sha256::of(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return h.hex_digest();
}

std::array<unsigned char, 32> Sha256::digest_of(std::string_view bytes) {
  // Fetched once: naming the digest on each call would look it up again.
  static EVP_MD* const kSha256 = [] {
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!md) std::abort();
    return md;
  }();
  struct Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
  };
  // Initialised anew on each call, so nothing carries over from the text before.
  thread_local Context context;
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  if (!context.ctx || EVP_DigestInit_ex2(context.ctx, kSha256, nullptr) != 1 ||
      EVP_DigestUpdate(context.ctx, bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.ctx, digest.data(), &length) != 1 || length != digest.size()) {
    std::abort();
  }
  return digest;
}

Result<std::string> Sha256::of_file(const std::string& path) {
  // c_str() would end at an inner NUL, and open would then take a shorter path than the one named.
  if (!paths::usable(path)) return fail(FailureKind::Unavailable, "open");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(FailureKind::Unavailable, "open");
  Sha256 h;
  // One buffer per thread keeps 64 KiB off the stack and lets threads hash files at once.
  static thread_local char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal came before any byte was read, so the same read is tried again.
      if (errno == EINTR) continue;
      ::close(fd);
      return fail(FailureKind::IoError, "read");
    }
    if (n == 0) break;
    h.update(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return h.hex_digest();
}

}  // namespace corvane
