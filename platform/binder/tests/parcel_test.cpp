// Parcels: the byte form of integers and texts, and reads that run past the data.
#include <binder/Parcel.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using android::Parcel;
using android::String16;

TEST(Parcel, TextsAreUnitsWithAZeroPaddedToFourBytes) {
    Parcel p;
    p.writeInt32(-2);
    p.writeString16(String16("ab\xF0\x9F\x98\x80"));  // a, b and one pair of surrogates
    const std::vector<uint8_t> want = {0xFE, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 'a', 0, 'b', 0,
                                       0x3D, 0xD8, 0x00, 0xDE, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(p.data(), p.data() + p.dataSize()), want);
    p.setDataPosition(0);
    EXPECT_EQ(p.readInt32(), -2);
    EXPECT_EQ(p.readString16().utf8(), "ab\xF0\x9F\x98\x80");
    EXPECT_EQ(p.errorCheck(), android::NO_ERROR);
    EXPECT_EQ(String16("a\xFF" "b").utf8(), "a\xEF\xBF\xBD" "b");
}

TEST(Parcel, ReadsPastTheDataFailAndGiveNothing) {
    const struct {
        std::vector<uint8_t> bytes;
    } cases[] = {
        {{1, 0}},                                   // half an int32
        {{100, 0, 0, 0, 'a', 0}},                   // a text longer than the data
        {{0xF0, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}},     // a huge length
        {{0xFE, 0xFF, 0xFF, 0xFF}},                 // a negative length other than -1
    };
    for (const auto& c : cases) {
        Parcel p;
        p.setData(c.bytes.data(), c.bytes.size());
        if (c.bytes.size() < 4) {
            EXPECT_EQ(p.readInt32(), 0);
        } else {
            EXPECT_EQ(p.readString16().size(), 0u);
        }
        EXPECT_NE(p.errorCheck(), android::NO_ERROR) << c.bytes.size();
    }
    Parcel none;
    none.writeInt32(-1);
    none.setDataPosition(0);
    EXPECT_EQ(none.readString16().size(), 0u);
    EXPECT_EQ(none.errorCheck(), android::NO_ERROR);
}

}  // namespace
