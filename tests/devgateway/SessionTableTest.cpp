// The session table's idle time-out, on a clock the test turns by hand.
#include <gtest/gtest.h>

#include "SessionTable.h"

namespace {
using namespace std::chrono_literals;

class SessionTableTest : public ::testing::Test {
 protected:
  SessionTable::Clock::time_point now_{};
  SessionTable table_{900s, [this] { return now_; }};

  SessionTable::State after(std::chrono::seconds wait, const QString &id) {
    now_ += wait;
    return table_.touch(id).state;
  }
};

TEST_F(SessionTableTest, EveryRequestExtendsTheSessionUntilItIsIdleTooLong) {
  const QString id = table_.open("A123456789", "A123456789-00").first.id;
  // Requests (a keep-alive is one) 899 s apart, far past the idle time in all.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after(899s, id), SessionTable::State::Active) << i;
  EXPECT_EQ(after(901s, id), SessionTable::State::Expired);
  // Once expired it stays so: a late request does not bring it back.
  EXPECT_EQ(after(0s, id), SessionTable::State::Expired);
}

TEST_F(SessionTableTest, EndedSessionIsRememberedForItsRefusalThenForgotten) {
  const auto [session, keyText] = table_.open("A123456789", "A123456789-00", 7);
  EXPECT_EQ(session.generation, 7);
  EXPECT_EQ(session.aesKey, keyText.toUtf8().left(16));
  table_.close(session.id);
  const SessionTable::Lookup closed = table_.touch(session.id);
  EXPECT_EQ(closed.state, SessionTable::State::Expired);
  EXPECT_EQ(closed.session.aesKey, session.aesKey);  // the refusal is encrypted under it
  now_ += 900s + 1h + 1s;
  table_.open("B123456789", "B123456789-00");  // opening a session sweeps out stale ones
  EXPECT_EQ(table_.touch(session.id).state, SessionTable::State::Unknown);
  EXPECT_EQ(table_.touch("no-such-session").state, SessionTable::State::Unknown);
}
}  // namespace
