// The transfer without the engine's threads: the signalling packets and their length
// rules, the state machine's drops and timers, the bitmaps, the unit handler storing units
// in the content file or its partial files, and the UDP data sender. Peers are sockets of
// the test on the loopback, on ports it picks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "contents.h"
#include "platform/test_support.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_native_jni.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_client_beacon.h"
#include "tav_peer_tables.h"

#include "transfer_fixture.h"


// Each packet here is built from the one before it: the request r gives the IDLS request q, q
// gives the response p, and p gives the ack a. A shifted field in one builder therefore shows up
// again in the checks of the next. Addresses are compared as raw bytes, so they must be in network
// order.
TEST(TavrinSignalling, PacketLayouts) {
    tav_client_read_config();
    tav_client_xfer_reset();
    tav_my_net net{Ip("10.9.0.1"), Ip("10.9.0.255"), Ip("255.255.255.0"), {2, 0, 0, 0, 0, 1}};
    tav_client_set_my_net(net);
    const uint8_t mac[6] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5};
    uint8_t bitmap[25];
    memset(bitmap, 0xc3, 25);

    uint8_t r[TAV_REQ_LEN];
    tav_client_form_request(r, 1, kTag, 1, 7, 0x01020304, mac, bitmap);
    // The two tag bytes and the four segment bytes are written high byte first. Byte 3 carries the
    // fourth argument, byte 4 the block, bytes 5 to 8 the segment; the MAC follows at 9 and the
    // bitmap at 15, which makes 15 + 25 = 40 bytes.
    EXPECT_EQ(std::vector<uint8_t>(r, r + 9), (std::vector<uint8_t>{1, 0x07, 0x07, 1, 7, 1, 2, 3, 4}));
    EXPECT_EQ(0, memcmp(r + 9, mac, 6));
    EXPECT_EQ(0, memcmp(r + 15, bitmap, 25));

    // Type 1 with a block bitmap becomes IDLS request 3 carrying it; with the default
    // configuration (no channel switching) the proposal is always 13.
    uint8_t q[TAV_IDLS_REQ_LEN];
    tav_client_construct_pkt_idls_req(q, r, Ip("10.9.0.2"));
    // The IDLS request drops byte 3 of the request, so block and segment move one place forward.
    // The holder's address takes bytes 8 to 11, the requester's MAC 12 to 17, the bitmap 18 to 42
    // and the channel byte 43, 44 bytes in all.
    EXPECT_EQ(std::vector<uint8_t>(q, q + 8), (std::vector<uint8_t>{3, 0x07, 0x07, 7, 1, 2, 3, 4}));
    EXPECT_EQ(0, memcmp(q + 8, "\x0a\x09\x00\x02", 4));
    EXPECT_EQ(0, memcmp(q + 12, mac, 6));
    EXPECT_EQ(0, memcmp(q + 18, bitmap, 25));
    EXPECT_EQ(q[43], 13);
    // Type 2 with a segment bitmap: IDLS request 4 without a bitmap.
    tav_client_form_request(r, 2, kTag, 0, 7, 0x01020304, mac, bitmap);
    // q still holds the 0xc3 bitmap of the previous call. The emptiness check below therefore
    // passes only if the type 2 path clears those 25 bytes; merely leaving them uncopied would
    // fail it.
    tav_client_construct_pkt_idls_req(q, r, Ip("10.9.0.2"));
    EXPECT_EQ(q[0], 4);
    EXPECT_EQ(tav_client_is_empty_bitmap(q + 18, 25), 1);

    struct { uint8_t req; int broadcast; uint8_t resp; uint8_t ack; } kinds[] = {
        {3, 0, 5, 7}, {3, 1, 18, 7}, {4, 0, 6, 8}, {4, 1, 19, 8}};
    for (auto k : kinds) {
        // Only the type byte changes between rounds. The other fields stay those of the last
        // request built, with its cleared bitmap, so the response type must follow from q[0] and
        // the broadcast flag alone.
        q[0] = k.req;
        uint8_t p[TAV_IDLS_RESP_LEN];
        tav_client_form_idls_resp_struct(p, q, k.broadcast);
        EXPECT_EQ(p[0], k.resp);
        EXPECT_EQ(0, memcmp(p + 1, q + 1, 7));
        EXPECT_EQ(0, memcmp(p + 8, &net.ip, 4));
        EXPECT_EQ(0, memcmp(p + 12, net.mac, 6));
        EXPECT_EQ(0, memcmp(p + 19, mac + 1, 5)) << "bytes 1..5 of the requester's MAC";
        EXPECT_EQ(p[24], 13);
        EXPECT_EQ(0, memcmp(p + 25, q + 18, 25));
        uint8_t a[TAV_IDLS_ACK_LEN];
        tav_client_form_idls_ack_struct(a, p);
        // Bytes 1 to 7 of the ack are the same in all four rounds and do not repeat the tag, block
        // or segment of the response. What ties an ack to its response is the MAC at bytes 8 to
        // 13, copied from p + 18.
        EXPECT_EQ(std::vector<uint8_t>(a, a + 8), (std::vector<uint8_t>{k.ack, 4, 210, 123, 0, 0, 4, 210}));
        EXPECT_EQ(0, memcmp(a + 8, p + 18, 6));
        EXPECT_EQ(a[14], 13);
    }
    uint8_t f[TAV_IDLS_ACK_LEN];
    // The closing report has the length of an ack but its own content: the third argument ends up
    // in byte 3 and the fourth in bytes 4 to 7, high byte first. The MAC field stays zero and the
    // channel byte keeps its place at 14.
    tav_client_form_idls_ack_data_struct(f, 16, 3, 0x01020304);
    EXPECT_EQ(std::vector<uint8_t>(f, f + 15), (std::vector<uint8_t>{16, 0, 0, 3, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 13}));
}

TEST(TavrinSignalling, LengthRules) {
    // The block variants 1, 3, 5 and 7 are refused even one byte too long, while the segment
    // variants 2, 4 and 6 and the report 16 accept extra bytes: 60 passes for type 4 although its
    // layout ends at 44. Too short is refused for both sorts, and an unknown type such as 249 is
    // refused at full buffer length.
    struct { uint8_t type; int length; bool kept; } cases[] = {
        {1, 40, true},  {1, 41, false}, {1, 39, false}, {2, 41, true},  {2, 40, true},  {2, 39, false},
        {3, 44, true},  {3, 45, false}, {4, 60, true},  {5, 50, true},  {5, 51, false}, {18, 49, false},
        {6, 80, true},  {19, 50, true}, {7, 15, true},  {7, 16, false}, {8, 15, true},  {15, 14, false},
        {16, 20, true}, {16, 14, false}, {10, 197, true}, {10, 196, false}, {9, 1, true}, {249, 300, false},
    };
    // The buffer is as long as the largest length in the table, so the length passed never reaches
    // past the memory behind it.
    uint8_t packet[300] = {};
    for (auto c : cases) {
        packet[0] = c.type;
        // The function answers whether to ignore a packet, so zero means it is kept.
        EXPECT_EQ(tav_client_is_ignore_packet(packet, c.length) == 0, c.kept)
            << "type " << int(c.type) << ", " << c.length << " bytes";
    }
}

TEST(TavrinBitmaps, Helpers) {
    // Bit 0 is the highest bit of byte 0. Unit 9 is thus in byte 9 / 8 = 1 under the mask 0x80 >>
    // 1 = 0x40. Setting or clearing a bit returns its value from before, which is how a caller can
    // tell a unit that is new from one it already had.
    uint8_t map[25] = {};
    EXPECT_EQ(tav_client_is_empty_bitmap(map, 25), 1);
    EXPECT_EQ(tav_client_write_to_bitmap(map, 0), 0);
    EXPECT_EQ(tav_client_write_to_bitmap(map, 0), 1);
    EXPECT_EQ(map[0], 0x80);
    tav_client_write_to_bitmap(map, 9);
    EXPECT_EQ(map[1], 0x40);
    // A bitmap with bits set gives -1, not 0, so the result has to be compared with 1; used
    // directly as a condition it would be true in both cases.
    EXPECT_EQ(tav_client_is_empty_bitmap(map, 25), -1);
    EXPECT_EQ(tav_client_count_ones(map, 25), 2);
    // The count covers the full 200 bits of the map: 200 less the two set bits is 198.
    EXPECT_EQ(tav_client_count_zeros(map), 198);
    EXPECT_EQ(tav_client_clear_to_bitmap(map, 9), 1);
    EXPECT_EQ(tav_client_clear_to_bitmap(map, 9), 0);
    // The position counts from the highest bit: 0xbf is 10111111 and gives 1, 0xfe is 11111110 and
    // gives 7. A full byte has no such position and gives -1.
    struct { uint8_t byte; int zero; } zeros[] = {{0xff, -1}, {0x00, 0}, {0x80, 1}, {0xfe, 7}, {0xbf, 1}};
    for (auto z : zeros) EXPECT_EQ(tav_client_get_zerobit_loc(z.byte), z.zero) << int(z.byte);
    memset(map, 0xff, 25);
    EXPECT_EQ(tav_client_get_zerobit_loc_in_map(map, 25), -1);
    EXPECT_EQ(tav_client_find_fin(map, 200), 255) << "every unit present: nothing to mark last";
    map[12] = 0xfd;  // unit 102 missing
    // This search returns the index of the byte that has a free bit, not the number of the unit.
    // Byte 12 is 0xfd, or 11111101, whose zero is at bit 6, and 12 * 8 + 6 = 102 is what the next
    // call finds.
    EXPECT_EQ(tav_client_get_zerobit_loc_in_map(map, 25), 12);
    EXPECT_EQ(tav_client_find_fin(map, 200), 102);
    // The second argument bounds the search: with 100 units, unit 102 lies outside and the answer
    // is 255, meaning none. That value cannot be mistaken for a unit, since units end at 199.
    EXPECT_EQ(tav_client_find_fin(map, 100), 255);
    memset(map, 0, 25);
    // With nothing present the last missing unit is the last unit of the block, here 3 - 1 = 2. A
    // sender marks this unit as the final one.
    EXPECT_EQ(tav_client_find_fin(map, 3), 2);
    // A segment has 200 blocks, so 198 steps to 199 within segment 4, and the next step wraps the
    // block to 0 and carries into segment 5. Both values are changed through their pointers.
    uint32_t segment = 4;
    uint8_t block = 198;
    tav_client_inc_cid_sid(&segment, &block);
    EXPECT_EQ(block, 199);
    tav_client_inc_cid_sid(&segment, &block);
    EXPECT_EQ(segment, 5u);
    EXPECT_EQ(block, 0);
}

TEST_F(TavrinTransfer, PacketsInTheWrongStateChangeNothing) {
    ContentAdd a;
    a.mode = TAV_META_RX;
    a.path = dir_.Path("in.bin");
    ASSERT_NE(AddContent(a), nullptr);
    // The response is full length and comes from the address it names in bytes 8 to 11. It would
    // otherwise be dropped for its size or its sender, and the test would say nothing about the
    // state.
    uint8_t resp[TAV_IDLS_RESP_LEN] = {6, 0x07, 0x07, 0, 0, 0, 0, 0, 127, 0, 0, 1};
    mc.fsm_status = TAVRIN_WAIT_P2P_DATA;
    tav_client_process_signaling(resp, sizeof resp, Ip("127.0.0.1"));
    EXPECT_EQ(mc.fsm_status.load(), TAVRIN_WAIT_P2P_DATA);
    EXPECT_TRUE(signalling_.Drain(100).empty()) << "no ack";

    uint8_t idls[TAV_IDLS_REQ_LEN] = {4, 0x07, 0x07};
    mc.fsm_status = TAVRIN_P2P_RECV;
    tav_client_process_signaling(idls, sizeof idls, Ip("127.0.0.1"));
    EXPECT_EQ(mc.fsm_status.load(), TAVRIN_P2P_RECV);

    // A request from this phone's own address, and an ack nobody waits for.
    uint8_t req[TAV_REQ_LEN] = {2, 0x07, 0x07};
    mc.fsm_status = TAVRIN_INIT;
    tav_client_process_signaling(req, sizeof req, Ip("10.9.0.1"));
    EXPECT_EQ(mc.fsm_status.load(), TAVRIN_INIT);
    uint8_t ack[TAV_IDLS_ACK_LEN] = {8};
    tav_client_process_signaling(ack, sizeof ack, Ip("127.0.0.1"));
    EXPECT_EQ(mc.fsm_status.load(), TAVRIN_INIT);
    std::lock_guard<std::recursive_mutex> hold(g_fsm_mutex);
    // An ack that arrives when none is awaited leaves the state alone but is still counted. The
    // counter is read under g_fsm_mutex like the other fields of g_xfer, while fsm_status is
    // atomic and is read without it.
    EXPECT_EQ(g_xfer.late_acks, 1);
}

TEST_F(TavrinTransfer, HolderAnswersAndStartsOnlyWhenTheExchangeHasTimeLeft) {
    const std::string file = dir_.Path("out.bin");
    // The content keeps the default size of ContentAdd, and the file has to match it, because
    // adding a shared file of another size is refused. 2932 bytes make two full units of 1416 and
    // one of 100.
    ASSERT_TRUE(testsupport::WriteFile(file, Pattern(2932, 1)));
    ContentAdd a;
    a.path = file;
    ASSERT_NE(AddContent(a), nullptr);
    const uint8_t mac[6] = {2, 0, 0, 0, 0, 2};
    uint8_t zero[25] = {};
    uint8_t req[TAV_REQ_LEN];
    tav_client_form_request(req, 2, kTag, 0, 0, 0, mac, zero);
    for (double waited : {0.1, 0.27}) {
        // The first round ends in TAVRIN_P2P_SEND, so the state is set back before the next
        // request; a holder already busy would not take it.
        mc.fsm_status = TAVRIN_INIT;
        tav_client_process_signaling(req, sizeof req, Ip("127.0.0.1"));
        ASSERT_EQ(mc.fsm_status.load(), TAVRIN_WAIT_IDLS_ACK);
        std::vector<std::vector<uint8_t>> resp = signalling_.Drain(200);
        ASSERT_EQ(resp.size(), 1u);
        EXPECT_EQ(resp[0][0], 6);
        EXPECT_EQ(resp[0].size(), size_t(TAV_IDLS_RESP_LEN));
        {
            std::lock_guard<std::recursive_mutex> hold(g_fsm_mutex);
            EXPECT_EQ(g_xfer.req_info.kind, 2);
            EXPECT_EQ(g_xfer.req_info.peer_ip, Ip("127.0.0.1"));
            // Moving the start of the exchange into the past replaces a real wait, so the time
            // left does not depend on how fast the test runs: 200 ms in the first round and 30 ms
            // in the second, less whatever the channel switch takes.
            g_xfer.idls_req_time = tav_client_now() - waited;
        }
        uint8_t ack[TAV_IDLS_ACK_LEN];
        // The ack is derived from the response actually received, so its MAC bytes are right and
        // the sender's address is the only difference between the two deliveries below.
        tav_client_form_idls_ack_struct(ack, resp[0].data());
        // Another host's ack is not this exchange's.
        tav_client_process_signaling(ack, sizeof ack, Ip("127.0.0.2"));
        EXPECT_EQ(mc.fsm_status.load(), TAVRIN_WAIT_IDLS_ACK);
        tav_client_process_signaling(ack, sizeof ack, Ip("127.0.0.1"));
        // 300 ms per exchange: 0.1 s used leaves enough, 0.27 s (and the switch time) not.
        EXPECT_EQ(mc.fsm_status.load(), waited < 0.2 ? TAVRIN_P2P_SEND : TAVRIN_INIT) << waited;
        // The timer has to be running in both outcomes, since it is what moves the state machine
        // on: after a refused start it leads to the next request round.
        EXPECT_TRUE(tav_client_is_timer_on());
    }
}

TEST_F(TavrinTransfer, ThirtyOneRequestsWithoutDataReturnToChannelThirteen) {
    {
        std::lock_guard<std::recursive_mutex> hold(g_fsm_mutex);
        g_xfer.cur_channel = 6;
    }
    for (int i = 1; i <= 31; ++i) {
        // Each call makes one request round and adds one to req_since_data, as no data ever
        // arrives.
        tav_client_handle_fsm();
        std::lock_guard<std::recursive_mutex> hold(g_fsm_mutex);
        // The limit is passed by the 31st round, not reached at the 30th: after 30 the counter
        // stands at 30 and the channel is still 6. The next round sets the counter to 0 and the
        // channel to 13.
        if (i == 30) {
            EXPECT_EQ(g_xfer.req_since_data, 30);
            EXPECT_EQ(g_xfer.cur_channel, 6);
        }
    }
    std::lock_guard<std::recursive_mutex> hold(g_fsm_mutex);
    EXPECT_EQ(g_xfer.req_since_data, 0);
    EXPECT_EQ(g_xfer.cur_channel, 13);
    EXPECT_EQ(mc.all_done.load(), 1) << "nothing to ask for";
}

TEST_F(TavrinTransfer, UnitsOfOneBlockLandInTheFileOnceAndFromThePeerOnly) {
    const testsupport::Bytes data = Pattern(2932, 2);
    ContentAdd a = Receiving("in.bin");
    tav_meta* m = AddContent(a);
    ASSERT_NE(m, nullptr);
    ExchangeWith("127.0.0.1");
    mc.fsm_status = TAVRIN_WAIT_P2P_DATA;
    // Feed returns 0 while units are missing and 1 for the unit that completes the content. The
    // first unit accepted also moves the state from waiting to receiving.
    EXPECT_EQ(Feed(Unit(11, data, 0, 0, false), "127.0.0.1"), 0);
    EXPECT_EQ(mc.fsm_status.load(), TAVRIN_P2P_RECV);
    // The false unit 1 comes before the true one on purpose. If it were taken, its bit would be
    // set, the true unit would count as a duplicate, and the 0xee bytes would remain in the file
    // compared at the end.
    std::vector<uint8_t> forged = Unit(11, testsupport::Bytes(2932, 0xee), 0, 1, false);
    EXPECT_EQ(Feed(forged, "127.0.0.9"), 0) << "another host's unit";
    EXPECT_EQ(Feed(Unit(11, data, 0, 1, false), "127.0.0.1"), 0);
    EXPECT_EQ(Feed(Unit(11, data, 0, 1, false), "127.0.0.1"), 0);  // twice
    // Two units of 1416 bytes make 2832. The repeated unit finds its bit already set and adds
    // nothing.
    EXPECT_EQ(m->stats.bytes_recv, 2832u) << "a unit already present does not count";
    EXPECT_EQ(Feed(Unit(11, data, 0, 2, true), "127.0.0.1"), 1) << "the content is complete";
    // Messages to the app wait in an outbox until it is flushed, so without this call the progress
    // message looked for below would not have been sent yet.
    tav_client_flush_app_outbox();
    EXPECT_EQ(m->stats.bytes_recv, 2932u);
    EXPECT_TRUE(m->stats.down_complete);
    EXPECT_EQ(m->sbm[0][0] & 0x80, 0x80);
    EXPECT_EQ(mc.fsm_status.load(), TAVRIN_INIT);
    // The holder hears how the exchange ended: no unit missing, three taken.
    std::vector<std::vector<uint8_t>> fin;
    for (auto& p : signalling_.Drain(200))
        if (p[0] == 15) fin.push_back(p);
    ASSERT_EQ(fin.size(), 1u);
    // Byte 3 is the number of units missing and bytes 4 to 7 the number taken, as laid out by
    // tav_client_form_idls_ack_data_struct.
    EXPECT_EQ(fin[0], (std::vector<uint8_t>{15, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 13}));
    std::vector<std::vector<uint8_t>> progress = ToApp(116);
    ASSERT_EQ(progress.size(), 1u);
    // A 6-byte header comes before the 21-byte body. Body bytes 10 and 11 are the low end of a
    // count written high byte first: 0x0b * 256 + 0x74 = 2816 + 116 = 2932.
    EXPECT_EQ(progress[0].size(), 6u + 21);
    EXPECT_EQ(progress[0][6 + 10], 0x0b);  // 2932 received
    EXPECT_EQ(progress[0][6 + 11], 0x74);
    Finish();
    EXPECT_EQ(testsupport::ReadFile(a.path), data);
}

// A receiver that stops midway leaves nothing under the content's name; a new one that
// finds the content there whole reports it complete and asks nobody for it.
TEST_F(TavrinTransfer, AReceivedContentTakesItsNameWhenWholeAndIsNotFetchedAgain) {
    const testsupport::Bytes data = Pattern(2932, 7);
    ContentAdd a = Receiving("in.bin");
    tav_meta* m = AddContent(a);
    ASSERT_NE(m, nullptr);
    ExchangeWith("127.0.0.1");
    mc.fsm_status = TAVRIN_WAIT_P2P_DATA;
    Feed(Unit(11, data, 0, 0, false), "127.0.0.1");
    Feed(Unit(11, data, 0, 1, false), "127.0.0.1");
    EXPECT_NE(access(a.path.c_str(), F_OK), 0) << "two units of three are not the content";
    Feed(Unit(11, data, 0, 2, true), "127.0.0.1");
    tav_client_flush_app_outbox();
    EXPECT_EQ(testsupport::ReadFile(a.path), data) << "finished by its last unit";
    EXPECT_EQ(ToApp(138).size(), 1u);
    Finish();
    EXPECT_EQ(testsupport::ReadFile(a.path), data);
    // While units are arriving the data is under a hidden name in the same folder, the content's
    // name with a dot before it and .part behind. Once the content is whole this name must be
    // gone.
    EXPECT_NE(access(dir_.Path(".in.bin.part").c_str(), F_OK), 0);
    EXPECT_EQ(ToApp(138).size(), 1u);

    tav_client_mutex_lock_related_meta();
    // Emptying the list throws away the bitmaps in memory while the file stays on disk. When the
    // same content is added again, its completeness can only be learned from that file.
    tav_api_sa_meta_manager_del_all(&meta_list);
    tav_client_mutex_unlock_related_meta();
    // Packets left from the first download are read away here, so that the silence checked below
    // is about the second add alone.
    signalling_.Drain(100);
    m = AddContent(a);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->completed);
    EXPECT_EQ(m->stats.bytes_recv, 2932u);
    EXPECT_EQ(ToApp(138).size(), 2u) << "reported complete at once";
    Finish();
    tav_client_mutex_lock_related_meta();
    tav_client_send_tavrin_request_broadcast();
    tav_client_mutex_unlock_related_meta();
    EXPECT_TRUE(signalling_.Drain(200).empty()) << "nothing asked for";
    EXPECT_EQ(testsupport::ReadFile(a.path), data);
}

// What a third host sends to take over a download: responses naming itself or the holder,
// for the block asked or another, then units by datagram and on a data connection.
TEST_F(TavrinTransfer, OnlyTheHolderAskedStartsAnExchangeAndSendsItsUnits) {
    const testsupport::Bytes data = Pattern(2932, 6);
    ContentAdd a = Receiving("in.bin");
    tav_meta* m = AddContent(a);
    ASSERT_NE(m, nullptr);
    // Builds a response by hand with the address it names chosen apart from the address it is
    // later sent from. Segment bytes 4 to 7 stay zero, and the MAC goes in by memcpy with an
    // explicit length because its leading zero bytes would end a string copy at once.
    auto response = [](uint8_t type, const char* named, int block) {
        uint8_t p[TAV_IDLS_RESP_LEN] = {type, uint8_t(kTag >> 8), uint8_t(kTag), uint8_t(block)};
        uint32_t ip = Ip(named);
        memcpy(p + 8, &ip, 4);
        memcpy(p + 19, "\0\0\0\0\x01", 5);  // this phone's MAC, bytes 1..5
        p[24] = 13;
        return std::vector<uint8_t>(p, p + sizeof p);
    };
    auto offer = [&](const std::vector<uint8_t>& p, const char* from) {
        // Starting from TAVRIN_INIT each time keeps one offer from influencing the next: any other
        // state returned means this very response was accepted.
        mc.fsm_status = TAVRIN_INIT;
        tav_client_process_signaling(p.data(), int(p.size()), Ip(from));
        return mc.fsm_status.load();
    };
    // Before this phone asked for anything.
    EXPECT_EQ(offer(response(6, "127.0.0.9", 0), "127.0.0.9"), TAVRIN_INIT);
    EXPECT_EQ(offer(response(6, "127.0.0.1", 0), "127.0.0.1"), TAVRIN_INIT) << "nothing asked yet";
    tav_client_mutex_lock_related_meta();
    // The request round walks the content list by meta_count and meta_cursor, so both are set
    // before the direct call, under the same lock that guards the list.
    meta_count = tav_api_sa_meta_manager_get_num(meta_list);
    meta_cursor = 0;
    tav_client_send_tavrin_request_broadcast();
    tav_client_mutex_unlock_related_meta();
    std::vector<std::vector<uint8_t>> asked = signalling_.Drain(200);
    ASSERT_EQ(asked.size(), 1u) << "the request goes to the holder";
    EXPECT_EQ(asked[0][0], 2);
    struct { uint8_t type; const char* named; const char* from; int block; } refused[] = {
        {6, "127.0.0.9", "127.0.0.9", 0},   // a host that holds nothing, naming itself
        {6, "127.0.0.1", "127.0.0.9", 0},   // naming the holder
        {19, "127.0.0.9", "127.0.0.9", 0},  // broadcast, to this phone
        {19, "127.0.0.9", "127.0.0.9", 1},  // broadcast, for another requester's block
        {6, "127.0.0.1", "127.0.0.1", 1},   // the holder, for a block not asked
    };
    for (auto r : refused) {
        std::vector<uint8_t> p = response(r.type, r.named, r.block);
        // Rows for block 1 also get a foreign requester MAC, so they look like answers to somebody
        // else's request.
        if (r.block == 1) memset(p.data() + 19, 0x77, 5);
        EXPECT_EQ(offer(p, r.from), TAVRIN_INIT) << int(r.type) << " naming " << r.named << " from " << r.from;
    }
    EXPECT_TRUE(signalling_.Drain(100).empty()) << "no ack to anyone";
    // The forged units change nothing once the holder's exchange runs.
    EXPECT_EQ(offer(response(6, "127.0.0.1", 0), "127.0.0.1"), TAVRIN_WAIT_P2P_DATA);
    std::vector<std::vector<uint8_t>> ack = signalling_.Drain(200);
    ASSERT_EQ(ack.size(), 1u);
    EXPECT_EQ(ack[0][0], 8);
    const testsupport::Bytes forged(2932, 0xee);
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(Feed(Unit(12, forged, 0, u, u == 2), "127.0.0.9"), 0);
        // The vector from Unit is a temporary that lives until the call returns, so the pointer
        // passed stays valid for as long as the handler runs.
        EXPECT_EQ(tav_client_data_recv_process(99, 12, Unit(12, forged, 0, u, u == 2).data(), TAV_DATA_UNIT_LEN,
                                               Ip("127.0.0.9")), 0);
    }
    EXPECT_EQ(m->stats.bytes_recv, 0u);
    std::vector<uint8_t> other = Unit(11, data, 0, 0, false);
    // Byte 3 is the block number. Tag, sender and payload are those of a valid unit, so the block
    // alone is the reason for the refusal.
    other[3] = 1;
    EXPECT_EQ(Feed(other, "127.0.0.1"), 0) << "a datagram unit of a block not asked";
    EXPECT_EQ(m->stats.bytes_recv, 0u);
    for (int u = 0; u < 3; ++u)
        tav_client_data_recv_process(99, 12, Unit(12, data, 0, u, u == 2).data(), TAV_DATA_UNIT_LEN, Ip("127.0.0.1"));
    EXPECT_TRUE(m->stats.down_complete);
    Finish();
    EXPECT_EQ(testsupport::ReadFile(a.path), data);
}

TEST_F(TavrinTransfer, StreamedContentFillsPartialFilesAndStartsThePlayer) {
    // 51 blocks: two partial files, the second holding one block.
    const size_t size = 51 * TAV_BLOCK_BYTES - 1000;
    const testsupport::Bytes data = Pattern(size, 3);
    ContentAdd a;
    a.mode = TAV_META_RX;
    a.svckind = 1;
    a.path = dir_.Path("clip 1.mp4");
    SetContentSize(&a, size);
    tav_meta* m = AddContent(a);
    ASSERT_NE(m, nullptr);
    // The last block has 283200 - 1000 = 282200 bytes: 199 full units of 1416 take 281784 and unit
    // 199 carries the other 416. The index counts from zero, hence the + 1 in the lambda.
    int last_unit = a.pid_end;
    auto feed_block = [&](int b) {
        int n = b == 50 ? last_unit + 1 : 200;
        for (int u = 0; u < n; ++u)
            tav_client_data_recv_process(99, 12, Unit(12, data, b, u, u == n - 1).data(), TAV_DATA_UNIT_LEN,
                                         Ip("127.0.0.1"));
    };
    ExchangeWith("127.0.0.1");
    for (int b = 0; b < 4; ++b) feed_block(b);
    tav_client_mutex_lock_related_meta();
    meta_cursor = 0;
    // The current block is brought up to date before measuring, because the measurement works from
    // it. With blocks 0 to 3 in, it is 4. The cursor chooses the content both calls work on, and
    // both run under the meta lock.
    tav_client_update_cid_sid();
    EXPECT_EQ(m->cur_sid, 4);
    tav_client_do_measurement();
    tav_client_mutex_unlock_related_meta();
    tav_client_flush_app_outbox();
    std::vector<std::vector<uint8_t>> play = ToApp(117);
    ASSERT_EQ(play.size(), 1u) << "more than 3 blocks in";
    ASSERT_EQ(play[0].size(), 6u + 1026);
    const std::string url = "http://127.0.0.1:0/clip+1.mp4";
    // The body starts with the length of the URL in two bytes, high byte first, and the URL
    // follows at body byte 2. The field has a fixed size, so the length and not the message size
    // says where the URL ends. The space in the file name becomes a plus sign.
    EXPECT_EQ(play[0][6] << 8 | play[0][7], int(url.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(play[0].data()) + 8, url.size()), url);
    for (int b = 4; b <= 50; ++b) feed_block(b);
    EXPECT_TRUE(m->stats.down_complete);
    tav_client_mutex_lock_related_meta();
    tav_client_update_cid_sid();
    tav_client_mutex_unlock_related_meta();
    tav_client_flush_app_outbox();
    testsupport::Bytes first = testsupport::ReadFile(a.path + "_p_0");
    testsupport::Bytes second = testsupport::ReadFile(a.path + "_p_1");
    // A partial file holds 50 blocks of 200 units of 1416 bytes: 50 * 283200 = 14160000. Joined in
    // order, the two files must give the content with no gap or overlap.
    EXPECT_EQ(first.size(), 14160000u);
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(first, data);
}

// A long streamed content has many partial files; only a few are open at a time, and
// each unit still lands in its own.
TEST_F(TavrinTransfer, StreamedContentKeepsOnlyAFewPartialFilesOpen) {
    auto open_files = [] {
        int n = 0;
        // fcntl fails for a descriptor that is not open, so each successful call adds one.
        // Comparing against the count taken before the add leaves out descriptors opened by the
        // fixture.
        for (int fd = 0; fd < 4096; ++fd) n += fcntl(fd, F_GETFD) != -1;
        return n;
    };
    ContentAdd a = Receiving("long.ts");
    a.svckind = 1;
    SetContentSize(&a, 20 * 50 * uint64_t(TAV_BLOCK_BYTES));  // 20 partial files
    int before = open_files();
    tav_meta* m = AddContent(a);
    ASSERT_NE(m, nullptr);
    EXPECT_LE(open_files(), before + 1) << "the content file alone";
    ExchangeWith("127.0.0.1");
    std::vector<uint8_t> unit(TAV_DATA_UNIT_LEN);
    for (int part = 0; part < 10; ++part) {
        // Takes the first block of each partial file. Part 4 is block 200, sent as block 0 of
        // segment 1; part 9 is block 450, sent as block 50 of segment 2.
        int block = part * 50;
        // The fill covers the header as well, so the header bytes must be written after it. A
        // different value for each part makes a unit stored in the wrong file visible.
        std::fill(unit.begin(), unit.end(), uint8_t(0x40 + part));
        unit[0] = 12;
        unit[1] = uint8_t(kTag >> 8);
        unit[2] = uint8_t(kTag);
        unit[3] = uint8_t(block % 200);
        unit[4] = 0;
        unit[5] = 0;
        tav_util_put_be32(unit.data() + 6, uint32_t(block / 200));
        tav_client_data_recv_process(99, 12, unit.data(), TAV_DATA_UNIT_LEN, Ip("127.0.0.1"));
        // At most four partial files may be open beside the content file, so from the fifth part
        // on an earlier one has to be closed.
        EXPECT_LE(open_files(), before + 1 + 4) << part;
    }
    for (int part = 0; part < 10; ++part) {
        testsupport::Bytes got = testsupport::ReadFile(a.path + "_p_" + std::to_string(part));
        ASSERT_GE(got.size(), size_t(TAV_UNIT_PAYLOAD)) << part;
        EXPECT_EQ(testsupport::Bytes(got.begin(), got.begin() + TAV_UNIT_PAYLOAD),
                  testsupport::Bytes(TAV_UNIT_PAYLOAD, uint8_t(0x40 + part)))
            << part;
    }
}

TEST_F(TavrinTransfer, UdpSenderSendsTheMissingUnitsAndTheLastOneTwice) {
    const testsupport::Bytes data = Pattern(2932, 4);
    const std::string file = dir_.Path("out.bin");
    ASSERT_TRUE(testsupport::WriteFile(file, data));
    ContentAdd a;
    a.path = file;
    tav_meta* m = AddContent(a);
    ASSERT_NE(m, nullptr);
    tav_req_data_info item{};
    item.kind = 1;
    item.peer_ip = Ip("127.0.0.1");
    item.app_tag = kTag;
    item.unit_interval = 0.0005;
    std::vector<uint8_t> unit(TAV_DATA_UNIT_LEN), block(TAV_BLOCK_BYTES);
    mc.fsm_status = TAVRIN_P2P_SEND;
    ASSERT_EQ(tav_client_send_one_seg_pkt_data(&item, m, unit.data(), block.data()), 0);
    std::vector<std::vector<uint8_t>> got = data_.Drain();
    ASSERT_EQ(got.size(), 4u);
    const int units[] = {0, 1, 2, 2};
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), size_t(TAV_DATA_UNIT_LEN));
        EXPECT_EQ(got[i][0], 11);
        EXPECT_EQ(got[i][4], units[i]);
        EXPECT_EQ(got[i][5], units[i] == 2 ? 1 : 0);
        EXPECT_EQ(got[i], Unit(11, data, 0, units[i], units[i] == 2));
    }
    // The requester has units 0 and 2: only unit 1 goes, marked last.
    item.bitmap[0] = 0xa0;
    // 0xa0 is 10100000, and units past 2 do not exist in this content, so unit 1 is both the only
    // and the last one missing. Being the last it goes out twice, which gives two datagrams.
    ASSERT_EQ(tav_client_send_one_seg_pkt_data(&item, m, unit.data(), block.data()), 0);
    got = data_.Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], Unit(11, data, 0, 1, true));
    // A requester with every unit gets nothing.
    memset(item.bitmap, 0xff, 25);
    ASSERT_EQ(tav_client_send_one_seg_pkt_data(&item, m, unit.data(), block.data()), 0);
    EXPECT_TRUE(data_.Drain(100).empty());
}

// The exchange's time running out while a data connection carries a block ends the
// exchange at that block's end, not inside it.
TEST_F(TavrinTransfer, DataConnectionSenderEndsAnExchangeOnlyAtABlocksEnd) {
    const std::string file = dir_.Path("out.bin");
    ASSERT_TRUE(testsupport::WriteFile(file, Pattern(3 * TAV_BLOCK_BYTES, 8)));
    ContentAdd a;
    a.path = file;
    SetContentSize(&a, 3 * TAV_BLOCK_BYTES);
    tav_meta* m = AddContent(a);
    ASSERT_NE(m, nullptr);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    {
        std::lock_guard<std::mutex> hold(g_content_tcp_mutex);
        // The sender finds its connection in the content's list by the peer's address and the
        // kind. The list is changed under g_content_tcp_mutex.
        ASSERT_NE(tav_client_insert_tcp_data_sock_for_receiver(&m->tcp_list, pair[0], Ip("127.0.0.1"),
                                                                TAV_TCP_KIND_SEND_DATA),
                  nullptr);
    }
    tav_req_data_info item{};
    item.kind = 2;
    item.peer_ip = Ip("127.0.0.1");
    item.app_tag = kTag;
    mc.fsm_status = TAVRIN_P2P_SEND;
    std::vector<int> blocks;
    // The block is read on a second thread because it can be larger than the socket's buffer; with
    // nobody reading, the sender would block in its write.
    std::thread reader([&] {
        std::vector<uint8_t> unit(TAV_DATA_UNIT_LEN);
        // A stream keeps no unit borders, so MSG_WAITALL collects a full unit for each pass. A
        // short read or the end of the stream ends the loop.
        while (recv(pair[1], unit.data(), unit.size(), MSG_WAITALL) == ssize_t(unit.size())) {
            blocks.push_back(unit[3]);
            // The timer ends the exchange ten units into the block.
            if (blocks.size() == 10) tav_client_set_fsm_status("test", TAVRIN_IDLS_EXPIRE);
        }
    });
    std::vector<uint8_t> unit(TAV_DATA_UNIT_LEN), block(TAV_BLOCK_BYTES);
    // The result is 1 because the exchange was ended, where a sender that ran to its normal end
    // returns 0.
    EXPECT_EQ(tav_client_send_one_seg_pkt_data(&item, m, unit.data(), block.data()), 1);
    // Closing the write side is what ends the reader's loop, and only after the join may this
    // thread look at the vector the reader filled.
    shutdown(pair[0], SHUT_WR);
    reader.join();
    close(pair[1]);
    EXPECT_EQ(blocks, std::vector<int>(200, 0)) << "the whole of block 0, and nothing of block 1";
}

TEST_F(TavrinTransfer, DataConnectionsWriteOnlyFromTheContentsHolder) {
    const testsupport::Bytes data = Pattern(2932, 5);
    ContentAdd a;
    a.mode = TAV_META_RX;
    a.path = dir_.Path("in.bin");
    tav_meta* m = AddContent(a);
    ASSERT_NE(m, nullptr);
    ExchangeWith("127.0.0.1");
    // The same three units from a host that holds nothing, then from the holder.
    for (const char* from : {"10.9.0.7", "127.0.0.1"}) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        for (int u = 0; u < 3; ++u) {
            std::vector<uint8_t> unit = Unit(12, data, 0, u, u == 2);
            ASSERT_EQ(write(pair[1], unit.data(), unit.size()), ssize_t(unit.size()));
        }
        // The handler runs on this same thread and reads until the stream ends. Without the
        // shutdown it would wait for a fourth unit forever.
        shutdown(pair[1], SHUT_WR);
        auto* param = static_cast<tav_tcp_client_param*>(malloc(sizeof(tav_tcp_client_param)));
        *param = {pair[0], Ip(from), 0};
        tav_client_handle_tcp_client(param);
        close(pair[1]);
        EXPECT_EQ(m->stats.bytes_recv, strcmp(from, "127.0.0.1") == 0 ? 2932u : 0u) << from;
    }
    EXPECT_TRUE(m->stats.down_complete);
    Finish();
    EXPECT_EQ(testsupport::ReadFile(a.path), data);
}

TEST_F(TavrinTransfer, UnitsPastFourGibibytesLandAtTheirPlace) {
    ContentAdd a;
    a.mode = TAV_META_RX;
    a.path = dir_.Path("big.bin");
    // A segment is 200 * 200 * 1416 = 56640000 bytes, so the last unit starts at 90 * 56640000 =
    // 5097600000. An offset cut to 32 bits would be 802632704 and put the unit inside the content
    // instead of at its end.
    const uint64_t size = 90 * 56640000ull + 700;  // 5.1 GB, a sparse file here
    SetContentSize(&a, size);
    tav_meta* m = AddContent(a);
    ASSERT_NE(m, nullptr);
    std::vector<uint8_t> unit(TAV_DATA_UNIT_LEN, 0x5c);
    unit[0] = 12;
    unit[1] = uint8_t(kTag >> 8);
    unit[2] = uint8_t(kTag);
    unit[3] = a.sid_end;
    unit[4] = a.pid_end;
    unit[5] = 1;
    tav_util_put_be32(unit.data() + 6, a.cid_end);
    ExchangeWith("127.0.0.1");
    tav_client_data_recv_process(99, 12, unit.data(), int(unit.size()), Ip("127.0.0.1"));
    // The packet has a full payload, but only 700 bytes of it belong to the content. Both the
    // count and the file size checked below must stop there.
    EXPECT_EQ(m->stats.bytes_recv, 700u);
    char receiving[4200];
    tav_client_receiving_path(m, receiving, sizeof receiving);
    // The data may still be in the stream's buffer, and neither stat nor the second FILE opened on
    // the path would see it.
    fflush(m->stream);
    struct stat st;
    ASSERT_EQ(stat(receiving, &st), 0);
    EXPECT_EQ(uint64_t(st.st_size), size);
    FILE* f = fopen(receiving, "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fseeko(f, off_t(size - 700), SEEK_SET), 0);
    uint8_t back[700];
    ASSERT_EQ(fread(back, 1, sizeof back, f), sizeof back);
    fclose(f);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 700), std::vector<uint8_t>(700, 0x5c));
}

TEST_F(TavrinTransfer, RequesterFindsAMissingBlockPastTheFirstByteOfTheLastSegment) {
    // Ten blocks, the first eight complete: the next block asked for is 8.
    ContentAdd a;
    a.mode = TAV_META_RX;
    a.path = dir_.Path("ten.bin");
    SetContentSize(&a, 10 * TAV_BLOCK_BYTES);
    tav_meta* m = AddContent(a);
    ASSERT_NE(m, nullptr);
    tav_client_mutex_lock_related_meta();
    // The eight bits are blocks 0 to 7, so the search has to go on into the next byte, although
    // the last segment ends after block 9.
    m->sbm[0][0] = 0xff;
    meta_cursor = 0;
    tav_client_update_cid_sid();
    EXPECT_EQ(m->cur_sid, 8);
    EXPECT_FALSE(m->stats.all_blocks_complete);
    m->sbm[0][1] = 0x80;
    tav_client_update_cid_sid();
    EXPECT_EQ(m->cur_sid, 9);
    // 0xc0 adds blocks 8 and 9. The six lower bits of this byte stand for blocks the content does
    // not have, and must not keep it from counting as complete.
    m->sbm[0][1] = 0xc0;
    tav_client_update_cid_sid();
    EXPECT_TRUE(m->stats.all_blocks_complete);
    tav_client_mutex_unlock_related_meta();
}

TEST_F(TavrinTransfer, ADeletedContentInUseStaysUntilReleased) {
    ContentAdd a;
    a.mode = TAV_META_RX;
    a.path = dir_.Path("in.bin");
    tav_meta* m = AddContent(a);
    ASSERT_NE(m, nullptr);
    tav_client_mutex_lock_related_meta();
    tav_api_sa_meta_manager_add_ref(m);  // a sender or a data connection holds it
    tav_api_sa_meta_manager_reserve_del_all(meta_list, 0xffff);
    // Deletion has two steps: the content is marked first, and the garbage pass removes what is
    // marked and no longer referenced. The reference taken above keeps both the entry and its
    // bitmaps in place through this pass.
    tav_api_sa_meta_manager_garbage(&meta_list);
    EXPECT_EQ(meta_list, m);
    EXPECT_NE(tav_api_sa_meta_manager_get_pbm(m, 0, 0), nullptr) << "its bitmaps are still there";
    tav_api_sa_meta_manager_release(m);
    tav_api_sa_meta_manager_garbage(&meta_list);
    EXPECT_EQ(meta_list, nullptr);
    tav_client_mutex_unlock_related_meta();
}

// The measurement after each request round stores the app's status bits, which the
// status answer (108) reports, and keeps the share of the content up to its current block.
TEST_F(TavrinTransfer, MeasurementKeepsTheAppStatusBitsAndTheDownloadShare) {
    // Runs one measurement round and then asks for the status as the app would. The newest answer
    // is used, and -1 stands for no answer, which no combination of bits equals.
    auto status = [&] {
        tav_client_mutex_lock_related_meta();
        meta_cursor = 0;
        tav_client_update_cid_sid();
        tav_client_do_measurement();
        tav_client_mutex_unlock_related_meta();
        tav_client_flush_app_outbox();
        std::vector<uint8_t> ask = AppMessage(AE_INTF_APP_STATUS_REQ, kTag, {}, 7);
        tav_client_process_ae_signaling(ask.data(), int(ask.size()));
        std::vector<std::vector<uint8_t>> answers = ToApp(EA_INTF_APP_STATUS_RESP);
        return answers.empty() ? -1 : int(answers.back()[6]);
    };
    auto act = [&](uint8_t type, uint32_t ctid) {
        std::vector<uint8_t> b(TAV_META_ACT_BODY_LEN);
        // The content's id goes into body bytes 1 to 4, high byte first; the rest of the body
        // stays zero.
        tav_util_put_be32(&b[1], ctid);
        std::vector<uint8_t> m = AppMessage(type, kTag, b, 8);
        tav_client_process_ae_signaling(m.data(), int(m.size()));
    };
    const size_t size = 3 * TAV_BLOCK_BYTES;
    const testsupport::Bytes data = Pattern(size, 5);
    ContentAdd rx;
    rx.mode = TAV_META_RX;
    rx.path = dir_.Path("in.bin");
    SetContentSize(&rx, size);
    tav_meta* in = AddContent(rx);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(status(), 2 | 1) << "receiving";

    // One block of three in: the receiver is at its second block, all its bytes its own.
    ExchangeWith("127.0.0.1");
    for (int u = 0; u < 200; ++u) Feed(Unit(0, data, 0, u, u == 199), "127.0.0.1");
    // Called for the measurement it makes; the status itself is not looked at here.
    status();
    // The share includes the current block: with block 0 complete the receiver is at block 1, and
    // two blocks of three are 66.7 percent.
    EXPECT_NEAR(in->stats.download_percent, 200.0 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(in->stats.own_ratio, 1.0);
    EXPECT_DOUBLE_EQ(in->stats.joined_ratio, 0.0);

    // A shared content whose units went out long ago adds nothing; one just sent adds 4.
    ContentAdd tx;
    tx.mode = TAV_META_TX;
    tx.ctid = 2;
    tx.path = dir_.Path("out.bin");
    SetContentSize(&tx, size, 10);
    ASSERT_TRUE(testsupport::WriteFile(tx.path, data));
    ASSERT_NE(AddContent(tx), nullptr);
    g_xfer.last_unit_sent = tav_client_now() - 10;
    EXPECT_EQ(status(), 2 | 1);
    g_xfer.last_unit_sent = tav_client_now();
    // In these checks 2 stands for a running receiver and 4 for units sent lately, and 8 joins
    // them only when both hold. A paused receiver shows 16 in place of 2 and a paused shared
    // content adds 32; bit 1 is missing once nothing is moving.
    EXPECT_EQ(status(), 2 | 4 | 8 | 1) << "receiving and sending";
    // Paused, the receiver is no longer measured itself; the shared content's turn reports it.
    act(AE_INTF_PAUSE_META_REQ, rx.ctid);
    EXPECT_EQ(status(), 16 | 4 | 1);
    g_xfer.last_unit_sent = tav_client_now() - 10;
    EXPECT_EQ(status(), 16);
    act(AE_INTF_PAUSE_META_REQ, tx.ctid);
    act(AE_INTF_RESUME_META_REQ, rx.ctid);
    EXPECT_EQ(status(), 2 | 32 | 1) << "the shared content paused";
}

// A shared file that holds only the first part of its content has those blocks marked
// complete and is opened for reading from there. The add itself refuses a shared file of
// another size than the content's (111), so such a file is only ever met here.
TEST_F(TavrinTransfer, PartlyPresentSharedFileMarksItsCompleteBlocks) {
    ContentAdd tx;
    tx.mode = TAV_META_TX;
    tx.path = dir_.Path("part.bin");
    SetContentSize(&tx, 3 * TAV_BLOCK_BYTES + 100);
    ASSERT_TRUE(testsupport::WriteFile(tx.path, Pattern(2 * TAV_BLOCK_BYTES + 5000, 6)));
    std::vector<uint8_t> m = AddContentMessage(tx);
    tav_client_process_ae_signaling(m.data(), int(m.size()));
    std::vector<std::vector<uint8_t>> answers = ToApp(AE_INTF_ADD_META_REQ + 1);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back()[6], 111);

    tav_meta content{};
    snprintf(content.folder, sizeof content.folder, "%s", dir_.Path("").c_str());
    snprintf(content.file_name, sizeof content.file_name, "part.bin");
    content.cid_start = tx.cid_start;
    content.cid_end = tx.cid_end;
    content.sid_end = tx.sid_end;
    content.pid_end = tx.pid_end;
    content.epsize = tx.epsize;
    content.total_size = 3 * TAV_BLOCK_BYTES + 100;
    // A zeroed struct would say descriptor 0, which is a valid one, so the field is set to -1 to
    // mean that nothing is open.
    content.fd = -1;
    EXPECT_EQ(tav_client_load_library_file(&content, 1), 0);
    // 0xc0 is the two highest bits, blocks 0 and 1. The 5000 bytes that follow are only part of
    // block 2, which therefore stays unmarked, and the load still returns 0.
    EXPECT_EQ(content.sbm[0][0], 0xc0) << "the first two blocks";
    EXPECT_NE(content.stream, nullptr);
    if (content.stream != nullptr) fclose(content.stream);
}
