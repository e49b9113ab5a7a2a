#pragma once

#include "platform/tests/OtherUser.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace testing_support {

// An ACL as the system stores it in an extended attribute: the owner rw, the
// other user rw, the group r, the mask rw, others nothing.
inline std::string aclGrantingTheOtherUser() {
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>(value >> (8 * i)));
    };
    put(2, 4); // the format's version
    constexpr std::uint32_t none = 0xFFFFFFFF;
    for (const auto& [tag, permissions, id] :
         {std::tuple{0x01u, 6u, none}, std::tuple{0x02u, 6u, std::uint32_t{otherUserId}},
          std::tuple{0x04u, 4u, none}, std::tuple{0x10u, 6u, none}, std::tuple{0x20u, 0u, none}}) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return bytes;
}

} // namespace testing_support
