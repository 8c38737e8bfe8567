/*
 * Asks for the system status through one command and compares its whole JSON answer exactly.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"

using corvane::testing::invoke;

TEST(Smoke, SystemStatus) {
  auto a = invoke("get_system_status");
  EXPECT_TRUE(a.resolved);
  EXPECT_EQ(a.json, R"({"appVersion":"0.3.0-beta.1","storageMode":"local","processingMode":"on-device"})");
}
