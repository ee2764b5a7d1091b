// Loading rows into an image table: a loader that cannot be made leaves no transaction open.
#include <gtest/gtest.h>

#include "platform/db/sources/sources.hpp"

namespace {

TEST(TableLoader, AFailedStartRollsBackItsTransaction) {
  db::Database image = db::Database::openImage("/tmp/loader.mdb");
  {
    db::sources::TableLoader first(image, "t", {"a"}, {"INTEGER"});
    first.add({db::Value(1LL)});
    first.finish();
  }
  // The table exists: CREATE fails after BEGIN.
  EXPECT_THROW(db::sources::TableLoader(image, "t", {"a"}, {"INTEGER"}), db::Error);
  EXPECT_FALSE(image.inTransaction());
  // A bad declared type fails the same way.
  EXPECT_THROW(db::sources::TableLoader(image, "u", {"a"}, {"INTEGER) garbage ("}), db::Error);
  EXPECT_FALSE(image.inTransaction());
  // The next table loads and commits on its own.
  {
    db::sources::TableLoader next(image, "v", {"b"}, {"TEXT"});
    next.add({db::Value(std::string("x"))});
    next.finish();
  }
  EXPECT_FALSE(image.inTransaction());
  EXPECT_EQ(image.scalar("SELECT (SELECT count(*) FROM t) + (SELECT count(*) FROM v)").integer(), 2);
}

}  // namespace
