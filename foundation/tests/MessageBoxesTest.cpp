/*
 * Checks where message texts end up: with a presenter set, they reach it in call order with their
 * kind and leave the log empty; without one, the error text is written to the log.
 */
#include "LogFixture.h"
#include "foundation/MessageBoxes.h"
#include "platform/MessagePresenter.h"

#include <vector>

class MessageBoxes : public LogFixture {};

TEST_F(MessageBoxes, RoutinesReachThePresenterWithTheirKind) {
    std::vector<std::pair<platform::MessageKind, std::u16string>> shown;
    platform::setMessagePresenter([&](platform::MessageKind kind, const std::u16string& text) {
        shown.emplace_back(kind, text);
    });
    KELMO::showInfoBox(u"");
    KELMO::showInfo(u"i");
    KELMO::showError(u"e");
    KELMO::showWarning(u"w");
    // The presenter outlives this call and captures shown by reference, so it must be removed
    // before the test ends.
    platform::setMessagePresenter(nullptr);
    const std::vector<std::pair<platform::MessageKind, std::u16string>> expected{
        {platform::MessageKind::InfoBox, u""},
        {platform::MessageKind::Information, u"i"},
        {platform::MessageKind::Error, u"e"},
        {platform::MessageKind::Warning, u"w"}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(readLog(), "");
}

TEST_F(MessageBoxes, WithoutAPresenterTheTextGoesToTheTraceLog) {
    KELMO::showError(u"Cannot close COM port!");
    EXPECT_NE(readLog().find("Cannot close COM port!\r\n"), std::string::npos);
}
