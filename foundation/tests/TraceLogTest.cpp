/*
 * Writes through the trace log and reads the file back to check its layout, its header, its
 * behaviour when the file cannot be written, and calls from two threads. Log file, beep handler
 * and header state are kept between calls, so tests that change them put them back or count on
 * what earlier calls left. The rest checks the function labels, both as the macro yields them in
 * real functions and as functionLabel() derives them from given signatures.
 */
#include "LogFixture.h"

#include <regex>
#include <sys/stat.h>
#include <thread>

using KELMO::Str;

namespace {

// The part of a line after the time stamp and its TAB.
std::string afterStamp(const std::string& line) { return line.substr(20); }

// Only text closed by CR LF counts as a line: empty lines are kept, while an unfinished rest is
// dropped. The count thus also shows that the last entry was completed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
        out.push_back(text.substr(start, pos - start));
    return out;
}

} // namespace

class TraceLog : public LogFixture {};

TEST_F(TraceLog, HeaderOncePerRunThenOneLinePerCall) {
    KELMO::log("src/dir/global.cpp", "getProductVersion", 340, "Error in reading product version.");
    KELMO::log("a.cpp", "f", 1, "second");
    const auto all = lines(readLog());
    // Five header lines, two of them empty, and two entries. Fatal, since the lines are indexed
    // below.
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[0], "");
    EXPECT_EQ(all[1], std::string(120, '*'));
    EXPECT_EQ(all[2], "Timestamp\t\tFile\t\tFunction:Line\t\t\tMessage");
    EXPECT_EQ(all[3], std::string(120, '*'));
    EXPECT_EQ(all[4], "");
    EXPECT_TRUE(std::regex_match(all[5].substr(0, 20), std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\t)")));
    // The folder part of the source path is dropped. The file name of 10 characters is followed by
    // one TAB, and the 21 characters of function and line by two.
    EXPECT_EQ(afterStamp(all[5]), "global.cpp\tgetProductVersion:340\t\tError in reading product version.");
    EXPECT_EQ(afterStamp(all[6]), "a.cpp\t\tf:1\t\t\t\tsecond");

    KELMO::resetLogHeader(); // the next run appends a new header
    KELMO::log("a.cpp", "f", 2, "next run");
    // The 7 lines so far plus a new header of 5 and one entry.
    EXPECT_EQ(lines(readLog()).size(), 13u);
}

TEST_F(TraceLog, TabsDependOnFieldLengths) {
    struct Case {
        const char* file;
        const char* function;
        int line;
        const char* expected;
    };
    // A file name of up to 8 characters gets two TABs, one of 9 a single TAB. For function, colon
    // and line number together the steps lie after 8, 16 and 24 characters: "abcdef:1" has 8 and
    // gets four TABs, "abcdefg:1" has 9 and gets three.
    const Case cases[] = {
        {"12345678", "f", 0, "12345678\t\tf:0\t\t\t\t"},
        {"123456789", "f", -3, "123456789\tf:-3\t\t\t\t"},
        {"C:\\x\\a.c", "abcdef", 1, "a.c\t\tabcdef:1\t\t\t\t"},       // place of 8
        {"a.c", "abcdefg", 1, "a.c\t\tabcdefg:1\t\t\t"},              // 9
        {"a.c", "abcdefghijklmn", 1, "a.c\t\tabcdefghijklmn:1\t\t\t"}, // 16
        {"a.c", "abcdefghijklmno", 1, "a.c\t\tabcdefghijklmno:1\t\t"}, // 17
        {"a.c", "abcdefghijklmnopqrstuv", 1, "a.c\t\tabcdefghijklmnopqrstuv:1\t\t"},  // 24
        {"a.c", "abcdefghijklmnopqrstuvw", 1, "a.c\t\tabcdefghijklmnopqrstuvw:1\t"}, // 25
    };
    for (const auto& c : cases) KELMO::log(c.file, c.function, c.line, "");
    const auto all = lines(readLog());
    ASSERT_EQ(all.size(), 5u + std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(afterStamp(all[5 + i]), cases[i].expected);
}

TEST_F(TraceLog, LineBreaksInsideAMessageBecomeCrLf) {
    KELMO::log("a.c", "f", 1, "one\ntwo\r\nthree");
    const Str text = readLog();
    EXPECT_NE(text.find("one\r\ntwo\r\nthree\r\n"), std::string::npos);
    // A break that is already CR LF must not gain a second CR.
    EXPECT_EQ(text.find("\r\r"), std::string::npos);
}

TEST_F(TraceLog, UnopenableFileIsSilentAndStillCountsAsTheHeader) {
    int beeps = 0;
    KELMO::setLogBeep([&] { ++beeps; });
    KELMO::setLogFile(dir.file("no/such/folder/x.log"));
    KELMO::log("a.c", "f", 1, "lost");
    KELMO::setLogFile(logPath);
    KELMO::log("a.c", "f", 2, "kept");
    // The handler captures a local by reference and must not stay installed after the test.
    KELMO::setLogBeep(nullptr);
    EXPECT_EQ(beeps, 1);
    const auto all = lines(readLog());
    // One line and no header: the lost call had already used up the header for this run.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(afterStamp(all[0]), "a.c\t\tf:2\t\t\t\tkept");
}

// A FIFO in the log's place would hold every caller until a reader came: it is
// not written, and standard error says so once.
TEST_F(TraceLog, AFifoAsTheLogIsNeverWaitedOn) {
    const std::string fifo = dir.file("fifo.log");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    KELMO::setLogFile(fifo);
    testing::internal::CaptureStderr();
    KELMO::log("a.c", "f", 1, "lost");
    KELMO::log("a.c", "f", 2, "lost too");
    const std::string err = testing::internal::GetCapturedStderr();
    // Two calls were lost, yet the exact comparison allows the message only once.
    EXPECT_EQ(err, fifo + " is not written: a FIFO, not a regular file\n");
    KELMO::setLogFile(logPath);
    KELMO::log("a.c", "f", 3, "kept");
    // Again no header, as the calls on the FIFO counted as its writing.
    EXPECT_EQ(lines(readLog()).size(), 1u);
}

TEST_F(TraceLog, ConcurrentCallersNeverMixLines) {
    // Long entries make it likelier that two unguarded writers would cut into each other.
    const std::string longText(2000, 'x');
    auto writer = [&](const char* name) {
        for (int i = 0; i < 200; ++i) KELMO::log(name, "w", i, longText.c_str());
    };
    std::thread a(writer, "a.c"), b(writer, "b.c");
    a.join();
    b.join();
    const auto all = lines(readLog());
    // 5 header lines and 2 * 200 entries; a header written by both threads would also break the
    // count.
    ASSERT_EQ(all.size(), 405u);
    const std::regex whole(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\t[ab]\.c\t\tw:\d+\t+x{2000})");
    for (std::size_t i = 5; i < all.size(); ++i) ASSERT_TRUE(std::regex_match(all[i], whole)) << i;
}

namespace labels {

std::string freeFunction() { return KELMO_FUNCTION; }

struct Widget {
    std::string member() const { return KELMO_FUNCTION; }
    std::string lambdaInMember() const {
        // Two nested lambdas must both vanish from the label, leaving the member that encloses
        // them.
        return [] { return [] { return KELMO_FUNCTION; }(); }();
    }
    template <typename T> static std::string templateMember(T) { return KELMO_FUNCTION; }
    Widget() = default;
    // A constructor returns nothing, so its label goes out through the pointer, which must not be
    // null.
    explicit Widget(std::string* label) { *label = KELMO_FUNCTION; }
    operator std::string() const { return KELMO_FUNCTION; }
};

namespace {
std::string hidden() { return KELMO_FUNCTION; }
} // namespace

} // namespace labels

TEST(FunctionLabel, ClassAndMemberForMembersThePlainNameOtherwise) {
    const labels::Widget widget;
    std::string constructed;
    labels::Widget{&constructed};
    struct Case {
        std::string label, expected;
    };
    const Case cases[] = {
        {labels::freeFunction(), "freeFunction"},
        {labels::hidden(), "hidden"},
        {widget.member(), "Widget::member"},
        {widget.lambdaInMember(), "Widget::lambdaInMember"},
        {labels::Widget::templateMember(1), "Widget::templateMember"},
        {constructed, "Widget::Widget"},
        {std::string(widget), "Widget::operator std::string"},
        {[] { return KELMO_FUNCTION; }(), "FunctionLabel_ClassAndMemberForMembersThePlainNameOtherwise_Test::TestBody"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.label, c.expected);
}

// Feeds signatures as plain strings, so that forms the compiler in use may not produce are covered
// as well.
TEST(FunctionLabel, ReadsTheCompilersNames) {
    struct Case {
        const char *pretty, *expected;
    };
    // Return type, parameters, enclosing namespaces, the "[with ...]" part and lambda suffixes go,
    // and a class stays with its member. A space does not always end the return type: "operator
    // int" is kept whole. A lambda with no function around it keeps "<lambda>" as its label.
    const Case cases[] = {
        {"void KELMO::CTRLORB::DwlOrb::dwlProg()", "DwlOrb::dwlProg"},
        {"bool MODBUS::TModbusMaster::OpenCom(int, int, int, short int, bool)", "TModbusMaster::OpenCom"},
        {"int main()", "main"},
        {"std::map<int, int> KELMO::f(std::function<void(int)>)", "f"},
        {"void KELMO::{anonymous}::helper()", "helper"},
        {"void platform::sim::reset()", "reset"},
        {"KELMO::Widget::op() const::<lambda(int)>", "Widget::op"},
        {"KELMO::f()::<lambda(int)>::<lambda()>", "f"},
        {"main()::<lambda(auto:3)> [with auto:3 = int]", "main"},
        {"void KELMO::f()::Local::m()", "Local::m"},
        {"static T KELMO::Table<T>::g(T) [with T = int]", "Table<T>::g"},
        {"void KELMO::CRC<8>::add(int)", "CRC<8>::add"},
        {"KELMO::XMLNode KELMO::XMLNode::nextChild()", "XMLNode::nextChild"},
        {"KELMO::Widget::operator int()", "Widget::operator int"},
        {"KELMO::<lambda()>", "<lambda>"},
    };
    for (const auto& c : cases) EXPECT_EQ(KELMO::functionLabel(c.pretty), c.expected) << c.pretty;
}
