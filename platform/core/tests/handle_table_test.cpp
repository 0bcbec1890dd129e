// The handle table: positive handles, refusal of unknown and stale ones, and several
// threads adding, reading and removing at once.
#include <platform/handle_table.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(HandleTable, HandlesArePositiveAndMapBack) {
    // The table stores bare pointers, so locals serve as objects here: nothing frees them, and
    // each address is distinct.
    platform::TypedHandleTable<int> table;
    int a = 1, b = 2;
    int32_t ha = table.Add(&a), hb = table.Add(&b);
    EXPECT_GT(ha, 0);
    EXPECT_GT(hb, 0);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(table.Get(ha), &a);
    EXPECT_EQ(table.Get(hb), &b);
    EXPECT_EQ(table.Size(), 2u);
}

TEST(HandleTable, RefusesNullUnknownAndNonPositive) {
    platform::HandleTable table;
    EXPECT_EQ(table.Add(nullptr), 0);
    int x;
    int32_t h = table.Add(&x);
    // Only one object has been added, so h + 1 is a positive handle never handed out; the other
    // three are not positive.
    for (int32_t bad : {0, -1, h + 1, INT32_MIN})
        EXPECT_EQ(table.Get(bad), nullptr) << bad;
    EXPECT_EQ(table.Remove(0), nullptr);
    EXPECT_EQ(table.Remove(-5), nullptr);
}

TEST(HandleTable, StaleHandleIsRefusedAndNotReusedByTheNextObject) {
    platform::HandleTable table;
    int a, b;
    int32_t ha = table.Add(&a);
    EXPECT_EQ(table.Remove(ha), &a);
    EXPECT_EQ(table.Get(ha), nullptr);
    EXPECT_EQ(table.Remove(ha), nullptr);  // a second destroy is refused, not a double free
    // b is added right after ha was given up. Were ha handed out again here, Get(ha) would return
    // &b to a holder of the old handle.
    int32_t hb = table.Add(&b);
    EXPECT_NE(hb, ha);
    EXPECT_EQ(table.Get(ha), nullptr);
    EXPECT_EQ(table.Get(hb), &b);
}

TEST(HandleTable, ConcurrentUseGivesDistinctHandlesAndLosesNothing) {
    platform::HandleTable table;
    constexpr int kThreads = 8, kEach = 2000;
    // Sized once, so addresses stay put while threads run. Each thread has its own slice: thread 3
    // uses elements 6000 to 7999.
    std::vector<int> objects(kThreads * kEach);
    std::vector<std::vector<int32_t>> kept(kThreads);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                int* obj = &objects[t * kEach + i];
                int32_t h = table.Add(obj);
                if (table.Get(h) != obj) ++mismatches;
                // Odd rounds remove their object, even rounds leave it in, so each thread keeps
                // 1000 handles and 8000 remain.
                if (i % 2) {
                    if (table.Remove(h) != obj) ++mismatches;
                } else {
                    // Needs no lock: thread t alone touches kept[t], and the outer vector is not
                    // resized.
                    kept[t].push_back(h);
                }
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
    std::set<int32_t> all;
    for (auto& v : kept) all.insert(v.begin(), v.end());
    // The set merges duplicates, so a handle given to two live objects would bring the size below
    // 8000.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach / 2));
    EXPECT_EQ(table.Size(), all.size());
}

}  // namespace
