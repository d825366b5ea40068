/*
 * Checks the ICMP echo helpers: the byte layout and checksum of the request, the sequence counter,
 * and which received packets count as the answer to a given identifier and sequence, with or
 * without an IPv4 header in front. It ends with a live probe against loopback. Reply builds
 * packets for the parser and Cut truncates them.
 */
#include "link/echo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "link/timing.h"
#include "tests/support/bytes.h"

namespace prn {
namespace {

using test::Bytes;

TEST(EchoRequest, LayoutAndChecksum) {
    uint8_t m[kEchoMessageSize];
    BuildEchoRequest(m, 0x1234, 0x0001, 0xAABBCCDD);
    // Type 8 and code 0 mark an ICMP echo request.
    EXPECT_EQ(m[0], 8);
    EXPECT_EQ(m[1], 0);
    // The identifier, the sequence and the 32-bit value are stored low byte first, at offsets 4 to
    // 11.
    EXPECT_TRUE(test::SameBytes({m + 4, 8}, Bytes{0x34, 0x12, 0x01, 0x00, 0xDD, 0xCC, 0xBB, 0xAA}));
    for (size_t i = 12; i < kEchoMessageSize; ++i) EXPECT_EQ(m[i], 0);
    // A correct internet checksum makes the whole message sum to zero.
    EXPECT_EQ(InternetChecksum(m, sizeof m), 0);
}

TEST(EchoRequest, SequenceCounterCountsUp) {
    const uint16_t a = NextEchoSequence();
    const uint16_t b = NextEchoSequence();
    // The values are compared as uint16_t, so a wrap from 65535 to 0 also passes.
    EXPECT_EQ(static_cast<uint16_t>(a + 1), b);
}

Bytes Reply(uint8_t type, uint16_t id, uint16_t seq, size_t ipHeader, size_t extra) {
    Bytes p(ipHeader + 12 + extra, 0);
    if (ipHeader) {
        // Version 4 goes in the high nibble and the header length, in 32-bit words, in the low
        // one: 20 bytes give 0x45 and 24 give 0x46; offset 8 is the TTL.
        p[0] = static_cast<uint8_t>(0x40 | (ipHeader / 4));
        p[8] = 64;
    }
    // Type 0 is an echo reply and type 8 a request, so the type byte alone tells a reply from our
    // own request.
    p[ipHeader] = type;
    p[ipHeader + 4] = static_cast<uint8_t>(id);
    p[ipHeader + 5] = static_cast<uint8_t>(id >> 8);
    p[ipHeader + 6] = static_cast<uint8_t>(seq);
    p[ipHeader + 7] = static_cast<uint8_t>(seq >> 8);
    return p;
}

Bytes Cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

TEST(EchoReply, Matching) {
    struct Case {
        const char* name;
        Bytes packet;
        bool withIp;
        bool accepted;
    } cases[] = {
        {"reply behind an IP header", Reply(0, 7, 9, 20, 32), true, true},
        {"reply behind a longer IP header", Reply(0, 7, 9, 24, 32), true, true},
        {"ping socket reply, no IP header", Reply(0, 7, 9, 0, 32), false, true},
        {"our own request seen on a raw socket", Reply(8, 7, 9, 20, 32), true, false},
        {"other identifier", Reply(0, 8, 9, 20, 32), true, false},
        {"other sequence", Reply(0, 7, 10, 20, 32), true, false},
        {"cut inside the ICMP header", Cut(Reply(0, 7, 9, 20, 0), 25), true, false},
        {"IP header length beyond the packet", Bytes{0x4F, 0, 0, 0}, true, false},
        {"empty", Bytes{}, true, false},
    };
    // A 20-byte IP header followed by only 5 ICMP bytes is rejected, and so is a first byte of
    // 0x4F, which announces a 60-byte header in a 4-byte packet.
    for (const auto& c : cases) {
        const auto a = ParseEchoReply(c.packet.data(), c.packet.size(), c.withIp, 7, 9);
        EXPECT_EQ(a.has_value(), c.accepted) << c.name;
        if (a && c.withIp) {
            EXPECT_EQ(a->ttl, 64) << c.name;
            EXPECT_EQ(a->dataSize, 32) << c.name;
        }
    }
}

TEST(EchoProbe, LoopbackAnswersAndAnInvalidAddressDoesNot) {
    LinkTiming t;
    t.echoTimeoutMs = 300;
    EXPECT_TRUE(RunEchoProbe("127.0.2.1", t));
    // A name under the reserved example domain does not resolve, so it gets no answer.
    EXPECT_FALSE(RunEchoProbe("printer.example", t));
}

}  // namespace
}  // namespace prn
