/*
 * Puts the optional advert service behind one object that survives scene changes, and drives it
 * from the screens that carry a banner. AdController compares whether a window is open with what
 * it last asked for, and calls the manager on a change. Banner and interstitial stop at the
 * account's removal entry, while the rewarded video does not look at it. A video's completion goes
 * on to the game backend, and the values in the wallet's reply are applied to the player's data.
 */
#include "menus/AdManager.h"

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "menus/InitMenuScript.h"
#include "menus/Language.h"
#include "menus/MenuWindow.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/services/GameBackend.h"
#include "platform/services/ServiceErrors.h"

namespace tiravel {

AdManager* AdManager::Of(Engine& engine) {
    GameObject* object = engine.Find(kObjectName);
    return object ? object->GetComponent<AdManager>() : nullptr;
}

AdManager& AdManager::Ensure(Engine& engine) {
    if (AdManager* running = Of(engine)) {
        return *running;
    }
    GameObject& object = engine.CreateObject(kObjectName);
    engine.DontDestroyOnLoad(object);
    return object.AddComponent<AdManager>();
}

bool AdManager::AdvertsRemoved() {
    // Until the player's data is there, adverts count as not removed; so does a missing entry, or
    // one with a value other than "1".
    const auto& data = GameManager::Instance().myPlayerData.data;
    if (!data) {
        return false;
    }
    const auto removed = data->find(std::string(StaticStrings::PrefsPlayerRemovedAds));
    return removed != data->end() && removed->second.value == "1";
}

// One instance: a second one goes with its object.
void AdManager::Awake() {
    // The lookup goes by object name, so it may return this very instance, which must then stay.
    if (AdManager* first = Of(engine()); first != nullptr && first != this) {
        engine().Destroy(&gameObject());
    }
}

IAdvertService* AdManager::Adverts() {
    return engine().services().adverts;
}

void AdManager::ShowBannerAd() {
    IAdvertService* adverts = Adverts();
    if (adverts == nullptr || engine().settings().GetInt(SettingsKeys::ShowAd, 0) != 1 || AdvertsRemoved()) {
        return;
    }
    adverts->ShowBanner();
}

void AdManager::HideBanerAd() {
    // Hiding asks for no entitlement, so a banner already up when the removal is bought can still
    // be taken down.
    if (IAdvertService* adverts = Adverts()) {
        adverts->HideBanner();
    }
}

// An account that bought the removal of adverts sees no interstitial either.
void AdManager::ShowInterstitial() {
    if (AdvertsRemoved()) {
        return;
    }
    IAdvertService* adverts = Adverts();
    if (adverts == nullptr) {
        Log::Info("interstitialAd not loaded");
        return;
    }
    adverts->ShowInterstitial([] {}, [](const std::string&) { Log::Info("interstitialAd not loaded"); });
}

void AdManager::ShowRewardBaseVideo() {
    Log::Info("Show Rewardbase videoAd");
    IAdvertService* adverts = Adverts();
    if (adverts == nullptr) {
        // Offline there is no advert network to play one.
        if (InitMenuScript* menu = InitMenuScript::Current()) {
            menu->ShowNotice(Language::Tr("videosOffline"));
        }
        return;
    }
    if (videoPlaying_) {
        return;
    }
    // Set before the call, so that an answer given during the call clears the flag last and does
    // not leave it stuck.
    videoPlaying_ = true;
    Handle<AdManager> self(this);
    adverts->ShowRewardedVideo(BackendManager::BackendId, [self](const RewardedVideoResult& result) {
        AdManager* manager = self.Get();
        if (manager == nullptr) {
            return;
        }
        manager->videoPlaying_ = false;
        // A result with neither completion nor error pays nothing and shows nothing; it just ends
        // the video.
        if (result.completion) {
            manager->HandleRewardBasedVideoReward(*result.completion);
        } else if (!result.error.empty()) {
            Log::Info("The rewarded video did not play: {}", result.error);
            ShowVideoProblem(result.error);
        }
        manager->HandleRewardBasedVideoClosed();
    });
}

// A video that cannot play says why, rather than nothing: this server may show no videos at all.
void AdManager::ShowVideoProblem(const std::string& error) {
    if (InitMenuScript* menu = InitMenuScript::Current()) {
        menu->ShowNotice(IsServiceNotOffered(error) ? Language::Tr("videosNotOffered")
                                                    : Language::Tr("videoNotShown") + " " + error);
    }
}

// The reward is the wallet's: it checks the network's signature and pays its own amount, once.
void AdManager::HandleRewardBasedVideoReward(const AdCompletion& completion) {
    Log::Info("Reward base video Rewarded");
    IGameBackend* backend = engine().services().backend;
    if (backend == nullptr) {
        return;
    }
    // The callbacks capture nothing of this object, so the reply can be applied even if the
    // manager is gone by then.
    backend->ClaimAdReward(
        completion,
        [](const WalletReply& reply) {
            GameManager::Instance().myPlayerData.ApplyServerValues(reply.values);
        },
        [](const BackendError& error) {
            Log::Info("The video's reward was not paid: {}", error.message);
            if (InitMenuScript* menu = InitMenuScript::Current()) {
                menu->ShowNotice(Language::Tr("videoNotPaid") + " " + error.message);
            }
        });
}

void AdManager::HandleRewardBasedVideoClosed() {
    Log::Info("Reward base video closed");
}

void AdController::OnEnable() {
    ShowBanner(MenuWindow::TopMost(engine()) == nullptr);
}

void AdController::Update() {
    // Opening a window makes this false while bannerShown_ is true, which hides the banner once;
    // closing the last one shows it again, once.
    const bool wanted = MenuWindow::TopMost(engine()) == nullptr;
    if (wanted != bannerShown_) {
        ShowBanner(wanted);
    }
}

void AdController::OnDisable() {
    ShowBanner(false);
}

void AdController::ShowBanner(bool shown) {
    // Keeps what was asked for, not what is on screen: ShowBannerAd may decline, and it is not
    // asked again until the wanted state changes.
    bannerShown_ = shown;
    if (shown) {
        AdManager::Ensure(engine()).ShowBannerAd();
    } else if (AdManager* adverts = AdManager::Of(engine())) {
        adverts->HideBanerAd();
    }
}

}  // namespace tiravel
