// The one handle owner (common/UniqueResource.h), over a fake handle whose
// closings are recorded. Its null is -1, as a socket's is, so that 0 is a
// handle like any other.

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/UniqueResource.h"

namespace {

// Close is static and has no object to record into, so the log is one function-local static shared
// by all owners. It outlives each case and must be cleared before the next.
std::vector<int>& Closed() {
    static std::vector<int> closed;
    return closed;
}

struct FakeTraits : NullIsEmpty<int, -1> {
    static void Close(int handle) noexcept { Closed().push_back(handle); }
};
using UniqueFake = UniqueResource<FakeTraits>;

// Two copies would own the same handle and close it twice, so copying must not compile.
static_assert(!std::is_copy_constructible_v<UniqueFake> && !std::is_copy_assignable_v<UniqueFake>);
// Moves that cannot throw let standard containers move owners when they grow.
static_assert(std::is_nothrow_move_constructible_v<UniqueFake> && std::is_nothrow_move_assignable_v<UniqueFake>);

// A case checks the log twice: inside run while its owners live, and against closedInAll after
// they are gone.
struct Case {
    const char* name;
    std::function<void()> run;    // checks what is closed on the way; its owners end with it
    std::vector<int> closedInAll;  // in order, the owners' end included
};

const Case kCases[] = {
    {"the end closes the handle", [] { UniqueFake owner(5); }, {5}},
    {"0 is a handle when null is -1", [] { UniqueFake owner(0); }, {0}},
    {"a null handle is never closed",
     [] {
         UniqueFake empty;
         UniqueFake null(-1);
         empty.Reset();
         null.Reset(-1);
         EXPECT_FALSE(empty);
         EXPECT_FALSE(null.Valid());
         EXPECT_EQ(empty.Get(), -1);
     },
     {}},
    {"reset closes the old handle and owns the new one",
     [] {
         UniqueFake owner(1);
         owner.Reset(2);
         // Read while the owner is alive, so 1 must come from Reset itself. The owner's end then
         // adds 2, giving {1, 2}.
         EXPECT_EQ(Closed(), std::vector<int>{1});
         EXPECT_EQ(owner.Get(), 2);
     },
     {1, 2}},
    {"reset to nothing closes at once",
     [] {
         UniqueFake owner(3);
         owner.Reset();
         EXPECT_EQ(Closed(), std::vector<int>{3});
         EXPECT_FALSE(owner);
     },
     {3}},
    {"release gives the handle up unclosed",
     [] {
         UniqueFake owner(4);
         EXPECT_EQ(owner.Release(), 4);
         EXPECT_FALSE(owner);
         EXPECT_EQ(owner.Get(), -1);
     },
     {}},
    {"a move hands the handle over; it is closed once",
     [] {
         UniqueFake from(6);
         // Both owners end with the lambda, but the emptied one must add nothing, so 6 is logged
         // once.
         UniqueFake to(std::move(from));
         EXPECT_FALSE(from);
         EXPECT_EQ(to.Get(), 6);
     },
     {6}},
    {"a move assignment closes the target's own handle first",
     [] {
         UniqueFake from(7);
         UniqueFake to(8);
         to = std::move(from);
         // 8 is closed by the assignment; 7 changes hands and is closed only when the target ends.
         EXPECT_EQ(Closed(), std::vector<int>{8});
         EXPECT_FALSE(from);
         EXPECT_EQ(to.Get(), 7);
     },
     {8, 7}},
    {"a move assignment to itself keeps the handle",
     [] {
         UniqueFake owner(9);
         // The reference makes a self-move without writing the same name on both sides, which
         // compilers may warn about.
         UniqueFake& same = owner;
         owner = std::move(same);
         EXPECT_TRUE(Closed().empty());
         EXPECT_EQ(owner.Get(), 9);
     },
     {9}},
};

}  // namespace

TEST(UniqueResource, ClosesEachHandleOnceAndNeverTheNullOne) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Closed().clear();
        c.run();
        // Compared after run has returned, so that the closings by the owners' destructors are in
        // the log.
        EXPECT_EQ(Closed(), c.closedInAll);
    }
}
