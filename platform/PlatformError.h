#pragma once

#include <string>

namespace platform {

// Failure of a platform service (serial port, XML parser, database, number conversion).
// Deliberately not derived from std::exception: handlers that catch std::exception
// must let these pass to their catch-all clause.
class PlatformError {
public:
    explicit PlatformError(std::string message) : text(std::move(message)) {}
    const std::string& message() const noexcept { return text; }

private:
    std::string text;
};

} // namespace platform
