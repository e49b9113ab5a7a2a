/*
 * Packs byte strings, takes the resulting containers apart and unpacks them again, so that both
 * the round trip and the exact bytes are pinned. Several tests build a container with packed(),
 * strip header and scramble with unscrambledPayload(), and compare the payload with hand-worked
 * bytes or with the items that itemsOf() lists. Others edit a container or build one around a
 * chosen payload with containerOf(), where the CRC fields must match the bytes for unpacking to
 * succeed. The tests share no state and can run in any order.
 */
#include "LzrwTestSupport.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using KELMO::Lzrw;
using namespace lzrw_test;

namespace {

// A stored payload is a four-byte flag word followed by the input itself, so a container that does
// not shrink costs the header plus 4 bytes.
constexpr std::size_t storedOverhead = Lzrw::headerSize + 4;

// A refused container is reported as a non-fatal failure, and the buffer is then returned as
// decompress() left it, so the caller's comparison still runs.
bVect unpacked(const bVect& container) {
    Lzrw lzrw;
    lzrw.assign(container.begin(), container.end());
    EXPECT_TRUE(lzrw.decompress());
    return lzrw;
}

struct Item {
    std::size_t outputPos;
    bool copy;
    // For a copy, offset is the distance back in the output and count the bytes copied; a literal
    // is recorded with offset 0 and count 1.
    unsigned offset, count;
};

// The items of a well-formed packed payload, each with the output position it writes at.
std::vector<Item> itemsOf(const bVect& payload) {
    std::vector<Item> items;
    // The four flag bytes come first and are skipped. The payload must be the packed form: a
    // stored one would be misread as items.
    std::size_t pos = 4, produced = 0;
    unsigned control = 0, bitsLeft = 0;
    while (pos < payload.size()) {
        if (bitsLeft == 0) {
            // A little-endian 16-bit control word precedes each group of up to 16 items. Its
            // lowest bit belongs to the first item, and a set bit means a copy. In a short last
            // group the loop ends with the payload, so the spare bits are never looked at.
            control = payload[pos] | payload[pos + 1] << 8;
            pos += 2;
            bitsLeft = 16;
        }
        if (control & 1) {
            // The high nibble of the first byte holds the top bits of a 12-bit offset, the low
            // nibble the count less one. So 0x0F 0x01 is offset 0x001 and count 16.
            const unsigned offset = (payload[pos] >> 4) << 8 | payload[pos + 1];
            const unsigned count = (payload[pos] & 0xF) + 1;
            items.push_back({produced, true, offset, count});
            produced += count;
            pos += 2;
        } else {
            items.push_back({produced++, false, 0, 1});
            ++pos;
        }
        control >>= 1;
        --bitsLeft;
    }
    return items;
}

} // namespace

TEST(Lzrw, PacksTheKnownExamples) {
    // Control word 0x0002 marks the second item as a copy: one literal, then 16 bytes from offset
    // 1, which overlaps its own output, then 14 literals to fill the group. That gives 31 bytes,
    // so the last one needs a new control word, 0x0000.
    bVect thirtyTwoA = {0, 0, 0, 0, 0x02, 0x00, 0x61, 0x0F, 0x01};
    thirtyTwoA.insert(thirtyTwoA.end(), 14, 0x61);
    thirtyTwoA.insert(thirtyTwoA.end(), {0x00, 0x00, 0x61});
    std::string abc8;
    for (int i = 0; i < 8; ++i)
        abc8 += "abc";
    struct Case {
        const char* name;
        bVect input, payload;
        std::optional<std::uint32_t> unpackedCrc;
    };
    const Case cases[] = {
        {"empty", {}, {1, 0, 0, 0}, 0u},
        {"abcdef", bytesOf("abcdef"), {1, 0, 0, 0, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66}, {}},
        {"abc x 8",
         bytesOf(abc8),
         {0, 0, 0, 0, 0x08, 0x00, 0x61, 0x62, 0x63, 0x0F, 0x03, 0x62, 0x63, 0x61, 0x62, 0x63},
         0x01200F37u},
        {"32 x a", bVect(32, 0x61), thirtyTwoA, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bVect container = packed(c.input);
        // Fatal, because the checks below index into the container at positions that a wrong size
        // could put out of range.
        ASSERT_EQ(container.size(), Lzrw::headerSize + c.payload.size());
        EXPECT_EQ(bVect(container.begin(), container.begin() + 5), bytesOf("KQYV1"));
        EXPECT_EQ(field(container, 9), c.payload.size());
        EXPECT_EQ(unscrambledPayload(container), c.payload);
        // The CRC at 5 covers the payload bytes as they lie in the container, after the scramble;
        // the one at 13 covers the input before packing.
        EXPECT_EQ(field(container, 5),
                  crcOf(bVect(container.begin() + Lzrw::headerSize, container.end())));
        EXPECT_EQ(field(container, 13), crcOf(c.input));
        // The line above takes its expected value from the library's own CRC routine. A literal
        // number also catches a change in that routine.
        if (c.unpackedCrc) {
            EXPECT_EQ(field(container, 13), *c.unpackedCrc);
        }
        EXPECT_EQ(field(container, 17), c.input.size());
        EXPECT_EQ(unpacked(container), c.input);
    }
}

TEST(Lzrw, PacksAGoldenContainerByteForByte) {
    // "Key" and "Emu" share a table slot under the packer's hash, so the second
    // "Key" finds "Emu" there and its copy starts one byte later; another hash,
    // scramble byte or header layout gives other bytes than a settings file holds.
    const bVect input = bytesOf("Key=Value\r\nEmu=Value\r\nKey=Value\r\nEnd=0123456789abcdef\r\n");
    // The 21 header bytes record a payload of 0x32 = 50 bytes and an input of 0x37 = 55. With the
    // scramble undone, the first control word is 0x4000, so 14 literals precede a copy of 8 from
    // offset 11 ("=Value" and the line break). A literal "K" ends that group, and the next begins
    // with a copy of 11 from offset 22.
    const bVect golden = {
        0x4b, 0x51, 0x59, 0x56, 0x31, 0x9e, 0xcc, 0x08, 0x6c, 0x32, 0x00, 0x00, 0x00, 0x79, 0x47, 0x2f,
        0x4e, 0x37, 0x00, 0x00, 0x00, 0xa5, 0xa5, 0xa5, 0xa5, 0xa5, 0xe5, 0xee, 0xc0, 0xdc, 0x98, 0xf3,
        0xc4, 0xc9, 0xd0, 0xc0, 0xa8, 0xaf, 0xe0, 0xc8, 0xd0, 0xa2, 0xae, 0xee, 0xa4, 0xa5, 0xaf, 0xb3,
        0xcb, 0xc1, 0x98, 0x95, 0x94, 0x97, 0x96, 0x91, 0x90, 0x93, 0x92, 0x9d, 0x9c, 0xc4, 0xc7, 0xa5,
        0xa5, 0xc6, 0xc1, 0xc0, 0xc3, 0xa8, 0xaf,
    };
    EXPECT_EQ(packed(input), golden);
    EXPECT_EQ(unpacked(golden), input);
}

TEST(Lzrw, RoundTripsAroundTheTailAndBatchSizes) {
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 40; ++n)
        sizes.push_back(n);
    for (std::size_t n = 250; n <= 262; ++n)
        sizes.push_back(n);
    // These sizes straddle 4095, the longest distance a copy can reach back.
    for (std::size_t n = 4090; n <= 4100; ++n)
        sizes.push_back(n);
    sizes.insert(sizes.end(), {65543, 300000});
    for (const std::size_t size : sizes) {
        struct Kind {
            const char* name;
            bVect input;
        };
        const Kind kinds[] = {{"text", textBytes(size)},
                              {"random", randomBytes(size, static_cast<unsigned>(size))},
                              {"zeros", bVect(size, 0)}};
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + " of " + std::to_string(size));
            const bVect container = packed(kind.input);
            EXPECT_EQ(unpacked(container), kind.input);
            // Reading the first byte is possible even for empty input, whose payload is still the
            // four flag bytes.
            const bool stored = unscrambledPayload(container)[0] == 1;
            // Short inputs are all literals and random bytes barely match: both are stored.
            if (size < 16 || kind.name == std::string("random")) {
                EXPECT_TRUE(stored);
                EXPECT_EQ(container.size(), size + storedOverhead);
            }
            // Between 16 and 249 bytes neither form is demanded of text and zeros; only the round
            // trip is checked there.
            if (size >= 250 && kind.name != std::string("random")) {
                EXPECT_LT(container.size(), size);
            }
        }
    }
}

TEST(Lzrw, StoresOnlyWhenThePackedPayloadIncludingItsLastSlotIsLongerThanTheInput) {
    // Distinct bytes that never match, then their first 16 again as one copy item.
    const auto input = [](std::size_t literals) {
        bVect bytes;
        // Multiplying by the odd number 7 keeps the byte values distinct for up to 256 literals.
        // At least 16 are needed, since the first 16 are appended again.
        for (std::size_t j = 0; j < literals; ++j)
            bytes.push_back(static_cast<unsigned char>(j * 7 + 1));
        bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + 16);
        return bytes;
    };
    // 78 literals + 1 copy: flag word, 5 slots and 80 item bytes make exactly the 94 input bytes.
    const bVect fits = packed(input(78));
    // 79 items need five control words: 4 + 10 + 80 = 94. Equal length is thus still kept packed.
    EXPECT_EQ(field(fits, 9), 94u);
    EXPECT_EQ(unscrambledPayload(fits)[0], 0);
    EXPECT_EQ(unpacked(fits), input(78));
    // 79 literals + 1 copy fill 5 groups: the unused slot after them would be dropped, yet it
    // counts towards the test (97 > 95), so the input is stored.
    const bVect stored = packed(input(79));
    // Without the sixth slot the payload would be 4 + 10 + 81 = 95 bytes, as long as the input,
    // and would stay packed. The size of 99 therefore shows that the slot was counted.
    EXPECT_EQ(field(stored, 9), 95u + 4);
    EXPECT_EQ(unscrambledPayload(stored)[0], 1);
    EXPECT_EQ(unpacked(stored), input(79));
}

TEST(Lzrw, DropsTheControlSlotAfterAFullLastGroup) {
    // One literal, one copy of 16 and 14 tail literals: exactly one full group.
    bVect input(1, 'x');
    input.insert(input.end(), 16, 'x');
    for (unsigned char c = 'a'; c < 'a' + 14; ++c)
        input.push_back(c);
    const bVect payload = unscrambledPayload(packed(input));
    // 1 + 1 + 14 items use up all 16 control bits just as the input ends.
    EXPECT_EQ(itemsOf(payload).size(), 16u);
    EXPECT_EQ(payload.size(), 4u + 2 + 1 + 2 + 14); // no trailing empty slot
    EXPECT_EQ(unpacked(packed(input)), input);
}

TEST(Lzrw, MatchesAtMost4095BytesBack) {
    const bVect pattern = bytesOf("0123456789ABCDEF");
    for (const std::size_t distance : {std::size_t{4095}, std::size_t{4096}}) {
        SCOPED_TRACE(distance);
        bVect input = pattern;
        // Filling up to distance puts the second pattern exactly that many bytes after the first.
        input.resize(distance, 'z');
        input.insert(input.end(), pattern.begin(), pattern.end());
        // The packer ends its output with literals, so this tail keeps the repeated pattern clear
        // of the end and leaves distance alone to decide whether it is copied.
        const bVect tail = bytesOf("ghijklmnopqrstuv");
        input.insert(input.end(), tail.begin(), tail.end());

        const bVect container = packed(input);
        std::optional<Item> atRecurrence;
        for (const auto& item : itemsOf(unscrambledPayload(container))) {
            if (item.outputPos == distance) atRecurrence = item;
            // In the near case one copy takes the whole pattern and the tail matches nothing; in
            // the far case pattern and tail are all literals. Either way no copy may start later.
            if (item.outputPos > distance) {
                EXPECT_FALSE(item.copy) << item.outputPos;
            }
        }
        ASSERT_TRUE(atRecurrence);
        if (distance == 4095) {
            EXPECT_TRUE(atRecurrence->copy);
            EXPECT_EQ(atRecurrence->offset, 4095u);
            EXPECT_EQ(atRecurrence->count, 16u);
        } else {
            EXPECT_FALSE(atRecurrence->copy);
        }
        EXPECT_EQ(unpacked(container), input);
    }
}

TEST(Lzrw, CompressingAContainerWrapsItAgain) {
    const bVect inner = packed(textBytes(1000));
    Lzrw lzrw;
    lzrw.assign(inner.begin(), inner.end());
    // The magic at the start of the data is not taken as a sign that it is already packed. One
    // decompress() removes one layer, which leaves the inner container in the buffer.
    lzrw.compress();
    EXPECT_NE(bVect(lzrw), inner);
    EXPECT_TRUE(lzrw.decompress());
    EXPECT_EQ(bVect(lzrw), inner);
    EXPECT_TRUE(lzrw.isCompressed());
}

TEST(Lzrw, LeavesWhatIsNoContainerAlone) {
    for (const std::string text : {"", "KQY", "[SETTINGS]\r\nLanguage=en\r\n",
                                   "KQYW1, one letter off the magic, and more"}) {
        SCOPED_TRACE(text);
        Lzrw lzrw;
        lzrw.assign(text.begin(), text.end());
        EXPECT_FALSE(lzrw.isCompressed());
        EXPECT_FALSE(lzrw.decompress());
        EXPECT_EQ(bVect(lzrw), bytesOf(text));
    }
    EXPECT_FALSE(Lzrw::isLzrw(nullptr));
    // The pointer comes without a length, and only these four bytes are there to read: the magic
    // is decided without the version byte.
    EXPECT_TRUE(Lzrw::isLzrw(bytesOf("KQYV").data()));
}

TEST(Lzrw, ReadsAPayloadAsItStandsWhenTheVersionIsNotOne) {
    for (const bVect& input : {textBytes(1000), randomBytes(100, 7)}) {
        bVect container = packed(input);
        const bVect payload = unscrambledPayload(container);
        std::copy(payload.begin(), payload.end(), container.begin() + Lzrw::headerSize);
        container[4] = '2';
        // The CRC covers the payload as it is held in the container, so it must be computed anew
        // once the unscrambled bytes are put in.
        setField(container, 5, crcOf(payload));
        EXPECT_EQ(unpacked(container), input);
    }
}

TEST(Lzrw, OnlyAFlagByteOfOneMeansStored) {
    // A well-formed item stream and a stored payload, each under every flag byte:
    // any value but 1 reads the payload as packed, and bytes 1 to 3 of the flag
    // word are never read. Read the other way, each payload is refused.
    struct Body {
        bVect bytes, output;
        bool stored;
    };
    // The first body is control word 2, a literal and a copy of 16 from offset 1: 17 bytes of
    // output. Read as stored it would give 5 bytes, not 17. The second, read as packed, would
    // begin with a copy although nothing has been produced yet.
    const Body bodies[] = {{{0x02, 0x00, 'a', 0x0F, 0x01}, bVect(17, 'a'), false}, {bytesOf("abc"), bytesOf("abc"), true}};
    for (const unsigned char flag : {0x00, 0x01, 0x02, 0x10, 0x80, 0xFF}) {
        for (const Body& body : bodies) {
            SCOPED_TRACE(std::to_string(flag) + (body.stored ? " stored" : " packed"));
            bVect payload = {flag, 0x5A, 0x00, 0xFF};
            payload.insert(payload.end(), body.bytes.begin(), body.bytes.end());
            const bVect container = containerOf(payload, static_cast<std::uint32_t>(body.output.size()), crcOf(body.output));
            Lzrw lzrw;
            lzrw.assign(container.begin(), container.end());
            const bool readsBack = lzrw.decompress();
            EXPECT_EQ(readsBack, (flag == 1) == body.stored);
            // A refused container stays in the buffer byte for byte; the output replaces it only
            // on success.
            EXPECT_EQ(bVect(lzrw), readsBack ? body.output : container);
        }
    }
}

TEST(Lzrw, IgnoresBytesAfterThePayload) {
    const bVect input = textBytes(500);
    bVect container = packed(input);
    const bVect junk = bytesOf("trailing junk");
    // The payload length in the header marks where reading ends, so neither the CRC nor the
    // unpacking takes in the extra bytes.
    container.insert(container.end(), junk.begin(), junk.end());
    EXPECT_EQ(unpacked(container), input);
}

TEST(Lzrw, RefusesToPackWhatTheLengthFieldsCannotRecord) {
    // The stored form would need a payload length beyond 32 bits; refused before any byte is read.
    const bVect one(1, 'x');
    Lzrw lzrw;
    lzrw.assign(3, 'k');
    // With the flag word the length would be 0xFFFFFFFF + 4 = 0x100000003. The source really holds
    // one byte, so the size has to be judged before the data is touched.
    EXPECT_THROW(lzrw.compressData(one.data(), 0xFFFFFFFF), KELMO::DataError);
    EXPECT_EQ(bVect(lzrw), bVect(3, 'k'));
}
