// qv::UniqueFd: one owner closes each descriptor once. A descriptor closed twice would close
// whatever file took its number meanwhile, so each test opens such a file and checks that it
// stays open.
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include <gtest/gtest.h>

#include "qv/core/unique_fd.hpp"

namespace {

using qv::UniqueFd;

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int OpenNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, AMovedDescriptorIsClosedOnceByItsLastOwner) {
  int fd = OpenNull();
  ASSERT_GE(fd, 0);
  UniqueFd reused;
  {
    UniqueFd first(fd);
    {
      UniqueFd second(std::move(first));
      EXPECT_EQ(second.get(), fd);
      EXPECT_FALSE(first);
    }
    EXPECT_FALSE(IsOpen(fd)) << "the last owner leaked it";
    // The number goes to the next file opened; the moved-from owner must leave it alone.
    reused.reset(OpenNull());
    ASSERT_EQ(reused.get(), fd);
  }
  EXPECT_TRUE(IsOpen(fd)) << "closed a second time, by the owner it moved from";
}

TEST(UniqueFd, MoveAssignmentClosesWhatTheTargetHeld) {
  UniqueFd target(OpenNull());
  UniqueFd source(OpenNull());
  const int held = target.get(), moved = source.get();
  ASSERT_GE(held, 0);
  ASSERT_GE(moved, 0);
  target = std::move(source);
  EXPECT_FALSE(IsOpen(held)) << "leaked by the assignment";
  EXPECT_EQ(target.get(), moved);
  EXPECT_FALSE(source);
  EXPECT_TRUE(IsOpen(moved));

  // Assigned to itself, an owner keeps its descriptor open.
  UniqueFd& alias = target;
  target = std::move(alias);
  EXPECT_EQ(target.get(), moved);
  EXPECT_TRUE(IsOpen(moved));
}

TEST(UniqueFd, AReleasedDescriptorIsTheCallersToClose) {
  int fd = -1;
  {
    UniqueFd owner(OpenNull());
    fd = owner.release();
    EXPECT_FALSE(owner);
    EXPECT_EQ(owner.release(), -1);
  }
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(IsOpen(fd)) << "closed by the owner that gave it up";
  EXPECT_EQ(::close(fd), 0);
}

TEST(UniqueFd, ResetClosesTheOldDescriptorAndKeepsTheNew) {
  UniqueFd owner(OpenNull());
  const int old = owner.get();
  const int next = OpenNull();
  ASSERT_GE(next, 0);
  owner.reset(next);
  EXPECT_FALSE(IsOpen(old));
  EXPECT_TRUE(IsOpen(next));
  owner.reset(next);  // the same descriptor again: still held, not closed
  EXPECT_TRUE(IsOpen(next));
  owner.reset();
  EXPECT_FALSE(IsOpen(next));
  EXPECT_FALSE(owner);
}

TEST(UniqueFd, APipeHoldsBothEnds) {
  int read_end = -1, write_end = -1;
  {
    qv::Pipe p = qv::MakePipe(O_CLOEXEC);
    ASSERT_TRUE(p.read && p.write);
    read_end = p.read.get();
    write_end = p.write.get();
    ASSERT_EQ(::write(p.write.get(), "x", 1), 1);
    char c = 0;
    ASSERT_EQ(::read(p.read.get(), &c, 1), 1);
    EXPECT_EQ(c, 'x');
  }
  EXPECT_FALSE(IsOpen(read_end));
  EXPECT_FALSE(IsOpen(write_end));
}

}  // namespace
