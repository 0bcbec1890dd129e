// Utilities of the sharing engine, checked against RFC vectors and coreutils/openssl.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "tav_client.h"
#include "tav_md5.h"
#include "tav_util.h"

using testsupport::Bytes;

namespace {

std::string Hex(const uint8_t* d, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02x", d[i]);
        s += b;
    }
    return s;
}

std::string Md5Hex(const void* data, size_t n) {
    MD5_CTX ctx;
    MD5_init(&ctx);
    // Fed in uneven pieces, so block boundaries inside an update are exercised.
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t step = 1;
    while (n > 0) {
        size_t take = step < n ? step : n;
        MD5_update(&ctx, p, take);
        p += take;
        n -= take;
        step = step * 3 + 1;
    }
    uint8_t d[16];
    MD5_final(d, &ctx);
    return Hex(d, 16);
}

std::string HmacHex(const Bytes& key, const Bytes& data) {
    HMAC_MD5_CTX ctx;
    hmac_md5_init_limK_to_64(key.data(), key.size(), &ctx);
    hmac_md5_update(data.data(), data.size(), &ctx);
    uint8_t d[16];
    hmac_md5_final(d, &ctx);
    return Hex(d, 16);
}

Bytes Text(const char* s) { return Bytes(s, s + strlen(s)); }

}  // namespace

TEST(TavrinMd5, Rfc1321Suite) {
    const struct { const char* in; const char* md5; } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Md5Hex(c.in, strlen(c.in)), c.md5) << c.in;
        uint8_t d[16];
        ASSERT_EQ(tav_util_convert_string_to_md5(c.in, d), 0);
        EXPECT_EQ(Hex(d, 16), c.md5);
    }
    uint8_t d[16];
    EXPECT_EQ(tav_util_convert_input_to_md5_with_len(nullptr, 3, d), -1);
    EXPECT_EQ(tav_util_convert_input_to_md5_with_len("abc", 0, d), -1);
    EXPECT_EQ(tav_util_convert_string_to_md5(nullptr, d), -1);
}

TEST(TavrinMd5, MatchesMd5sumOnRandomFiles) {
    testsupport::ScratchDir dir;
    std::mt19937 rng(1321);
    // Sizes around the 55/56/64-byte padding edges, and a large one.
    for (size_t size : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 4097u, 1u << 20}) {
        Bytes data(size);
        for (auto& b : data) b = uint8_t(rng());
        std::string path = dir.Path("r" + std::to_string(size));
        ASSERT_TRUE(testsupport::WriteFile(path, data));
        std::string out = testsupport::CommandOutput("md5sum " + path);
        ASSERT_GE(out.size(), 32u) << "md5sum did not run";
        EXPECT_EQ(Md5Hex(data.data(), data.size()), out.substr(0, 32)) << size;
    }
}

TEST(TavrinHmacMd5, Rfc2202AndOpenssl) {
    const struct { Bytes key; Bytes data; const char* mac; } cases[] = {
        {Bytes(16, 0x0b), Text("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
        {Text("Jefe"), Text("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738"},
        {Bytes(16, 0xaa), Bytes(50, 0xdd), "56be34521d144c88dbb8c733f0e8b3f6"},
        {Bytes{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
         Bytes(50, 0xcd), "697eaf0aca3a3aea3a75164746ffaa79"},
        {Bytes(16, 0x0c), Text("Test With Truncation"), "56461ef2342edc00f9bab995690efd4c"},
    };
    for (const auto& c : cases) EXPECT_EQ(HmacHex(c.key, c.data), c.mac);

    // Keys of 64 bytes and more: a longer key counts only with its first 64 bytes (an
    // RFC 2104 peer would hash it), so 80 bytes of 0xaa sign as 64 bytes of 0xaa.
    testsupport::ScratchDir dir;
    std::string data_path = dir.Path("data");
    Bytes data = Text("Test Using Larger Than Block-Size Key - Hash Key First");
    ASSERT_TRUE(testsupport::WriteFile(data_path, data));
    for (size_t key_len : {64u, 80u}) {
        Bytes key(key_len, 0xaa);
        std::string hexkey = Hex(key.data(), 64);
        std::string out = testsupport::CommandOutput("openssl dgst -md5 -mac HMAC -macopt hexkey:" + hexkey + " " +
                                                     data_path);
        size_t at = out.rfind("= ");
        ASSERT_NE(at, std::string::npos) << "openssl did not run: " << out;
        EXPECT_EQ(HmacHex(key, data), out.substr(at + 2, 32)) << key_len;
    }
}

TEST(TavrinScrambler, TwiceRestoresBeacon) {
    Bytes beacon(197);
    for (size_t i = 0; i < beacon.size(); ++i) beacon[i] = uint8_t(i * 7 + 3);
    Bytes work = beacon;
    ASSERT_EQ(tav_util_pkt_bidirection_cryption(work.data(), int(work.size())), 0);
    EXPECT_NE(work, beacon);
    // The key repeats every 22 bytes.
    EXPECT_EQ(uint8_t(work[0] ^ beacon[0]), uint8_t(work[22] ^ beacon[22]));
    ASSERT_EQ(tav_util_pkt_bidirection_cryption(work.data(), int(work.size())), 0);
    EXPECT_EQ(work, beacon);
    EXPECT_EQ(tav_util_pkt_bidirection_cryption(nullptr, 5), -1);
}

TEST(TavrinScrambler, KeyIsASetting) {
    EXPECT_EQ(strlen(tav_util_beacon_key()), 22u);
    setenv("TAVRIN_BEACON_KEY", "ABCDEFGHIJKLMNOPQRSTUV", 1);
    uint8_t b[2] = {0, 0};
    tav_util_pkt_bidirection_cryption(b, 2);
    EXPECT_EQ(b[0], 'A');
    EXPECT_EQ(b[1], 'B');
    setenv("TAVRIN_BEACON_KEY", "short", 1);  // not 22 characters: the default holds
    EXPECT_STRNE(tav_util_beacon_key(), "short");
    unsetenv("TAVRIN_BEACON_KEY");
}

TEST(TavrinText, UrlCodingAndOmitString) {
    const struct { const char* in; const char* encoded; } enc[] = {
        {"a b/c", "a+b%2fc"}, {"A-z.0_9~", "A-z.0_9~"}, {"\xc3\xa9", "%c3%a9"}, {"", ""}};
    for (const auto& c : enc) {
        char out[64];
        tav_util_url_encode(c.in, out);
        EXPECT_STREQ(out, c.encoded);
    }
    const struct { const char* in; const char* decoded; } dec[] = {
        {"a+b%2fc", "a b/c"}, {"%zzx", "?x"}, {"%4", "?"}, {"%", "?"}, {"100%25", "100%"}};
    for (const auto& c : dec) {
        char out[64];
        tav_util_url_decode(c.in, out);
        EXPECT_STREQ(out, c.decoded) << c.in;
    }
    const struct { const char* in; int size; const char* out; } omit[] = {
        {"0123456789", 8, "01234.."},  // the result with its NUL stays within size
        {"short", 8, "short"},
        {"1234567", 8, "1234567"},
        {"ab\xea\xb0\x80\xea\xb0\x80", 8, "ab\xea\xb0.."},
        {"x\xb0\xa1zzzz", 5, "x.."},  // an odd count of high bytes drops the last one
        {"abcdef", 3, ".."},
    };
    for (const auto& c : omit) {
        char out[64];
        memset(out, 'Z', sizeof out);
        tav_util_omit_string(c.in, out, c.size);
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_LE(strlen(out) + 1, size_t(c.size));
    }
}

TEST(TavrinText, StringToArgvRefusesOverlongAndMissingTokens) {
    char a[TAV_ARGV_SLOT], b[TAV_ARGV_SLOT];
    char* slots[2] = {a, b};
    EXPECT_EQ(tav_util_string_to_argv("prog -rtype", " ", 2, slots), 0);
    EXPECT_STREQ(b, "-rtype");
    EXPECT_EQ(tav_util_string_to_argv("prog", " ", 2, slots), -1);
    EXPECT_EQ(tav_util_string_to_argv(nullptr, " ", 2, slots), -1);
    std::string fits = "p " + std::string(255, 'x');
    EXPECT_EQ(tav_util_string_to_argv(fits.c_str(), " ", 2, slots), 0);
    std::string overlong = "p " + std::string(256, 'x');
    EXPECT_EQ(tav_util_string_to_argv(overlong.c_str(), " ", 2, slots), -1);
}

TEST(TavrinText, Converters) {
    const uint16_t units[] = {'A', 0xe9, 0xac00};
    char utf8[16];
    EXPECT_EQ(tav_util_ucs2_to_utf8(units, 3, utf8), 6);
    EXPECT_STREQ(utf8, "A\xc3\xa9\xea\xb0\x80");
    uint16_t back[8];
    ASSERT_EQ(tav_util_utf8_to_ucs2(utf8, back), 3);
    EXPECT_EQ(back[2], 0xac00);
    EXPECT_EQ(tav_util_create_hash_val("ab"), 97 * 31 + 98);
    EXPECT_EQ(tav_util_create_hash_val("\xff"), -1);  // bytes count as signed
    EXPECT_EQ(tav_util_is_same_ext_name(".MP4", "clip.mp4"), 1);
    EXPECT_EQ(tav_util_is_same_ext_name(".toolongx", "a.toolongx"), 0);
    char dir[64], name[64];
    tav_util_get_path_and_name_from_fullpath("/sdcard/a\\b.txt", dir, name);
    EXPECT_STREQ(dir, "/sdcard/a\\");
    EXPECT_STREQ(name, "b.txt");
    uint8_t mac[6];
    ASSERT_EQ(tav_util_mac_pton("02:11:22:33:44:ff", mac), 0);
    EXPECT_EQ(mac[5], 0xff);
    EXPECT_EQ(tav_util_mac_pton(nullptr, mac), -1);
    EXPECT_EQ(tav_util_ntohll(tav_util_htonll(0x0102030405060708ull)), 0x0102030405060708ull);
    EXPECT_EQ(tav_util_htonll(0x0102030405060708ull), 0x0807060504030201ull);
}

TEST(TavrinAdq, KeepsTenMostRecentPairs) {
    tav_adq q{};
    uint8_t answer[3] = {1, 2, 3};
    for (int i = 0; i < 10; ++i) ASSERT_EQ(tav_util_adq_add(&q, uint8_t(i), 0x55, answer, 3), 1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tav_util_adq_is_exist_data(&q, uint8_t(i), 0x55), 1);
    // A repeated pair keeps its slot; the eleventh distinct pair replaces the oldest.
    EXPECT_EQ(tav_util_adq_add(&q, 3, 0x55, answer, 2), 1);
    EXPECT_EQ(tav_util_adq_get_index(&q, 3, 0x55), 3);
    EXPECT_EQ(tav_util_adq_add(&q, 10, 0x55, answer, 3), 1);
    EXPECT_EQ(tav_util_adq_is_exist_data(&q, 0, 0x55), 0);
    EXPECT_EQ(tav_util_adq_get_index(&q, 10, 0x55), 0);
    EXPECT_EQ(tav_util_adq_is_exist_data(&q, 1, 0x55), 1);
    EXPECT_EQ(tav_util_adq_is_exist_data(&q, 1, 0x56), 0);
    // Engine-started numbers are never cached.
    EXPECT_EQ(tav_util_adq_add(&q, 100, 0x55, answer, 3), 0);
    EXPECT_EQ(tav_util_adq_is_exist_data(&q, 100, 0x55), 0);
    tav_util_adq_destory(&q);
}

TEST(TavrinList, AddGetDelete) {
    tav_list_node* list = nullptr;
    tav_list_node* nodes[3];
    for (auto*& n : nodes) {
        n = static_cast<tav_list_node*>(calloc(1, sizeof(tav_list_node)));
        tav_util_linked_list_add(&list, n);
    }
    EXPECT_EQ(tav_util_linked_list_get_num(list), 3);
    EXPECT_EQ(tav_util_linked_list_get_at(list, 1), nodes[1]);
    EXPECT_EQ(tav_util_linked_list_get_at(list, 9), nodes[2]);
    EXPECT_EQ(tav_util_linked_list_del(&list, nodes[1]), 0);
    EXPECT_EQ(tav_util_linked_list_get_at(list, 1), nodes[2]);
    tav_util_linked_list_delAll(&list);
    EXPECT_EQ(list, nullptr);
}

TEST(TavrinCondWait, DeadlineNormalised) {
    pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    // 1,999,999 microseconds: the deadline's nanoseconds stay below one second.
    EXPECT_EQ(tav_util_cond_wait(&cond, &mutex, 0, 20000), ETIMEDOUT);
    EXPECT_EQ(tav_util_cond_wait(&cond, &mutex, 0, 1999999 - 1980000), ETIMEDOUT);
}

TEST(TavrinDebugAlloc, TotalFollowsEntries) {
    ASSERT_EQ(tav_api_debug_alloc_create(), 0);
    void* a = malloc(10);
    void* b = malloc(20);
    tav_api_debug_alloc_add(a, 10, "f", 1);
    tav_api_debug_alloc_add(b, 20, "g", 2);
    EXPECT_EQ(tav_api_debug_alloc_total(), 30);
    EXPECT_EQ(tav_api_debug_alloc_del_by_addr(a), 0);
    EXPECT_EQ(tav_api_debug_alloc_del_by_addr(a), -1);
    free(a);
    EXPECT_EQ(tav_api_debug_alloc_total(), 20);
    tav_api_debug_alloc_del_all();  // frees b
    EXPECT_EQ(tav_api_debug_alloc_total(), 0);
    tav_api_debug_alloc_destroy();
}
