/*
 * Checks where the main window opens on a first start and where a remembered frame is put back.
 * The first test runs once per screen case, checking that the frame fits the free area, is at
 * least the designed size or the whole area, and is centred. The second test gives
 * `RememberedFrame` the saved frame and the areas of the screens still present, and compares the
 * result with a hand-computed frame.
 */
#include "shell/window_place.h"
#include "widgets/screen_fit.h"

#include <gtest/gtest.h>

using namespace vestamor;

namespace {

// The three panels a first start must show whole, side by side: accounts, statistics, search.
constexpr int kThreePanels = 249 + 432 + 384;
// Window-border margins in (left, top, right, bottom) order; the title bar is the 28 at the top.
const QMargins kFrame(4, 28, 4, 4);

struct ScreenCase {
    const char* name;
    QRect area;  // free area in the program's pixels (a 150 % screen has two thirds of its pixels)
};

class FirstStart : public ::testing::TestWithParam<ScreenCase> {};

}  // namespace

TEST_P(FirstStart, OpensWholeOnTheScreenAndAsLargeAsItAllows) {
    const QRect area = GetParam().area;
    const QRect frame = FirstStartFrame(area, kFrame);
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // The client size left inside the border. For example, a 1280-wide frame leaves 1272, which
    // must hold the 249 + 432 + 384 = 1065 panel pixels.
    const QSize inner = frame.size().shrunkBy(kFrame);
    // The designed size where the screen has room for it, the whole free area where it has not.
    EXPECT_GE(frame.width(), std::min(kDesignedMainSize.width(), area.width()));
    EXPECT_GE(frame.height(), std::min(kDesignedMainSize.height(), area.height()));
    // Only screens at least 1280 wide must show the three panels whole; the 150 % cases are 911
    // wide and are exempt.
    if (area.width() >= 1280) {
        EXPECT_GE(inner.width(), kThreePanels);
    }
    // Centred.
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1);
}

// The lambda names each instance after its case, so a failure reports the screen rather than an
// index.
INSTANTIATE_TEST_SUITE_P(
    Screens, FirstStart,
    ::testing::Values(ScreenCase{"W1280x900", QRect(0, 0, 1280, 900)},
                      ScreenCase{"W1280x900WithPanel", QRect(0, 27, 1280, 873)},
                      ScreenCase{"W1366x768", QRect(0, 0, 1366, 768)},
                      ScreenCase{"W1366x768WithPanel", QRect(0, 0, 1366, 728)},
                      ScreenCase{"W1366x768At150", QRect(0, 0, 911, 512)},
                      ScreenCase{"W1366x768At150WithPanel", QRect(0, 0, 911, 485)},
                      ScreenCase{"SecondScreenLeft", QRect(-1024, 0, 1024, 740)}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// Each expected frame is worked out by hand. For "far away", an 800x500 frame on a 1366x728 screen
// ends at x = 1366 - 800 = 566 and y = 728 - 500 = 228. For "second screen gone", the width stays
// at 1200 with x = 166 and the height is cut to 728.
TEST(RememberedPlace, KeptWhereItStillFitsBroughtBackWhereItDoesNot) {
    const QRect primary(0, 0, 1366, 728);
    const QRect second(1366, 0, 1920, 1050);
    const struct {
        const char* name;
        QRect saved;
        QList<QRect> areas;
        QRect expected;
    } cases[] = {
        {"fits", QRect(100, 50, 900, 600), {primary}, QRect(100, 50, 900, 600)},
        {"on the second screen", QRect(1500, 100, 1200, 800), {primary, second}, QRect(1500, 100, 1200, 800)},
        {"second screen gone", QRect(1500, 100, 1200, 800), {primary}, QRect(166, 0, 1200, 728)},
        {"far away", QRect(5000, 4000, 800, 500), {primary}, QRect(566, 228, 800, 500)},
        {"above the top", QRect(200, -300, 800, 500), {primary}, QRect(200, 0, 800, 500)},
        {"larger than the screen", QRect(-50, -50, 2000, 1500), {primary}, primary},
        {"mostly on the second", QRect(1300, 0, 800, 500), {primary, second}, QRect(1366, 0, 800, 500)},
    };
    for (const auto& c : cases) {
        const QRect got = RememberedFrame(c.saved, c.areas);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.x() << "," << got.y() << " " << got.width() << "x"
                                   << got.height();
        // Besides matching exactly, every result must lie whole inside a single area, not across
        // two screens.
        EXPECT_TRUE(std::any_of(c.areas.begin(), c.areas.end(), [&](const QRect& a) { return a.contains(got); }))
            << c.name;
    }
}
