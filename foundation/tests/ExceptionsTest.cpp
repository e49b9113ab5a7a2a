/*
 * Checks how the exception classes and their THROW_ macros work with the trace log: a flag decides
 * whether a throw writes a line, and what() returns the bare message either way. The argument
 * order is guarded at compile time; the tests then read the log back as text.
 */
#include "LogFixture.h"
#include "foundation/Exceptions.h"

#include <type_traits>

using namespace KELMO;

namespace {

// Built as (file, function, line, message, flag); the order (file, function, flag,
// message, line) would convert the flag and the line into each other, so it must not compile.
template <typename E> constexpr bool takesOnlyTheBuiltOrder =
    std::is_constructible_v<E, const char*, const char*, int, Str, bool> &&
    std::is_constructible_v<E, const char*, const char*, int, const char*, bool> &&
    !std::is_constructible_v<E, const char*, const char*, bool, Str, int> &&
    !std::is_constructible_v<E, const char*, const char*, bool, const char*, int>;

static_assert(takesOnlyTheBuiltOrder<Excpt>);
static_assert(takesOnlyTheBuiltOrder<LogExcpt>);
static_assert(takesOnlyTheBuiltOrder<RunTimeError>);
static_assert(takesOnlyTheBuiltOrder<DataError>);
static_assert(takesOnlyTheBuiltOrder<DeviceError>);

} // namespace

class Exceptions : public LogFixture {};

TEST_F(Exceptions, ALoggedExceptionWritesExactlyOneLineWithItsOwnLineNumber) {
    // Set on the same source line as the throw, so both line numbers agree.
    int line = 0;
    try {
        line = __LINE__, THROW_LOG_EXCPT("just once");
    } catch (const LogExcpt&) {
    }
    const Str text = readLog();
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    ASSERT_EQ(lines, 6u) << text; // the header block's five, then the exception's
    // The text ends in CR LF, so starting at size - 3 skips that pair and finds the end of the
    // line before; + 2 lands on the exception line's first character.
    const std::size_t lastLine = text.rfind("\r\n", text.size() - 3) + 2;
    EXPECT_NE(text.find(":" + std::to_string(line) + "\t", lastLine), std::string::npos) << text;
    // Nine characters and CR LF make 11; as find returns the first match, the message occurs
    // nowhere earlier.
    EXPECT_EQ(text.find("just once"), text.size() - 11);
}

TEST_F(Exceptions, LoggedClassesWriteOneLineWithTheThrowersPosition) {
    try {
        THROW_RUNTIME_ERROR(Str("port gone"));
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "port gone");
    }
    const Str text = readLog();
    EXPECT_NE(text.find("ExceptionsTest.cpp\t"), std::string::npos);
    // gtest builds the test's name into the class whose member the body is, and the function label
    // keeps that class name.
    EXPECT_NE(text.find("LoggedClassesWriteOneLineWithTheThrowersPosition"), std::string::npos);
    EXPECT_NE(text.find("port gone\r\n"), std::string::npos);
}

TEST_F(Exceptions, TheLogFlagDecides) {
    EXPECT_THROW(THROW_DEVICE_ERROR("device"), DeviceError);
    EXPECT_THROW(THROW_DATA_ERROR("data"), DataError);
    EXPECT_THROW(THROW_EXCPT("quiet", false), Excpt);
    // Read before the loud throws, since the log is no longer empty after them.
    EXPECT_EQ(readLog(), "");
    EXPECT_THROW(THROW_EXCPT("loud", true), Excpt);
    EXPECT_THROW(THROW_LOG_EXCPT("logged"), LogExcpt);
    const Str text = readLog();
    EXPECT_NE(text.find("loud"), std::string::npos);
    EXPECT_NE(text.find("logged"), std::string::npos);
}

TEST_F(Exceptions, MessageSurvivesCopiesAndBaseClassHandlers) {
    // Valid UTF-8 followed by two stray bytes: the message must come back byte for byte.
    const Str message("\xC3\xA9t\xC3\xA9 \x80\xFF");
    try {
        throw DeviceError("f.cpp", "C::m", 1, message, false);
    } catch (const std::exception& e) {
        EXPECT_EQ(Str(e.what()), message);
    }
    RunTimeError original("f.cpp", "C::m", 1, Str("copied"), false);
    const RunTimeError copy(original);
    EXPECT_STREQ(copy.what(), "copied");
    const LogExcpt& asBase = copy;
    EXPECT_STREQ(asBase.what(), "copied");
}
