// Random identifiers.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "base/uuid.h"

using namespace corvane;

TEST(Uuid, VersionFourLowerCaseAndDistinct) {
  std::set<std::string> seen;
  // The fixed 4 is the version, and 8, 9, a or b opens the fourth group because the variant's top
  // two bits are 10.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_uuid_v4();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    EXPECT_TRUE(is_uuid_v4(id)) << id;
    // The set drops repeats, so a final size of 200 means no identifier came twice.
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, OnlyTheWrittenFormIsRecognised) {
  // Besides the empty text, each is the identifier accepted below with one thing wrong: length,
  // case, version, variant, separator or a non-hex digit.
  for (const char* text : {"", "0f8e3c2a-1b4d-4e6f-8a9b-0c1d2e3f4a5", "0f8e3c2a-1b4d-4e6f-8a9b-0c1d2e3f4a5b7",
                           "0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B", "0f8e3c2a-1b4d-3e6f-8a9b-0c1d2e3f4a5b",
                           "0f8e3c2a-1b4d-4e6f-7a9b-0c1d2e3f4a5b", "0f8e3c2a_1b4d-4e6f-8a9b-0c1d2e3f4a5b",
                           "0f8e3c2a-1b4d-4e6f-8a9b-0c1d2e3f4a5g"}) {
    EXPECT_FALSE(is_uuid_v4(text)) << text;
  }
  EXPECT_TRUE(is_uuid_v4("0f8e3c2a-1b4d-4e6f-8a9b-0c1d2e3f4a5b"));
}
