/*
 * Damages packed containers or builds malformed ones by hand, and checks that `decompress` refuses
 * them and leaves the buffer unchanged. Simple damage to bytes, lengths and CRCs comes first, then
 * item streams whose header is consistent, so that the decoder itself has to notice. Last come
 * claimed lengths that no payload could produce, which must not cause a large allocation either.
 */
#include "LzrwTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*,
                                                                          std::size_t),
                                                         void (*onFree)(const volatile void*));
#endif

using KELMO::Lzrw;
using namespace lzrw_test;

namespace {

// Every refusal must leave the buffer exactly as it was.
void expectRefused(const bVect& container) {
    // Works on a copy, so that `container` remains the reference for the comparison.
    Lzrw lzrw;
    lzrw.assign(container.begin(), container.end());
    EXPECT_FALSE(lzrw.decompress());
    EXPECT_EQ(bVect(lzrw), container);
}

bVect concat(std::initializer_list<bVect> parts) {
    bVect all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The largest single allocation while the call runs, seen through the sanitizer's hooks.
std::atomic<std::size_t> largestAllocation{0};
// Limits the record to allocations made while the watched call runs. It is atomic because the hook
// runs on whichever thread allocates.
std::atomic<bool> watching{false};

template <typename Call> std::size_t largestAllocationDuring(Call call) {
#if defined(__SANITIZE_ADDRESS__)
    // Being static, the installation runs once for each type of `Call`, not at each call. The
    // hooks must be plain function pointers, so the lambdas capture nothing and keep their record
    // in globals.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void*, std::size_t size) {
            if (watching && size > largestAllocation) largestAllocation = size;
        },
        [](const volatile void*) {});
    // The largest possible value makes a check for an upper bound fail, so a hook that was not
    // installed cannot pass for a small allocation.
    if (!installed) return SIZE_MAX;
#endif
    largestAllocation = 0;
    watching = true;
    call();
    watching = false;
    return largestAllocation;
}

} // namespace

TEST(LzrwDamage, RefusesDamagedContainers) {
    struct Case {
        const char* name;
        std::function<void(bVect&)> damage;
    };
    // The header offsets used here are the payload CRC ending at byte 8, the payload length from
    // 9, the CRC of the unpacked data from 13 and the unpacked length from 17.
    const Case cases[] = {
        {"flipped payload byte", [](bVect& c) { c[Lzrw::headerSize + 7] ^= 0x10; }},
        {"flipped last payload byte", [](bVect& c) { c.back() ^= 0x01; }},
        {"unpacked length one more", [](bVect& c) { setField(c, 17, field(c, 17) + 1); }},
        {"unpacked length one less", [](bVect& c) { setField(c, 17, field(c, 17) - 1); }},
        {"unpacked length zero", [](bVect& c) { setField(c, 17, 0); }},
        {"unpacked crc", [](bVect& c) { c[13] ^= 0x80; }},
        {"payload crc", [](bVect& c) { c[8] ^= 0x01; }},
        {"truncated by one byte", [](bVect& c) { c.pop_back(); }},
        {"payload length past the end", [](bVect& c) { setField(c, 9, field(c, 9) + 1); }},
        {"payload length huge", [](bVect& c) { setField(c, 9, 0xFFFFFFFF); }},
        {"header only", [](bVect& c) { c.resize(Lzrw::headerSize); }},
        {"huge unpacked length", [](bVect& c) { setField(c, 17, 0xFFFFFFFF); }},
    };
    // The text shrinks when packed, while the 300 random bytes are stored as they are, so each
    // kind of damage meets both forms.
    for (const bVect& input : {textBytes(3000), randomBytes(300, 3)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (input.size() == 300 ? " (stored)" : " (packed)"));
            bVect container = packed(input);
            c.damage(container);
            expectRefused(container);
        }
    }
}

TEST(LzrwDamage, RefusesShortBuffersThatStartWithTheMagic) {
    const bVect whole = packed(bytesOf("abcdef"));
    // Runs from the magic alone up to 20 bytes, which still lacks the last byte of the length
    // field at 17 to 20.
    for (std::size_t size = 4; size <= 20; ++size) {
        SCOPED_TRACE(size);
        expectRefused(bVect(whole.begin(), whole.begin() + size));
    }
}

// Payloads with a right payload CRC, so that the checks of the item stream must catch them.
TEST(LzrwDamage, RefusesMalformedItemStreams) {
    const bVect flagPacked = {0, 0, 0, 0};
    const bVect flagStored = {1, 0, 0, 0};
    // Sixteen literals use up the 16 bits of one control word, so any further item needs a new
    // one.
    const bVect sixteenLiterals = bytesOf("0123456789abcdef");
    struct Case {
        const char* name;
        bVect payload, output;
        bool accepted;
    };
    // After the flag word comes a control word, low byte first, with one bit for each item: 0 for
    // a literal, 1 for a copy. In the first case 0x02 means a literal 'a', then a copy; its bytes
    // 0x0F and 0x01 give length 15 + 1 = 16 at offset 1, which makes 17 times 'a'.
    const Case cases[] = {
        // The well-formed forms show the crafting is right.
        {"well-formed", concat({flagPacked, {0x02, 0x00, 'a', 0x0F, 0x01}}), bVect(17, 'a'), true},
        {"well-formed stored", concat({flagStored, bytesOf("abc")}), bytesOf("abc"), true},
        {"copy before the first byte", concat({flagPacked, {0x01, 0x00, 0x00, 0x01}}), bVect(1, 0),
         false},
        {"copy reaching one byte too far", concat({flagPacked, {0x02, 0x00, 'a', 0x00, 0x02}}),
         bytesOf("aa"), false},
        {"copy offset zero", concat({flagPacked, {0x02, 0x00, 'a', 0x00, 0x00}}), bytesOf("aa"),
         false},
        // Claiming one byte more makes the decoder look for an item past the end.
        {"ends after a control word",
         concat({flagPacked, {0x00, 0x00}, sixteenLiterals, {0x00, 0x00}}),
         concat({sixteenLiterals, bytesOf("x")}), false},
        {"ends on the first control byte",
         concat({flagPacked, {0x00, 0x00}, sixteenLiterals, {0x00}}),
         concat({sixteenLiterals, bytesOf("x")}), false},
        {"last copy lacks its second byte", concat({flagPacked, {0x02, 0x00, 'a', 0x0F}}),
         bVect(17, 'a'), false},
        {"payload shorter than the flag word", bVect{0, 0, 0}, bVect{}, false},
        {"stored longer than recorded", concat({flagStored, bytesOf("abcd")}), bytesOf("abc"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Length and CRC are those of the claimed output, so the header itself gives no ground for
        // refusal.
        const bVect container =
            containerOf(c.payload, static_cast<std::uint32_t>(c.output.size()), crcOf(c.output));
        if (c.accepted) {
            Lzrw lzrw;
            lzrw.assign(container.begin(), container.end());
            EXPECT_TRUE(lzrw.decompress());
            EXPECT_EQ(bVect(lzrw), c.output);
        } else {
            expectRefused(container);
        }
    }
}

// A two-byte copy item yields at most 16 bytes, so a payload unpacks to at most 8 times
// its length; a larger claim is refused.
const bVect shortPayload = concat({{0, 0, 0, 0}, {0x00, 0x00}, bytesOf("a")});

TEST(LzrwDamage, RefusesAClaimedLengthNoPayloadCanUnpackTo) {
    expectRefused(containerOf(shortPayload, 0xFFFFFFFF, 0));
    // The payload has 4 + 2 + 1 = 7 bytes, so at most 56 could come out, and 57 is the first
    // length over the bound.
    expectRefused(containerOf(shortPayload, 8 * static_cast<std::uint32_t>(shortPayload.size()) + 1, 0));
}

TEST(LzrwDamage, ReservesNothingForAClaimedLengthNoPayloadCanUnpackTo) {
#if !defined(__SANITIZE_ADDRESS__)
    // Without the sanitizer no hook records anything and the result would be 0, which would pass
    // without having measured.
    GTEST_SKIP() << "allocations are watched through the address sanitizer";
#endif
    // The bound of 1 MiB leaves room for the small allocations of the check itself, yet lies far
    // below the claimed 4 GiB.
    EXPECT_LT(largestAllocationDuring([] { expectRefused(containerOf(shortPayload, 0xFFFFFFFF, 0)); }),
              std::size_t{1} << 20);
}
