// Helpers shared by the test programs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace corvane::testing {

// A fresh, empty folder under the system's temporary folder, removed when
// the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

std::string fixture(std::string_view relative);   // tests/fixtures/<relative>
std::string realdata(std::string_view relative);  // ../shared/realdata/<relative>
std::string journaldata(std::string_view relative);
bool realdata_present();
bool journaldata_present();

// Runs a command through the real dispatcher with JSON arguments.
struct Answer {
  bool resolved;
  std::string json;  // result, or JSON string of the sentence
  Json value() const;
  std::string sentence() const;  // the decoded sentence of a rejection
};
Answer invoke(std::string_view name, std::string_view args_json = "{}");

// Two answers of one paged list agree: the same sentence, or the same total
// and the same sort keys in the same places, each run of equal keys holding
// the same rows (checked only when the page holds every match, since rows
// equal in every key have no defined order).
void expect_same_page(const Answer& a, const Answer& b, const std::function<std::string(const Json&)>& key_of,
                      const std::string& what);

}  // namespace corvane::testing
