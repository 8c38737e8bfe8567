// Random identifiers.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "base/uuid.h"

using namespace corvane;

TEST(Uuid, VersionFourLowerCaseAndDistinct) {
  std::set<std::string> seen;
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_uuid_v4();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}
