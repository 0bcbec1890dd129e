// The pointer array's growth rule, inserts and removals with overlapping moves, and the
// return to the empty state.
#include <krv/krv_ptr_array.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The values are only compared and printed as pointers, never dereferenced, so small integers will
// do. P(0) is null, which is why the loops store i + 1: a stored entry can then be told from a
// cleared slot.
void* P(long i) {
    return reinterpret_cast<void*>(i);
}

TEST(PtrArray, AutomaticGrowthSteps) {
    CKrvPtrArray a;
    std::vector<int> capacities;
    for (long i = 0; i < 47; ++i) {
        EXPECT_EQ(a.Add(P(i + 1)), i);
        capacities.push_back(a.GetCapacity());
    }
    // The first Add on an empty array allocates exactly one slot. The second finds size 1 equal to
    // capacity 1 and grows by 4, giving 5, which lasts until index 5 needs 9.
    const int expected[] = {1, 5, 5, 5, 5, 9};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(capacities[i], expected[i]) << i;
    EXPECT_EQ(capacities[33], 37);  // size 33 grows by 4 still
    // 37 / 8 is still 4, so the 38th element takes the capacity from 37 to 41.
    EXPECT_EQ(capacities[37], 41);
    EXPECT_EQ(capacities[41], 46);  // then by size / 8
    // The pointers must survive each growth, the last of which came with the 47th element.
    for (long i = 0; i < 47; ++i) EXPECT_EQ(a[i], P(i + 1));

    CKrvPtrArray big;
    // 8200 / 8 is 1025, one above the largest automatic step, so the next Add shows the cap of
    // 1024.
    big.SetSize(8200);
    big.Add(nullptr);
    EXPECT_EQ(big.GetCapacity(), 8200 + 1024);
}

TEST(PtrArray, ExplicitGrowStep) {
    CKrvPtrArray a;
    // The step of 16 does not affect the first allocation, which is exact. It applies when the
    // fourth element arrives: 3 + 16 = 19.
    a.SetSize(3, 16);
    EXPECT_EQ(a.GetCapacity(), 3);
    a.Add(P(1));
    EXPECT_EQ(a.GetCapacity(), 19);
    a.SetSize(60);  // more than one step asks for: exactly what is needed
    EXPECT_EQ(a.GetCapacity(), 60);
    // SetSize(60) passed no step, and the earlier 16 still holds: 60 + 16 = 76.
    a.Add(P(2));
    EXPECT_EQ(a.GetCapacity(), 76);
}

TEST(PtrArray, InsertsAndRemovals) {
    CKrvPtrArray a;
    // Inserting past the end extends the array to index + count, here 6, and the gap in front must
    // read as null.
    a.InsertAt(5, P(9));
    ASSERT_EQ(a.GetSize(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], nullptr);
    EXPECT_EQ(a[5], P(9));

    CKrvPtrArray b;
    b.Add(P(1));
    b.Add(P(2));
    b.Add(P(3));
    b.InsertAt(0, P(7));
    ASSERT_EQ(b.GetSize(), 4);
    EXPECT_EQ(b[0], P(7));
    EXPECT_EQ(b[1], P(1));
    EXPECT_EQ(b[3], P(3));
    // The tail 2, 3 moves up by two slots, so source and destination can overlap.
    b.InsertAt(2, P(8), 2);
    const long afterInsert[] = {7, 1, 8, 8, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], P(afterInsert[i])) << i;

    int capacity = b.GetCapacity();
    b.RemoveAt(b.GetSize() - 1);
    EXPECT_EQ(b.GetSize(), 5);
    b.RemoveAt(0);
    const long afterRemove[] = {1, 8, 8, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], P(afterRemove[i])) << i;
    EXPECT_EQ(b.GetCapacity(), capacity);  // removal never shrinks

    CKrvPtrArray empty;
    // Inserting an empty array changes nothing, not even the size.
    b.InsertAt(1, &empty);
    EXPECT_EQ(b.GetSize(), 4);
    CKrvPtrArray other;
    other.Add(P(20));
    other.Add(P(21));
    b.InsertAt(1, &other);
    const long merged[] = {1, 20, 21, 8, 8, 2};
    ASSERT_EQ(b.GetSize(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], P(merged[i])) << i;
    b.SetAt(0, P(5));
    b.ElementAt(1) = P(6);
    EXPECT_EQ(b.GetAt(0), P(5));
    EXPECT_EQ(b.GetAt(1), P(6));
}

TEST(PtrArray, ShrinkKeepsTheBlockAndRemoveAllFreesIt) {
    CKrvPtrArray a;
    for (long i = 0; i < 10; ++i) a.Add(P(i + 1));
    int capacity = a.GetCapacity();
    a.SetSize(4);
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a.GetCapacity(), capacity);
    a.SetSize(6);  // regrown slots come back null, not with their old pointers
    EXPECT_EQ(a[4], nullptr);
    EXPECT_EQ(a[5], nullptr);
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetCapacity(), 0);
    // After RemoveAll the array behaves like a new one, so the first Add gets index 0 and an exact
    // capacity of 1 again.
    EXPECT_EQ(a.Add(P(3)), 0);
    EXPECT_EQ(a.GetCapacity(), 1);
    a.SetSize(0);
    EXPECT_EQ(a.GetCapacity(), 0);
}

}  // namespace
