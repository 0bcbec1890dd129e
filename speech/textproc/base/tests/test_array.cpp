// Containers: growth and release of the generic array, range edits on owning arrays,
// typed views, the compact array, lists, the hash table and the library's string hash.
#include <gtest/gtest.h>
#include <mvtp/array.h>
#include <mvtp/io.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

// Drives the containers through their public calls and compares sizes, capacities and contents
// with values worked out by hand. Tests share no container: each builds its own and deletes it, so
// that a leak or a double release shows when run under ASan. Several tests run a small table of
// cases and print the failing case's arguments. The integer array also goes through the
// serialising helpers of fixtures.h, and the hash tests compute the expected hash themselves with
// M, so a change of the hash function must be matched here.
constexpr uint32_t M = 0x01051333u;

// The last constructor argument makes the array own its elements, so tests delete only the array.
// The pointers are also left in values, where tests compare them after a deletion but must not
// follow them.
MVTP_array *OwningOfSix(void **values) {
    MVTP_array *a = MVTP_array_new(8, 64, sizeof(void *), 1);
    for (int i = 0; i < 6; ++i) {
        values[i] = MVTP_malloc(4);
        MVTP_voidparray_add(a, values[i]);
    }
    return a;
}

TEST(MvtpArray, GrowthIsByTheStepNeverGeometric) {
    MVTP_array *a = MVTP_intarray_new();
    for (int i = 0; i < 20; ++i) MVTP_intarray_add(a, i);
    // Steps of 8 give 24 for twenty elements, where doubling from 8 would give 32.
    EXPECT_EQ(a->capacity, 24);
    EXPECT_EQ(MVTP_intarray_idx(a, 19), 19);
    MVTP_array_delete(a);
    a = MVTP_intarray_new();
    int fifty[50] = {};
    MVTP_array_append(a, fifty, 50);
    // An append larger than a step takes exactly the room it needs.
    EXPECT_EQ(a->capacity, 50);
    MVTP_array_delete(a);
}

TEST(MvtpArray, ClearReleasesOnlyAboveTheThreshold) {
    // The threshold is 64 in both cases: 65 lies above it and the storage goes, while 64 is still
    // within it and stays.
    struct Case { int capacity; int expected; } cases[] = {{65, 0}, {64, 64}};
    for (const Case &c : cases) {
        MVTP_array *a = MVTP_intarray_newcustom(c.capacity, 1, 64);
        MVTP_intarray_fill(a, 7, 3);
        MVTP_array_clear(a);
        EXPECT_EQ(a->capacity, c.expected) << c.capacity;
        EXPECT_EQ(MVTP_intarray_sz(a), 0);
        MVTP_array_delete(a);
    }
}

TEST(MvtpArray, DeleteRangeReleasesExactlyTheRemovedOwnedElements) {
    void *v[6];
    MVTP_array *a = OwningOfSix(v);
    ASSERT_EQ(MVTP_array_delete_range(a, 2, 3), 1);  // ASan reports a double or missed release
    ASSERT_EQ(MVTP_voidparray_sz(a), 3);
    EXPECT_EQ(MVTP_voidparray_idx(a, 0), v[0]);
    EXPECT_EQ(MVTP_voidparray_idx(a, 1), v[1]);
    // Elements 2, 3 and 4 are gone, so the former last one has moved down to index 2.
    EXPECT_EQ(MVTP_voidparray_idx(a, 2), v[5]);
    MVTP_array_delete(a);

    a = OwningOfSix(v);
    // Asks for more than the six present; the count is cut to what is there.
    MVTP_array_delete_range(a, 0, 10);
    EXPECT_EQ(MVTP_voidparray_sz(a), 0);
    MVTP_array_delete(a);
}

TEST(MvtpArray, DeleteRangeClampsItsArguments) {
    // A negative start becomes 0 without shortening the count: -2 with 3 removes "012" and leaves
    // "3456", not "123456". A start past the end removes nothing.
    struct Case { int start, n; const char *left; } cases[] = {
        {4, 5, "0123"}, {2, 100, "01"}, {-2, 3, "3456"}, {0, 0, "0123456"}, {9, 1, "0123456"}, {-1, 9, ""},
    };
    for (const Case &c : cases) {
        MVTP_array *a = MVTP_array_new(8, 64, 1, 0);
        MVTP_array_append(a, "0123456", 7);
        MVTP_array_delete_range(a, c.start, c.n);
        // Tests data for null because an emptied array may have no storage; the count is passed
        // since the bytes carry no terminator.
        EXPECT_EQ(std::string(a->data ? a->data : "", a->count), c.left) << c.start << "," << c.n;
        MVTP_array_delete(a);
    }
}

TEST(MvtpArray, InsertPositionsAreClamped) {
    MVTP_array *a = MVTP_intarray_new();
    int four[] = {1, 2, 3, 4};
    MVTP_intarray_insert_range(a, four, 4, 0);
    // Position -5 lands at the front, and 99 in the next call at the end.
    MVTP_intarray_insert_item(a, 0, -5);
    MVTP_intarray_insert_item(a, 9, 99);
    ASSERT_EQ(MVTP_intarray_sz(a), 6);
    EXPECT_EQ(MVTP_intarray_idx(a, 0), 0);
    EXPECT_EQ(MVTP_intarray_idx(a, 5), 9);
    MVTP_array_insert_range(a, nullptr, 2, 1);  // zero-filled
    EXPECT_EQ(MVTP_intarray_idx(a, 1), 0);
    // The two zeros went in at index 1, so the former element 1 is now at index 3.
    EXPECT_EQ(MVTP_intarray_idx(a, 3), 1);
    MVTP_array_delete(a);
}

TEST(MvtpArray, TypedViewsAndOutOfRangeAccess) {
    MVTP_array *f = MVTP_floatarray_new();
    EXPECT_EQ(MVTP_floatarray_idxptr(f, 0), nullptr);  // nothing allocated yet
    MVTP_floatarray_add(f, 1.5f);
    MVTP_floatarray_add(f, 2.5f);
    // An index past the end gives the address of the last element, not null, so the result does
    // not show that the index was out of range.
    EXPECT_EQ(MVTP_floatarray_idxptr(f, 2), MVTP_floatarray_idxptr(f, 1));
    EXPECT_EQ(*MVTP_floatarray_idxptr(f, 0), 1.5f);
    // Replacing works only within the count: index 2 of two elements is refused and does not
    // append.
    EXPECT_EQ(MVTP_floatarray_replace(f, 2, 0.f), 0);
    EXPECT_EQ(MVTP_floatarray_replace(f, 1, 4.f), 1);
    EXPECT_EQ(MVTP_floatarray_idx(f, 1), 4.f);
    // Reading by value out of range gives 0, which looks the same as a stored zero.
    EXPECT_EQ(MVTP_floatarray_idx(f, -1), 0.f);
    MVTP_floatarray_delete(f);

    MVTP_array *p = MVTP_voidparray_new();
    int x, y;
    EXPECT_EQ(MVTP_voidparray_end(p), nullptr);
    MVTP_voidparray_add(p, &x);
    MVTP_voidparray_add(p, nullptr);
    MVTP_voidparray_add(p, &y);
    EXPECT_EQ(MVTP_voidparray_end(p), &y);
    // A null result therefore means that nothing was removed, and the size check below confirms
    // it.
    EXPECT_EQ(MVTP_voidparray_remove_item(p, 1), nullptr);  // a null element stays
    EXPECT_EQ(MVTP_voidparray_sz(p), 3);
    EXPECT_EQ(MVTP_voidparray_remove_item(p, 0), &x);
    EXPECT_EQ(MVTP_voidparray_sz(p), 2);
    EXPECT_EQ(MVTP_voidparray_idx(p, 7), nullptr);
    MVTP_voidparray_delete(p);

    EXPECT_EQ(MVTP_array_extend(nullptr, 1), 0);
    EXPECT_EQ(MVTP_array_append(nullptr, &x, 1), 0);
    EXPECT_EQ(MVTP_array_idx(nullptr, 0), nullptr);
}

TEST(MvtpArray, ExtendszOnlyWithinCapacity) {
    MVTP_array *a = MVTP_intarray_newcustom(4, 8, 64);  // grows by its step: room for 8
    EXPECT_EQ(a->capacity, 8);
    // The count may be raised up to the capacity but does not make the array grow: 9 is refused
    // with room for 8, while 8 is accepted.
    EXPECT_EQ(MVTP_floatarray_extendsz(a, 9), 0);
    EXPECT_EQ(MVTP_floatarray_extendsz(a, 8), 1);
    EXPECT_EQ(MVTP_intarray_sz(a), 8);
    MVTP_array_delete(a);
}

TEST(MvtpArray, IntArrayRoundTripsInBothByteOrders) {
    MVTP_array *a = MVTP_intarray_new();
    for (int v : {1, -2, 0x7fffffff, 40000}) MVTP_intarray_add(a, v);
    int swap = 1;
    // A null pointer asks the writer for the native byte order and a non-null one for the swapped
    // order; the reader takes the same choice as a flag.
    for (const void *order : {static_cast<const void *>(nullptr), static_cast<const void *>(&swap)}) {
        std::string bytes = mvtp_test::Serialise(a, MVTP_intarray_write_sz, MVTP_intarray_write, order);
        // Four bytes for the count and four for each of the four numbers.
        ASSERT_EQ(bytes.size(), 20u);
        mvtp_test::DumpSeed("fuzz_mvtp_intarray", order ? "swapped" : "plain", bytes);
        FILE *f = mvtp_test::MemoryStream(bytes);
        MVTP_array *back = nullptr;
        EXPECT_EQ(MVTP_intarray_read(f, &back, order != nullptr), 20);
        std::fclose(f);
        // ASSERT rather than EXPECT, since the lines below would follow a null pointer.
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(MVTP_intarray_sz(back), 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(MVTP_intarray_idx(back, i), MVTP_intarray_idx(a, i));
        MVTP_array_delete(back);
    }
    MVTP_array_delete(a);
}

TEST(MvtpArray, IntArrayCountBeyondTheInputIsRefused) {
    // The count claims 268435455 numbers while only one follows. The length 8 is given because the
    // bytes contain NULs, at which a plain C string would end.
    std::string bytes("\xff\xff\xff\x0f\x01\x00\x00\x00", 8);
    FILE *f = mvtp_test::MemoryStream(bytes);
    // Starts as a non-null value, so the null check below proves that the reader wrote to it. It
    // is never followed.
    MVTP_array *out = reinterpret_cast<MVTP_array *>(1);
    EXPECT_EQ(MVTP_intarray_read(f, &out, 0), 0);
    EXPECT_EQ(out, nullptr);
    std::fclose(f);
}

TEST(MvtpCompactArray, HeaderWidthsFollowTheNumbers) {
    int32_t values[300];
    // The count of 300 does not fit in one byte, which is what makes the header wider here.
    for (int i = 0; i < 300; ++i) values[i] = i * 3;
    MVTP_carray *c = MVTP_carray_new(4, 0, values, 300);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->flags, 1 << 4);
    int size, count, header;
    MVTP_carray_info(c, &size, &count, &header);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(count, 300);
    EXPECT_EQ(header, 3);
    int32_t v;
    // Copied rather than read through an int pointer, since elements after a three-byte header
    // need not be aligned.
    std::memcpy(&v, MVTP_carray_idx(c, 299), 4);
    EXPECT_EQ(v, 897);
    EXPECT_EQ(MVTP_carray_idx(c, 300), nullptr);
    MVTP_carray_delete(c);
    // A count of zero, or an element size of zero in the next line, gives no array at all.
    EXPECT_EQ(MVTP_carray_new(4, 0, values, 0), nullptr);
    EXPECT_EQ(MVTP_carray_new(0, 0, values, 3), nullptr);

    // With the second argument 1 the compact array owns the two blocks, so nothing here frees
    // them.
    void *owned[2] = {MVTP_malloc(8), MVTP_malloc(8)};
    MVTP_carray_delete(MVTP_carray_new(sizeof(void *), 1, owned, 2));  // leaks show under ASan
}

TEST(MvtpList, HeadIsTheListAndPopDetachesIt) {
    MVTP_list *l = MVTP_list_new();
    EXPECT_EQ(MVTP_list_sz(l), 0);
    void *a = MVTP_malloc(1), *b = MVTP_malloc(1), *c = MVTP_malloc(1);
    // The first push fills the empty head node, so the list pointer stays the same.
    EXPECT_EQ(MVTP_list_push(l, a), l);
    MVTP_list_append(l, b);
    // A push on a list that holds something returns a new head, and keeping the old pointer would
    // lose the element. The order is now c, a, b.
    l = MVTP_list_push(l, c);
    EXPECT_EQ(MVTP_list_sz(l), 3);
    EXPECT_EQ(MVTP_list_idx(l, 0), c);
    EXPECT_EQ(MVTP_list_idx(l, 2), b);
    EXPECT_EQ(MVTP_list_idx(l, 3), nullptr);
    MVTP_list *node = nullptr;
    MVTP_list *rest = MVTP_list_pop(l, &node);
    EXPECT_EQ(MVTP_list_val(node), c);
    // The popped node is cut from the rest, so deleting it below leaves the other two elements
    // alone.
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(MVTP_list_sz(rest), 2);
    MVTP_list_delete(node);
    // After clearing, rest is still a usable list, as the size check and the pop below rely on it.
    MVTP_list_clear(rest);
    EXPECT_EQ(MVTP_list_sz(rest), 0);
    MVTP_list *empty = MVTP_list_pop(rest, &node);
    EXPECT_EQ(MVTP_list_sz(empty), 0);
    MVTP_list_delete(node);
    MVTP_list_delete(empty);
    EXPECT_EQ(MVTP_list_pop(nullptr, &node), nullptr);
    EXPECT_EQ(MVTP_list_append(nullptr, nullptr), 0);
}

TEST(MvtpHash, BucketCountIsThePowerOfTwoOfTheHint) {
    // The hint is rounded up to a power of two and never falls below 2; an exact power such as 128
    // is kept.
    struct Case { int hint, buckets; } cases[] = {{100, 128}, {0, 2}, {1, 2}, {2, 2}, {3, 4}, {128, 128}};
    for (const Case &c : cases) {
        MVTP_hash *h = MVTP_hash_new(c.hint, 1);
        EXPECT_EQ(h->nbuckets, c.buckets) << c.hint;
        MVTP_hash_delete(h);
    }
}

TEST(MvtpHash, StringHashTakesBytesAsSigned) {
    // Bytes enter in pairs, the first in the higher place, and the length is added before the last
    // multiplication.
    uint32_t ab = ((98u + 97u * 256u) * M + 2u) * M;
    EXPECT_EQ(MVTP_hash_key("ab", 2), ab);
    // Length 0 stands for measuring the string, which is why it gives the same hash as 2.
    EXPECT_EQ(MVTP_hash_key("ab", 0), ab);
    EXPECT_EQ(MVTP_hash_key("", 0), 0u);
    // With an odd length the missing second byte counts as 0.
    uint32_t odd = ((97u * 256u) * M + 1u) * M;
    EXPECT_EQ(MVTP_hash_key("a", 1), odd);
    // Byte 0xE9 is -23 when signed. The cast to uint32_t makes the arithmetic wrap instead of
    // overflowing a signed type.
    uint32_t e9 = ((static_cast<uint32_t>(-23) * 256u) * M + 1u) * M;
    EXPECT_EQ(MVTP_hash_key("\xe9", 1), e9);
}

TEST(MvtpHash, FixedWidthKeysHaveNoZeroBytes) {
    unsigned char out[8];
    const char *keys[] = {"walking", "read", "x", "\xe9t\xe9", "zzzzzzzzzz"};
    for (const char *key : keys) {
        uint32_t h = MVTP_hash_key(key, static_cast<int>(std::strlen(key)));
        uint32_t sum = MVTP_hash_function(key, static_cast<int>(std::strlen(key)), out, 12);
        // Twelve bits are asked for: the low eight go to the first byte and the next four to the
        // second. A byte that would be 0 becomes 1, so the output can be handled as a string
        // without an early end.
        unsigned b0 = h & 0xFF ? h & 0xFF : 1;
        unsigned b1 = (h >> 8) & 0xF ? (h >> 8) & 0xF : 1;
        EXPECT_EQ(out[0], b0) << key;
        EXPECT_EQ(out[1], b1) << key;
        EXPECT_EQ(sum, b0 + (b1 << 8)) << key;
    }
    EXPECT_EQ(MVTP_hash_function("a", 1, out, 0), 0u);
    // Forty bits fill five bytes, and the fifth has no hash bits left.
    MVTP_hash_function("a", 1, out, 40);  // bytes past the hash's 32 bits are 1
    EXPECT_EQ(out[4], 1);
}

// Entries and their key copies share the table's blocks: each key of every length, one
// longer than a block among them, keeps its own copy and value while the table grows.
TEST(MvtpHash, ManyKeysOfEveryLengthKeepTheirCopies) {
    MVTP_hash *h = MVTP_hash_new(16, 1);
    std::vector<std::string> keys;
    // The decimal number in front keeps the keys distinct, while the tail of 0 to 40 letters
    // varies their length.
    for (int i = 0; i < 20000; ++i) keys.push_back(std::to_string(i) + std::string(static_cast<size_t>(i % 41), 'a' + i % 26));
    keys.push_back(std::string(300 * 1024, 'z'));
    keys.push_back(std::string(1, '\0') + "nul");  // a byte key, not a C string
    for (size_t i = 0; i < keys.size(); ++i) {
        char *copy = MVTP_hash_insert_uniq(h, keys[i].data(), static_cast<int>(keys[i].size()), static_cast<int>(i));
        ASSERT_NE(copy, nullptr) << i;
        EXPECT_EQ(copy[keys[i].size()], '\0') << i;
    }
    EXPECT_EQ(h->count, static_cast<int>(keys.size()));
    // Looks up only after the last insertion, so copies made early must have survived all growth
    // of the table.
    for (size_t i = 0; i < keys.size(); ++i) {
        const MVTP_hashentry *e = MVTP_hash_match(h, keys[i].data(), static_cast<int>(keys[i].size()));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->value, static_cast<int>(i));
        EXPECT_EQ(std::string(e->key, static_cast<size_t>(e->len)), keys[i]);
        // Keys of odd lengths lie between the entries, so each entry must be aligned anew.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % alignof(MVTP_hashentry), 0u);
    }
    MVTP_hash_delete(h);
}

TEST(MvtpHash, OwningAndCallerSuppliedEntries) {
    MVTP_hash *h = MVTP_hash_new(4, 1);
    char *k = MVTP_hash_insert_uniq(h, "key", 3, 7);
    ASSERT_NE(k, nullptr);
    EXPECT_STREQ(k, "key");
    // A key already present is refused with null, and the next line shows that the first value
    // stays.
    EXPECT_EQ(MVTP_hash_insert_uniq(h, "key", 3, 8), nullptr);
    EXPECT_EQ(MVTP_hash_match(h, "key", 3)->value, 7);
    // A prefix of a stored key is no match; the length counts as well as the bytes.
    EXPECT_EQ(MVTP_hash_match(h, "ke", 2), nullptr);
    MVTP_hashentry e{nullptr, const_cast<char *>("x"), 1, 1};
    EXPECT_EQ(MVTP_hash_insert_uniq_const(h, &e), 0);  // owning tables take no caller entries
    MVTP_hash_delete(h);

    h = MVTP_hash_new(2, 0);
    // A table made with 0 as second argument takes the caller's entries, so both must outlive it;
    // here it is deleted before they go out of scope.
    MVTP_hashentry e1{nullptr, const_cast<char *>("a"), 1, 1}, e2{nullptr, const_cast<char *>("a"), 1, 2};
    EXPECT_EQ(MVTP_hash_insert_uniq_const(h, &e1), 1);
    EXPECT_EQ(MVTP_hash_insert_uniq_const(h, &e2), 0);
    // The reverse of the owning case: this table makes no copies, so the copying insert is refused
    // and the count stays 1.
    EXPECT_EQ(MVTP_hash_insert_uniq(h, "b", 1, 1), nullptr);
    EXPECT_EQ(h->count, 1);
    MVTP_hash_delete(h);
}

}  // namespace
