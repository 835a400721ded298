#include "service/import/SharedLines.h"

#include <gtest/gtest.h>

#include <thread>

namespace importfile {
namespace {

using Lines = std::vector<std::string>;

// The batch hands a file's lines to every load, then clears and reads the next
// file into its own: a load keeps what it was given, and holds no copy of its own.
TEST(SharedLinesTest, ACopySharesTheLinesAndKeepsThemWhenTheOriginalChanges) {
  SharedLines batch = Lines{";1;2001", ";2;2002"};
  SharedLines load = batch;
  EXPECT_EQ(&load.Lines(), &batch.Lines());

  batch.push_back(";3;2003");
  EXPECT_EQ(load, (Lines{";1;2001", ";2;2002"}));
  EXPECT_EQ(batch, (Lines{";1;2001", ";2;2002", ";3;2003"}));

  SharedLines next = batch;
  batch.clear();
  batch.emplace_back(std::string_view(";9;2009"));
  EXPECT_EQ(batch, Lines{";9;2009"});
  EXPECT_EQ(next.size(), 3u);
  EXPECT_EQ(load[1], ";2;2002");

  // A copy changed leaves its original as it was.
  load.push_back(";4;2004");
  EXPECT_EQ(next.size(), 3u);
  EXPECT_EQ(load.size(), 3u);
}

// Many loads read the lines while the batch goes on to the next file.
TEST(SharedLinesTest, LoadsReadWhileTheBatchReadsTheNextFile) {
  SharedLines batch;
  for (int n = 0; n < 1000; ++n) batch.push_back(std::to_string(n));
  std::vector<std::thread> loads;
  for (int load = 0; load < 4; ++load) {
    loads.emplace_back([given = SharedLines(batch)] {
      size_t characters = 0;
      for (const auto& line : given) characters += line.size();
      EXPECT_EQ(characters, 2890u);
    });
  }
  batch.clear();
  for (int n = 0; n < 1000; ++n) batch.emplace_back("next");
  for (auto& load : loads) load.join();
  EXPECT_EQ(batch.size(), 1000u);
}

}  // namespace
}  // namespace importfile
