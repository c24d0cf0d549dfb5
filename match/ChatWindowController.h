#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"

namespace tiravel {

// Makes a new button under the given parent: the scene's design of a phrase or emoji button.
using ButtonTemplate = std::function<GameObject&(GameObject& parent)>;

// The chat window of the match screen: a button for every free phrase, every emoji of the free pack and
// of the bought packs, and every phrase of the bought phrase packs. A press shows the phrase or picture in
// the local player's bubble and, online, sends it to the other players.
class ChatWindowController : public Behaviour {
  public:
    Handle<GameObject> gridView;
    Handle<GameObject> horizontalEmojiView;
    // A phrase button: its first child carries the label.
    ButtonTemplate ChatMessageButtonTemplate;
    // An emoji button: it carries the picture.
    ButtonTemplate ChatEmojiButtonTemplate;
    Handle<GameObject> ChatButton;
    Handle<GameObject> chatWindow;
    Handle<GameObject> myChatBubble;
    Handle<GameObject> myChatBubbleText;
    Handle<GameObject> myChatBubbleImage;
    std::vector<Sprite> emojiSprites;
    int emojiPerPack = 12;
    int packsCount = 6;

    void SendMessageEvent(const std::string& index);
    void SendMessageEventEmoji(int index);

  protected:
    void Start() override;

  private:
    void AddPhraseButton(const std::string& phrase);
    void AddEmojiButton(int index);
    void CloseWindow();
    void PlayMyBubble();
};

}  // namespace tiravel
