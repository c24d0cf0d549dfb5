/*
 * Holds the code of three separate components. In the text field, Type and Backspace build a new
 * text and hand it to SetText, which stores it and tells the listeners. The list measures and
 * places its items through the same row walk, so the height that limits scrolling agrees with the
 * placement. The audio source remembers the voice started by Play so that it can stop it or ask
 * about it later.
 */
#include <algorithm>
#include <vector>

#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/InputField.h"
#include "platform/ScrollList.h"

namespace tiravel {

// ---- InputField

namespace {
// Counts the bytes that do not continue a UTF-8 character (10xxxxxx): "é" is the bytes C3 A9 and
// counts once.
std::size_t CodePoints(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
}  // namespace

// Checks neither interactable nor characterLimit, so code can fill a locked field or exceed the
// limit.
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
    // Input that does not fit is refused whole, not cut: with a limit of 5 and 4 characters
    // present, typing two adds none. A limit of 0 means no limit.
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
        // text_ still holds the byte just removed, at index shorter.size(). The loop goes on while
        // that byte was a continuation byte and ends after the lead byte, so "aé" loses two bytes
        // and becomes "a".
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

namespace {

// The shown items of a list's content, in order.
std::vector<GameObject*> ShownItems(const GameObject* items) {
    std::vector<GameObject*> shown;
    // A null parent gives no items, which lets the const contentHeight return 0 when "Content" has
    // not been created yet.
    for (std::size_t i = 0; items != nullptr && i < items->childCount(); ++i) {
        GameObject& item = items->GetChild(i);
        if (item.activeSelf()) {
            shown.push_back(&item);
        }
    }
    return shown;
}

float ItemHeight(const GameObject& item) {
    return item.transform().sizeDelta.y * item.transform().localScale.y;
}

// Walks the rows of `columns` items each, giving every item its row's top edge (measured from the top of
// the content) and the tallest height in its row; returns the height of the whole content.
template <class Visit>
float ForEachRow(const std::vector<GameObject*>& items, int columns, float spacing, Visit&& visit) {
    // At least 1, since a step of 0 would keep the loop below from advancing.
    const auto perRow = static_cast<std::size_t>(std::max(1, columns));
    float top = 0;
    for (std::size_t first = 0; first < items.size(); first += perRow) {
        const std::size_t end = std::min(items.size(), first + perRow);
        float rowHeight = 0;
        for (std::size_t i = first; i < end; ++i) {
            rowHeight = std::max(rowHeight, ItemHeight(*items[i]));
        }
        // A second pass over the row, because its height is known only after all its items are
        // measured.
        for (std::size_t i = first; i < end; ++i) {
            visit(*items[i], static_cast<int>(i - first), top, rowHeight);
        }
        // Spacing goes between rows, not after the last. In one column, heights 40 and 60 with
        // spacing 10 give tops 0 and 50 and a result of 110.
        top += rowHeight + (end < items.size() ? spacing : 0);
    }
    return top;
}

}  // namespace

float ScrollList::contentHeight() const {
    return ForEachRow(ShownItems(gameObject().Find("Content")), columns, spacing,
                      [](GameObject&, int, float, float) {});
}

void ScrollList::Layout() {
    GameObject& items = content();
    const Vec2 view = gameObject().transform().sizeDelta;
    // Content of 500 in a view of 300 scrolls from 0 to 200; content shorter than the view stays
    // at 0.
    scrollOffset_ = std::clamp(scrollOffset_, 0.0f, std::max(0.0f, contentHeight() - view.y));
    const float cellWidth = view.x / static_cast<float>(std::max(1, columns));
    // Positions count from the middle of the view, with y growing downward. A view of 300 scrolled
    // by 50 gives -200, and a first item 40 high gets its centre at -180.
    const float top = -view.y / 2 - scrollOffset_;
    ForEachRow(ShownItems(&items), columns, spacing, [&](GameObject& item, int column, float rowTop, float) {
        // One column keeps its items centred; a grid centres each item in its cell.
        const float x = columns > 1 ? -view.x / 2 + cellWidth * (static_cast<float>(column) + 0.5f) : 0;
        // Uses the item's own height, not the row's, so shorter items line up with the row's top
        // edge.
        item.transform().anchoredPosition = {x, top + rowTop + ItemHeight(item) / 2};
    });
}

void ScrollList::ScrollBy(float delta) {
    // The sum may leave the valid range; Layout clamps it before placing anything.
    scrollOffset_ += delta;
    Layout();
}

// ---- AudioSource

void AudioSource::Play() {
    // voice_ holds a single voice, so the earlier one must be stopped before its number is
    // overwritten.
    Stop();
    AudioSystem& audio = gameObject().engine().audio();
    voice_ = audio.output().Play(clip, volume * audio.masterVolume(), loop);
}

// The new voice is not kept, so Stop and isPlaying do not cover it, and several can overlap.
void AudioSource::PlayOneShot(std::string_view sound) {
    AudioSystem& audio = gameObject().engine().audio();
    audio.output().Play(sound, volume * audio.masterVolume(), false);
}

void AudioSource::Stop() {
    // Zero marks that no voice is held, which makes a second Stop do nothing.
    if (voice_ != 0) {
        gameObject().engine().audio().output().Stop(voice_);
        voice_ = 0;
    }
}

bool AudioSource::isPlaying() const {
    return voice_ != 0 && gameObject().engine().audio().output().IsPlaying(voice_);
}

}  // namespace tiravel
