/*
 * Fills the chat window with phrase and emoji buttons at the start and handles their presses.
 * Start reads the owned packs from the local record and gives each button a listener that holds
 * its phrase or emoji number. A press goes to one of the two send methods, which raises the event
 * for the other players when online, closes the window, sets up the local bubble and plays its
 * animation. The local bubble does not wait for any reply.
 */
#include "match/ChatWindowController.h"

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/StaticGameVariablesController.h"
#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "platform/Animator.h"
#include "platform/BoundCallback.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/ScrollList.h"
#include "platform/Text.h"
#include "platform/UiHelpers.h"

namespace tiravel {

namespace {

using ui::SetLabel;
using ui::Show;

// A container that is the content of a scrolling list lays its buttons out through the list.
void RefreshLayout(const Handle<GameObject>& container) {
    if (!container) {
        return;
    }
    // The list may sit on the container itself or on its direct parent; no level above that is
    // searched.
    ScrollList* list = container->GetComponent<ScrollList>();
    if (list == nullptr && container->parent() != nullptr) {
        list = container->parent()->GetComponent<ScrollList>();
    }
    if (list != nullptr) {
        list->Layout();
    }
}

// Online, the other players of the match see what the local player sent.
void SendToTheTable(Engine& engine, MatchEventCode code, const EventContent& content) {
    if (GameManager::Instance().offlineMode) {
        return;
    }
    if (IRealtimeClient* realtime = engine.services().realtime) {
        realtime->RaiseEvent(Code(code), content);
    }
}

}  // namespace

// The buttons are made once; owning a pack bought during this match shows from the next match on.
void ChatWindowController::Start() {
    // The picture set replaces the default pack sizes, so it must be read before the emoji buttons
    // are numbered.
    if (auto* pictures = StaticGameVariablesController::Find(engine())) {
        emojiSprites = pictures->emoji;
        emojiPerPack = pictures->emojiPerPack;
        packsCount = pictures->packsCount;
    }
    const MyPlayerData& record = GameManager::Instance().myPlayerData;
    for (const auto& phrase : StaticStrings::chatMessages) {
        AddPhraseButton(phrase);
    }
    const std::string emojiPacks = record.GetEmoji();
    for (int pack = 0; pack < packsCount; ++pack) {
        // Pack 0 is free; bought packs are numbered from 0 for the first paid one.
        if (pack != 0 && !MyPlayerData::OwnsPack(emojiPacks, pack - 1)) {
            continue;
        }
        for (int e = 0; e < emojiPerPack; ++e) {
            // Emoji are numbered through all packs, owned or not: with 12 per pack, the fourth
            // emoji of pack 2 is 2 * 12 + 3 = 27. The same number picks the picture and is sent to
            // the others, so skipping an unowned pack must not shift it.
            AddEmojiButton(pack * emojiPerPack + e);
        }
    }
    const std::string phrasePacks = record.GetChats();
    for (std::size_t pack = 0; pack < StaticStrings::chatMessagesExtended.size(); ++pack) {
        // Every extended phrase pack has to be owned, so the pack number is used as it is, without
        // the shift by one that the emoji packs need.
        if (!MyPlayerData::OwnsPack(phrasePacks, static_cast<int>(pack))) {
            continue;
        }
        for (const auto& phrase : StaticStrings::chatMessagesExtended[pack]) {
            AddPhraseButton(phrase);
        }
    }
    // Laid out once, after all the buttons exist.
    RefreshLayout(gridView);
    RefreshLayout(horizontalEmojiView);
}

void ChatWindowController::AddPhraseButton(const std::string& phrase) {
    if (!ChatMessageButtonTemplate || !gridView) {
        return;
    }
    GameObject& made = ChatMessageButtonTemplate(*gridView);
    made.transform().localScale = {1, 1};
    if (made.childCount() > 0) {
        if (auto* label = made.GetChild(0).GetComponent<Text>()) {
            label->text = phrase;
        }
    }
    if (auto* button = made.GetComponent<Button>()) {
        // Listeners that come with the template are dropped, so that a press runs only the one
        // added here.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(
            BindTo(*this, [phrase](ChatWindowController& chat) { chat.SendMessageEvent(phrase); }));
    }
}

void ChatWindowController::AddEmojiButton(int index) {
    if (!ChatEmojiButtonTemplate || !horizontalEmojiView) {
        return;
    }
    GameObject& made = ChatEmojiButtonTemplate(*horizontalEmojiView);
    made.transform().localScale = {1, 1};
    // A number beyond the loaded pictures leaves the template's own picture on the button.
    if (auto* image = made.GetComponent<Image>();
        image != nullptr && static_cast<std::size_t>(index) < emojiSprites.size()) {
        image->sprite = emojiSprites[static_cast<std::size_t>(index)];
    }
    if (auto* button = made.GetComponent<Button>()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(
            BindTo(*this, [index](ChatWindowController& chat) { chat.SendMessageEventEmoji(index); }));
    }
}

// `index` is the phrase itself, not a number: the same text is sent to the table and shown in the
// bubble.
void ChatWindowController::SendMessageEvent(const std::string& index) {
    Log::Info("Button Clicked {}", index);
    SendToTheTable(engine(), MatchEventCode::SendChatMessage,
                   ChatMessageEvent{index, BackendManager::LocalPlayerId()}.Encode());
    CloseWindow();
    // The bubble shows either text or a picture. Both are switched each time, because the last
    // message may have been of the other kind.
    Show(myChatBubbleImage, false);
    Show(myChatBubbleText, true);
    SetLabel(myChatBubbleText, index);
    PlayMyBubble();
}

// Works like SendMessageEvent, but sends only the emoji's number, which each receiver has to turn
// into a picture.
void ChatWindowController::SendMessageEventEmoji(int index) {
    Log::Info("Button Clicked {}", index);
    SendToTheTable(engine(), MatchEventCode::SendChatEmojiMessage,
                   ChatEmojiEvent{index, BackendManager::LocalPlayerId()}.Encode());
    CloseWindow();
    if (myChatBubbleImage && index >= 0 && static_cast<std::size_t>(index) < emojiSprites.size()) {
        if (auto* image = myChatBubbleImage->GetComponent<Image>()) {
            image->sprite = emojiSprites[static_cast<std::size_t>(index)];
        }
    }
    Show(myChatBubbleImage, true);
    Show(myChatBubbleText, false);
    PlayMyBubble();
}

void ChatWindowController::PlayMyBubble() {
    if (auto* animator = ui::ComponentOf<Animator>(myChatBubble)) {
        animator->Play("MessageBubbleAnimation");
    }
}

// Also sets the chat button's label back, so that it matches the closed window.
void ChatWindowController::CloseWindow() {
    Show(chatWindow, false);
    SetLabel(ChatButton, "CHAT");
}

}  // namespace tiravel
