#include "DataProtection.h"

#include "PlatformError.h"
#include "RegularFile.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

const std::string sealedPrefix = "sealed1:";
const char* const keyFileName = "settings.key";

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key when it goes out of scope.
struct KeyHolder {
    Key bytes{};
    ~KeyHolder() { sodium_memzero(bytes.data(), bytes.size()); }
};

void initialiseSodium() {
    if (sodium_init() < 0) throw PlatformError("The cryptography library cannot start");
}

// The key of exactly its size from the file; false when there is none.
bool readKey(const fs::path& path, Key& key) {
    std::error_code ignored;
    const int fd = openRegularFile(path.string(), O_RDONLY, ignored);
    if (fd < 0) return false;
    unsigned char buffer[crypto_secretbox_KEYBYTES + 1];
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
        if (n > 0 && (got += static_cast<std::size_t>(n)) < sizeof buffer) continue;
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fd);
    const bool whole = got == key.size();
    if (whole) std::copy(buffer, buffer + key.size(), key.begin());
    sodium_memzero(buffer, sizeof buffer);
    return whole;
}

bool writeAll(int fd, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A new key file appears whole or not at all: written under another name,
// then linked to its own, which fails when another process made it first.
bool makeKey(const fs::path& folder, Key& key) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string temporary = (folder / "settings.key.XXXXXX").string();
    const int fd = ::mkstemp(temporary.data()); // mode 0600
    if (fd < 0) return false;
    randombytes_buf(key.data(), key.size());
    const bool written = writeAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(temporary.c_str(), (folder / keyFileName).c_str()) == 0;
    ::unlink(temporary.c_str());
    return linked;
}

bool inBase64Alphabet(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The decoder takes some bytes outside its alphabet (0x80 to 0xFF) for letters of
// it, so that other spellings of a sealed text would open: only the alphabet, and
// at most two "=" at the end, are a sealed text.
bool isBase64Text(const std::string& text) {
    std::size_t end = text.size();
    for (int padding = 0; padding < 2 && end > 0 && text[end - 1] == '='; ++padding) --end;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end),
                       [](char c) { return inBase64Alphabet(static_cast<unsigned char>(c)); });
}

bool userKey(Key& key, bool makeWhenMissing) {
    const fs::path folder = userConfigFolder();
    if (folder.empty()) return false;
    if (readKey(folder / keyFileName, key)) return true;
    if (!makeWhenMissing) return false;
    std::error_code ec;
    if (fs::exists(folder / keyFileName, ec)) return false; // a damaged key is never replaced
    return makeKey(folder, key) || readKey(folder / keyFileName, key);
}

// The user's home: $HOME, else the user database's entry of this user.
fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> strings(16384);
    if (::getpwuid_r(::geteuid(), &entry, strings.data(), strings.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

fs::path userConfigFolder() {
    // Relative paths in the XDG variables are invalid and ignored, as the XDG rule says.
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config && *config && fs::path(config).is_absolute())
        return fs::path(config) / "fendra";
    if (const fs::path home = homeFolder(); !home.empty()) return home / ".config" / "fendra";
    return {};
}

std::string protectForUser(const std::string& clear) {
    initialiseSodium();
    KeyHolder key;
    if (!userKey(key.bytes, true))
        throw PlatformError("No key to protect the settings in " + userConfigFolder().string());
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      clear.size());
    unsigned char* nonce = sealed.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clear.data()), clear.size(), nonce,
                          key.bytes.data());
    std::string text(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating zero
    return sealedPrefix + text;
}

bool isProtectedText(const std::string& text) {
    return text.compare(0, sealedPrefix.size(), sealedPrefix) == 0;
}

std::optional<std::string> unprotectForUser(const std::string& text) {
    if (!isProtectedText(text)) return std::nullopt;
    // Nothing after the prefix holds nothing, not even the nonce: the decoder is
    // never given an empty buffer.
    const std::string encoded = text.substr(sealedPrefix.size());
    if (encoded.empty() || !isBase64Text(encoded)) return std::nullopt;
    try {
        initialiseSodium();
    } catch (const PlatformError&) {
        return std::nullopt;
    }
    std::vector<unsigned char> sealed(encoded.size());
    std::size_t size = 0;
    if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr,
                          &size, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    KeyHolder key;
    if (!userKey(key.bytes, false)) return std::nullopt;
    const unsigned char* nonce = sealed.data();
    std::string clear(size - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   size - crypto_secretbox_NONCEBYTES, nonce,
                                   key.bytes.data()) != 0)
        return std::nullopt;
    return clear;
}

} // namespace platform
