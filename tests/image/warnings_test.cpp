/*
 * Checks the warning switch and handler through Rescale. An unknown mode makes Rescale return
 * false and, while warnings are on and a handler is set, passes one whole line to that handler.
 * The handler and switch stay set between tests, so RecordWarning collects into the file-level
 * received list and the fixture puts both back after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <corvane/bmp_image.h>
#include <corvane/rescale.h>
#include <corvane/warnings.h>

#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::Rescale;

namespace CORVANE_TEST_FILE {

// Filled by RecordWarning in call order; SetUp empties it so each test sees only its own warnings.
std::vector<std::string> received;

void RecordWarning(const char* text) { received.emplace_back(text); }

// Every test starts and ends with the switch on and no handler, the state the library starts in.
class Warnings : public testing::Test {
protected:
    void SetUp() override { received.clear(); }
    // Clearing the handler and switching warnings back on keeps one test's settings from reaching
    // the next.
    void TearDown() override {
        corvane::SetWarningHandler(nullptr);
        corvane::WarningsOn();
    }
};

TEST_F(Warnings, SwitchIsOnUntilTurnedOffAndStaysOffUntilTurnedOn) {
    EXPECT_TRUE(corvane::WarningsEnabled());
    corvane::WarningsOff();
    EXPECT_FALSE(corvane::WarningsEnabled());
    corvane::WarningsOff();
    EXPECT_FALSE(corvane::WarningsEnabled());
    corvane::WarningsOn();
    EXPECT_TRUE(corvane::WarningsEnabled());
}

TEST_F(Warnings, UnknownRescaleModeReportsTheCharacterAsPassed) {
    corvane::SetWarningHandler(RecordWarning);
    for (char mode : {'x', 'X', '?', 'e'}) {
        BmpImage image;
        EXPECT_FALSE(Rescale(image, mode, 50));
    }
    EXPECT_EQ(received, (std::vector<std::string>{"Bitmora Error: Unknown rescale mode x requested\n",
                                                  "Bitmora Error: Unknown rescale mode X requested\n",
                                                  "Bitmora Error: Unknown rescale mode ? requested\n",
                                                  "Bitmora Error: Unknown rescale mode e requested\n"}));
}

// A NUL would cut the line short and a line feed break it: characters outside printable ASCII are
// shown by their code.
TEST_F(Warnings, UnprintableRescaleModeIsReportedByItsCodeOnAWholeLine) {
    corvane::SetWarningHandler(RecordWarning);
    // Each byte is shown as 0x and two uppercase hex digits, so '\xE9' comes out as 0xE9 even
    // where char is signed.
    for (char mode : {'\0', '\n', '\x7F', '\xE9'}) {
        BmpImage image;
        EXPECT_FALSE(Rescale(image, mode, 50));
    }
    EXPECT_EQ(received, (std::vector<std::string>{"Bitmora Error: Unknown rescale mode 0x00 requested\n",
                                                  "Bitmora Error: Unknown rescale mode 0x0A requested\n",
                                                  "Bitmora Error: Unknown rescale mode 0x7F requested\n",
                                                  "Bitmora Error: Unknown rescale mode 0xE9 requested\n"}));
}

TEST_F(Warnings, NothingIsReportedWhenSwitchedOffForKnownModesOrWithoutHandler) {
    BmpImage image;
    EXPECT_FALSE(Rescale(image, 'x', 50));  // no handler: goes nowhere
    corvane::SetWarningHandler(RecordWarning);
    corvane::WarningsOff();
    EXPECT_FALSE(Rescale(image, 'x', 50));
    corvane::WarningsOn();
    // A known mode on an empty image succeeds and reports nothing, so received stays empty across
    // all three calls.
    EXPECT_TRUE(Rescale(image, 'p', 50));
    EXPECT_TRUE(received.empty());
}

TEST_F(Warnings, SettingAHandlerAnswersTheOneItReplacesAndNullClearsIt) {
    EXPECT_EQ(corvane::SetWarningHandler(RecordWarning), nullptr);
    // SetWarningHandler returns the handler it replaced, so this call answers RecordWarning and
    // leaves none set; the Rescale after it reports nowhere.
    EXPECT_EQ(corvane::SetWarningHandler(nullptr), &RecordWarning);
    BmpImage image;
    Rescale(image, 'x', 50);
    EXPECT_TRUE(received.empty());
}

}  // namespace CORVANE_TEST_FILE
