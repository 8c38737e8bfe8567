#include "support/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "commands/dispatcher.h"

namespace corvane::testing {

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string();
  std::string templ = base + "/corvane-test-XXXXXX";
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string fixture(std::string_view relative) {
  return std::string(CORVANE_FIXTURES_DIR) + "/" + std::string(relative);
}

std::string realdata(std::string_view relative) {
  return std::string(CORVANE_REALDATA_DIR) + "/" + std::string(relative);
}

std::string journaldata(std::string_view relative) {
  return std::string(CORVANE_JOURNALDATA_DIR) + "/" + std::string(relative);
}

bool realdata_present() { return std::filesystem::is_directory(CORVANE_REALDATA_DIR); }
bool journaldata_present() { return std::filesystem::is_directory(CORVANE_JOURNALDATA_DIR); }

Json Answer::value() const { return Json::parse(json); }
std::string Answer::sentence() const { return Json::parse(json).get<std::string>(); }

Answer invoke(std::string_view name, std::string_view args_json) {
  static AppHandle app = default_app_handle();
  auto answer = dispatch_text(name, args_json, app);
  return Answer{answer.resolved, answer.json};
}

void expect_same_page(const Answer& split, const Answer& single,
                      const std::function<std::string(const Json&)>& key_of, const std::string& what) {
  ASSERT_EQ(split.resolved, single.resolved) << what << "\n" << split.json << "\n" << single.json;
  if (!single.resolved) {
    EXPECT_EQ(split.sentence(), single.sentence()) << what;
    return;
  }
  const Json a = split.value();
  const Json b = single.value();
  EXPECT_EQ(a["total"], b["total"]) << what;
  ASSERT_EQ(a["rows"].size(), b["rows"].size()) << what;
  std::map<std::string, std::multiset<std::string>> groups_a, groups_b;
  for (std::size_t i = 0; i < a["rows"].size(); ++i) {
    const std::string key = key_of(a["rows"][i]);
    EXPECT_EQ(key, key_of(b["rows"][i])) << what << " row " << i;
    groups_a[key].insert(a["rows"][i].dump());
    groups_b[key].insert(b["rows"][i].dump());
  }
  if (a["rows"].size() == a["total"]) {
    EXPECT_EQ(groups_a, groups_b) << what;
  }
}

}  // namespace corvane::testing
