#include <algorithm>

#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/InputField.h"
#include "platform/ScrollList.h"

namespace tiravel {

// ---- InputField

namespace {
std::size_t CodePoints(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
}  // namespace

void InputField::SetText(std::string text) {
    if (text != text_) {
        text_ = std::move(text);
        onValueChanged.Invoke(text_);
    }
}

void InputField::Type(const std::string& utf8) {
    if (!interactable || utf8.empty()) {
        return;
    }
    if (characterLimit > 0 && CodePoints(text_) + CodePoints(utf8) > characterLimit) {
        return;
    }
    SetText(text_ + utf8);
}

void InputField::Backspace() {
    if (!interactable || text_.empty()) {
        return;
    }
    std::string shorter = text_;
    do {
        shorter.pop_back();
    } while (!shorter.empty() && (static_cast<unsigned char>(text_[shorter.size()]) & 0xC0) == 0x80);
    SetText(std::move(shorter));
}

// ---- ScrollList

GameObject& ScrollList::content() {
    if (GameObject* existing = gameObject().Find("Content")) {
        return *existing;
    }
    return gameObject().CreateChild("Content");
}

float ScrollList::contentHeight() const {
    float height = 0;
    const GameObject* items = gameObject().Find("Content");
    if (items == nullptr) {
        return 0;
    }
    bool first = true;
    for (std::size_t i = 0; i < items->childCount(); ++i) {
        const GameObject& item = items->GetChild(i);
        if (item.activeSelf()) {
            height += item.transform().sizeDelta.y * item.transform().localScale.y + (first ? 0 : spacing);
            first = false;
        }
    }
    return height;
}

void ScrollList::Layout() {
    GameObject& items = content();
    const float viewHeight = gameObject().transform().sizeDelta.y;
    scrollOffset_ = std::clamp(scrollOffset_, 0.0f, std::max(0.0f, contentHeight() - viewHeight));
    float top = -viewHeight / 2 - scrollOffset_;
    for (std::size_t i = 0; i < items.childCount(); ++i) {
        GameObject& item = items.GetChild(i);
        if (!item.activeSelf()) {
            continue;
        }
        const float height = item.transform().sizeDelta.y * item.transform().localScale.y;
        item.transform().anchoredPosition = {0, top + height / 2};
        top += height + spacing;
    }
}

void ScrollList::ScrollBy(float delta) {
    scrollOffset_ += delta;
    Layout();
}

// ---- AudioSource

void AudioSource::Play() {
    Stop();
    AudioSystem& audio = gameObject().engine().audio();
    voice_ = audio.output().Play(clip, volume * audio.masterVolume(), loop);
}

void AudioSource::PlayOneShot(std::string_view sound) {
    AudioSystem& audio = gameObject().engine().audio();
    audio.output().Play(sound, volume * audio.masterVolume(), false);
}

void AudioSource::Stop() {
    if (voice_ != 0) {
        gameObject().engine().audio().output().Stop(voice_);
        voice_ = 0;
    }
}

bool AudioSource::isPlaying() const {
    return voice_ != 0 && gameObject().engine().audio().output().IsPlaying(voice_);
}

}  // namespace tiravel
