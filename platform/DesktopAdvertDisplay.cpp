/*
 * Builds a banner, an interstitial and a rewarded video out of UI objects once, in Awake, and
 * afterwards shows and hides them. Showing a full-screen advert stores its callback and its times;
 * Update then works out from the engine's time what the countdown, close button and progress bar
 * show. The interstitial ends by its button, the video by its button or by running out. Either way
 * the callback is taken out before it is called, so one showing gives one answer.
 */
#include "platform/DesktopAdvertDisplay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ArtNames.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/UiHelpers.h"

namespace tiravel {
namespace {

constexpr Color kAdvertBlue{52, 73, 94, 255};
constexpr Color kTrack{210, 215, 223, 255};

// The label every stand-in advert carries, on a yellow band, so nobody takes it for a real one.
void StandInBand(GameObject& parent, Vec2 position, float width) {
    GameObject& band = ui::Place(parent.CreateChild("StandIn"), position, {width, 80});
    ui::AddImage(band, art::Button(), art::kYellow);
    ui::AddLabel(band, "Label", DesktopAdvertDisplay::kStandInLabel, 40, art::kPanelText, {0, -3},
                 {width - 40, 64}, true);
}

void Picture(GameObject& parent, std::string name, Sprite sprite, Vec2 position, float side) {
    GameObject& object = ui::Place(parent.CreateChild(std::move(name)), position, {side, side});
    ui::AddImage(object, std::move(sprite), Color::White()).raycastTarget = false;
}

// An advert over the whole screen: its overlay, and the panel that carries the stand-in band and the
// advert's kind.
struct FullScreenAdvert {
    GameObject& overlay;
    GameObject& panel;
};

FullScreenAdvert AddFullScreenAdvert(GameObject& parent, const char* name, const char* kind) {
    GameObject& overlay = ui::AddOverlay(parent, name, {900, 1240});
    // AddOverlay must give the overlay a child of this name: the result is used without a check,
    // and the header's paths to the close buttons run through it.
    GameObject& panel = *overlay.Find("Panel");
    StandInBand(panel, {0, -520}, 780);
    ui::AddLabel(panel, "Kind", kind, 60, art::kPanelText, {0, -380}, {800, 90}, true);
    return {overlay, panel};
}

}  // namespace

DesktopAdvertDisplay& DesktopAdvertDisplay::Install(Engine& engine) {
    GameObject& object = engine.CreateObject(kObjectName);
    engine.DontDestroyOnLoad(object);
    return object.AddComponent<DesktopAdvertDisplay>();
}

void DesktopAdvertDisplay::Awake() {
    BuildBanner();
    BuildInterstitial();
    BuildVideo();
}

void DesktopAdvertDisplay::BuildBanner() {
    GameObject& banner = ui::Place(gameObject().CreateChild(kBanner), {0, 885}, {1080, 150});
    ui::AddImage(banner, Sprite{}, kAdvertBlue);
    Picture(banner, "Picture", art::Icon("shop"), {-430, 0}, 110);
    ui::AddLabel(banner, "Label", kStandInLabel, 40, art::kYellow, {60, -28}, {860, 56}, true);
    ui::AddLabel(banner, "Text", "Banner: your product could be here", 34, art::kLightText, {60, 30},
                 {860, 50});
    // Stays hidden until ShowBanner; Update does not touch the banner.
    banner.SetActive(false);
    banner_ = &banner;
}

void DesktopAdvertDisplay::BuildInterstitial() {
    const auto [overlay, panel] = AddFullScreenAdvert(gameObject(), kInterstitial, "Interstitial");
    GameObject& picture = ui::Place(panel.CreateChild("Picture"), {0, -60}, {420, 420});
    ui::AddImage(picture, art::Circle(), kAdvertBlue);
    Picture(picture, "Icon", art::Icon("video"), {0, 0}, 260);
    interstitialWait_ = &ui::AddLabel(panel, "Wait", "", 44, art::kPanelText, {0, 300}, {800, 70});
    Button& close = ui::AddTextButton(panel, "Close", "Close", {0, 460}, {460, 140}, art::kRed, 52);
    close.onClick.AddListener([this] { CloseInterstitial(); });
    interstitialClose_ = &close.gameObject();
    interstitial_ = &overlay;
}

void DesktopAdvertDisplay::BuildVideo() {
    const auto [overlay, panel] = AddFullScreenAdvert(gameObject(), kVideo, "Rewarded video");
    GameObject& screen = ui::Place(panel.CreateChild("Screen"), {0, -70}, {780, 440});
    ui::AddImage(screen, art::Button(), kAdvertBlue);
    Picture(screen, "Play", art::Icon("video"), {0, 0}, 200);
    videoCountdown_ = &ui::AddLabel(panel, "Countdown", "", 72, art::kPanelText, {0, 230}, {600, 100}, true);
    GameObject& track = ui::Place(panel.CreateChild("Progress"), {0, 320}, {700, 30});
    ui::AddImage(track, Sprite{}, kTrack);
    GameObject& bar = ui::Place(track.CreateChild("Bar"), {0, 0}, {700, 30});
    Image& fill = ui::AddImage(bar, Sprite{}, art::kConfirm);
    fill.fillMethod = FillMethod::Horizontal;
    videoProgress_ = &fill;
    Button& close =
        ui::AddTextButton(panel, "Close", "Close (no reward)", {0, 470}, {560, 130}, art::kRed, 44);
    close.onClick.AddListener([this] { EndVideo(false); });
    video_ = &overlay;
}

void DesktopAdvertDisplay::BringToFront() {
    gameObject().SetAsLastSibling();
}

void DesktopAdvertDisplay::ShowBanner() {
    BringToFront();
    ui::Show(banner_, true);
}

void DesktopAdvertDisplay::HideBanner() {
    ui::Show(banner_, false);
}

void DesktopAdvertDisplay::ShowInterstitial(double closableAfterSeconds, std::function<void()> onClosed) {
    onInterstitialClosed_ = std::move(onClosed);
    // An absolute time: opened at 20 with 5 seconds to wait, it may be closed from 25 on.
    interstitialClosableAt_ = engine().time() + closableAfterSeconds;
    BringToFront();
    ui::Show(interstitial_, true);
    // Runs after the overlay is shown, since Update skips inactive adverts; without it the first
    // picture could carry the text and button state of the previous showing.
    Update();
}

void DesktopAdvertDisplay::CloseInterstitial() {
    ui::Show(interstitial_, false);
    // The callback may open the next interstitial, which stores a new callback; clearing the
    // member after the call would wipe that one. The explicit null is needed because a moved-from
    // function has no specified content.
    if (auto closed = std::move(onInterstitialClosed_)) {
        onInterstitialClosed_ = nullptr;
        closed();
    }
}

void DesktopAdvertDisplay::PlayRewardedVideo(double seconds, std::function<void(bool watchedToEnd)> onEnded) {
    onVideoEnded_ = std::move(onEnded);
    videoStartedAt_ = engine().time();
    // A negative length counts as 0, and then the Update below ends the video at once as watched,
    // so onEnded runs before this method returns.
    videoSeconds_ = std::max(0.0, seconds);
    BringToFront();
    ui::Show(video_, true);
    Update();
}

// Hides first, so the callback can start another video without it being hidden afterwards.
void DesktopAdvertDisplay::EndVideo(bool watchedToEnd) {
    ui::Show(video_, false);
    if (auto ended = std::move(onVideoEnded_)) {
        onVideoEnded_ = nullptr;
        ended(watchedToEnd);
    }
}

bool DesktopAdvertDisplay::NeedsEveryFrame() const {
    // The banner is left out because nothing on it changes with time.
    return (interstitial_ && interstitial_->activeInHierarchy()) || (video_ && video_->activeInHierarchy());
}

void DesktopAdvertDisplay::Update() {
    const double now = engine().time();
    if (interstitial_ && interstitial_->activeInHierarchy()) {
        const double wait = interstitialClosableAt_ - now;
        ui::Show(interstitialClose_, wait <= 0);
        if (Text* text = interstitialWait_.Get()) {
            // Rounded up: 2.3 seconds left reads 3, and the text goes away in the same update that
            // shows the button.
            text->text =
                wait > 0 ? "You can close this in " + std::to_string(static_cast<int>(std::ceil(wait))) : "";
        }
    }
    if (video_ && video_->activeInHierarchy()) {
        const double left = videoStartedAt_ + videoSeconds_ - now;
        if (left <= 0) {
            EndVideo(true);
            // The callback may have started a new video, whose display must not be overwritten
            // with this one's numbers.
            return;
        }
        if (Text* text = videoCountdown_.Get()) {
            text->text = std::to_string(static_cast<int>(std::ceil(left))) + " s";
        }
        if (Image* bar = videoProgress_.Get()) {
            // For 30 seconds started at 100, at 112 there are 18 left and the bar stands at 1 -
            // 18/30 = 0.4; the lower bound keeps the divisor above zero.
            bar->SetFillAmount(static_cast<float>(1.0 - left / std::max(videoSeconds_, 1e-6)));
        }
    }
}

}  // namespace tiravel
