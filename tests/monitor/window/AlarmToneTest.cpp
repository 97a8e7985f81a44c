#include "AlarmTone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

using namespace kestrova;

TEST(AlarmTone, ToneIsAThousandHertzForATenthOfASecond) {
    const int rate = 22050;
    const QByteArray pcm = AlarmTone::toneSamples(rate);
    ASSERT_EQ(pcm.size(), 2 * rate / 10);
    int crossings = 0, peak = 0;
    std::int16_t previous = 0;
    for (int i = 0; i < pcm.size() / 2; ++i) {
        const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(pcm[2 * i]) |
                                                 (static_cast<std::uint8_t>(pcm[2 * i + 1]) << 8));
        if ((previous < 0) != (v < 0))
            ++crossings;
        peak = std::max(peak, std::abs(int(v)));
        previous = v;
    }
    // 100 cycles cross zero about 200 times.
    EXPECT_NEAR(crossings, 200, 4);
    EXPECT_GT(peak, 15000) << "loud enough to be heard in a car";
    EXPECT_LT(peak, 32767) << "no clipping";
}

// Every alarm sounds once, on one route: the generated tone where there is an audio
// output (the test machine may have none), else the toolkit's beep, never both.
TEST(AlarmTone, EachAlarmSoundsOnceOnItsRoute) {
    AlarmTone tone(false);
    EXPECT_NE(tone.route(), AlarmTone::Route::SystemTone) << "the system's tone is Windows 10's";
    int beeps = 0;
    tone.toolkitBeep = [&beeps] { ++beeps; };
    tone.play();
    tone.play(); // a second alarm while the first sounds restarts it
    EXPECT_EQ(beeps, tone.route() == AlarmTone::Route::ToolkitBeep ? 2 : 0);
}
