/*
 * Checks that MakeServerBases joins one host with each port of a PortTable into "host:port"
 * strings, using the PortTable's default ports when none are set.
 */
#include <gtest/gtest.h>

#include "core/login_state.h"

using namespace lanxi;

TEST(ServerBases, NineBasesFromHostAndPortTable) {
  ServerBases b = MakeServerBases("api.example", PortTable{});
  EXPECT_EQ(b.AccountBase, "api.example:82");
  EXPECT_EQ(b.ProjectBase, "api.example:83");
  EXPECT_EQ(b.DockingBase, "api.example:85");
  EXPECT_EQ(b.PhoneBase, "api.example:81");
  EXPECT_EQ(b.ReleaseBase, "api.example:107");
  EXPECT_EQ(b.MessageBase, "api.example:38123");
  EXPECT_EQ(b.DetailBase, "api.example:130");
  EXPECT_EQ(b.WithdrawBase, "api.example:38123");
  EXPECT_EQ(b.PayBase, "api.example:16899");
  // MessageBase and WithdrawBase stay separate entries.
  PortTable p;
  // The default withdraw and message ports are both 38123, so only changing withdraw alone shows
  // that the two bases are read from separate fields.
  p.withdraw = "9";
  EXPECT_EQ(MakeServerBases("h", p).WithdrawBase, "h:9");
  EXPECT_EQ(MakeServerBases("h", p).MessageBase, "h:38123");
}
