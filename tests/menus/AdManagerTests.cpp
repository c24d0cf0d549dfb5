/*
 * Checks, through an advert service that counts interstitials, that a player record with the
 * removal flag at "1" gets none, while a flag of "0" or no flag still gets one. Each case replaces
 * the record in the shared GameManager before AdManager acts on it.
 */
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "core/MyPlayerData.h"
#include "menus/AdManager.h"
#include "platform/Engine.h"
#include "tests/support/RecordingPlatformServices.h"

namespace tiravel {
namespace {

class Adverts : public ::testing::Test {
  protected:
    Adverts() {
        // The singleton outlives a test, so an earlier test's record is dropped first.
        GameManager::ResetInstanceForTests();
        engine.services().adverts = &adverts;
    }
    // The recorder is declared after the engine and so destroyed before it; clearing the objects
    // here lets them go while both still exist.
    ~Adverts() override { engine.DestroyAllObjects(); }

    Engine engine;
    testing::RecordingAdverts adverts;
};

TEST_F(Adverts, AnAccountThatRemovedAdvertsSeesNoInterstitial) {
    struct Case {
        std::map<std::string, std::string> record;
        int interstitials;
    };
    for (const Case& c : {Case{{{"Coins", "2000"}}, 1}, Case{{{"Coins", "2000"}, {"UserRemovedAds", "0"}}, 1},
                          Case{{{"Coins", "2000"}, {"UserRemovedAds", "1"}}, 0}}) {
        // One recorder serves all the cases, so its count restarts for each.
        adverts.interstitialsShown = 0;
        GameManager::Instance().myPlayerData = MyPlayerData::FromValues(c.record);
        AdManager::Ensure(engine).ShowInterstitial();
        EXPECT_EQ(adverts.interstitialsShown, c.interstitials) << c.record.size() << " keys";
    }
}

}  // namespace
}  // namespace tiravel
