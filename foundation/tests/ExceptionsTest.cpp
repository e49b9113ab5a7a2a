#include "LogFixture.h"
#include "foundation/Exceptions.h"

using namespace KELMO;

class Exceptions : public LogFixture {};

TEST_F(Exceptions, LoggedClassesWriteOneLineWithTheThrowersPosition) {
    try {
        THROW_RUNTIME_ERROR(Str("port gone"));
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "port gone");
    }
    const Str text = readLog();
    EXPECT_NE(text.find("ExceptionsTest.cpp\t"), std::string::npos);
    EXPECT_NE(text.find("LoggedClassesWriteOneLineWithTheThrowersPosition"), std::string::npos);
    EXPECT_NE(text.find("port gone\r\n"), std::string::npos);
}

TEST_F(Exceptions, TheLogFlagDecides) {
    EXPECT_THROW(THROW_DEVICE_ERROR("device"), DeviceError);
    EXPECT_THROW(THROW_DATA_ERROR("data"), DataError);
    EXPECT_THROW(THROW_EXCPT("quiet", false), Excpt);
    EXPECT_EQ(readLog(), "");
    EXPECT_THROW(THROW_EXCPT("loud", true), Excpt);
    EXPECT_THROW(THROW_LOG_EXCPT("logged"), LogExcpt);
    const Str text = readLog();
    EXPECT_NE(text.find("loud"), std::string::npos);
    EXPECT_NE(text.find("logged"), std::string::npos);
}

TEST_F(Exceptions, MessageSurvivesCopiesAndBaseClassHandlers) {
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
