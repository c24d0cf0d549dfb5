/*
 * Defines the StaticStrings members that are std::string or arrays of them; the numbers and
 * settings keys are constexpr in the header. Service identifiers are taken from the build
 * configuration, the rest is written out here. Several tables are matched to others by index
 * alone, so their order matters as much as their text.
 */
#include "core/StaticStrings.h"

#include "BuildConfiguration.h"

namespace tiravel {

const std::string StaticStrings::AndroidPackageName = "com.quorvane.tiravel";
// Joins the address anew on each call, so a changed package name changes the store page with it.
std::string StaticStrings::StorePageAddress() {
    return build::kStorePagePrefix + AndroidPackageName;
}

const std::string StaticStrings::ITunesAppID = "11111111111";
// These strings are constructed during static initialisation, whose order across source files is
// not fixed; an initialiser of a static object elsewhere must not read them.
const std::string StaticStrings::BackendTitleID = build::kBackendTitleId;
const std::string StaticStrings::RealtimeAppID = build::kRealtimeAppId;
const std::string StaticStrings::ChatAppID = build::kChatAppId;
const std::string StaticStrings::adUnitAndroidID = build::kAdUnitAndroidId;
const std::string StaticStrings::adUnitIOSID = build::kAdUnitIosId;

const std::string StaticStrings::notificationTitle = "Tiravel";
const std::string StaticStrings::notificationMessage = "Get your FREE fortune spin!";
const std::string StaticStrings::facebookShareLinkTitle =
    "I'm playing Tiravel!. Available on Android and iOS.";
// Ends in a colon with no space after it, so whatever is joined on must bring its own.
const std::string StaticStrings::SharePrivateLinkMessage = "Join me in Tiravel. My PRIVATE ROOM CODE is:";
const std::string StaticStrings::SharePrivateLinkMessage2 = "Download Tiravel from:";
const std::string StaticStrings::ShareScreenShotText =
    "I finished game in Tiravel. It's my score :-) Join me and download Tiravel:";
const std::string StaticStrings::facebookInviteMessage = "Come play this great game!";
const std::string StaticStrings::waitingForOpponent = "Waiting for your opponent";
const std::string StaticStrings::addCoinsHackString = build::kAddCoinsCode;

// Labels for bidValues, paired by index: entry 3 is "50k" for 50000. A stake changed in one table
// must be changed in the other, since nothing ties them together at compile time.
const std::array<std::string, 8> StaticStrings::bidValuesStrings{"500",  "2000", "10k", "50k",
                                                                 "250k", "1M",   "2M",  "5M"};

const std::array<std::string, 18> StaticStrings::chatMessages{"Please don't kill",
                                                              "Play Fast",
                                                              "I will eat you",
                                                              "You are good",
                                                              "Well played",
                                                              "Today is your day",
                                                              "Hehehe",
                                                              "Unlucky",
                                                              "Thanks",
                                                              "Yeah",
                                                              "Remove Blockade",
                                                              "Good Game",
                                                              "Oops",
                                                              "Today is my day",
                                                              "All the best",
                                                              "Hi",
                                                              "Hello",
                                                              "Nice move"};

// Index i names the pack whose price is chatPrices[i] and whose phrases are row i of
// chatMessagesExtended: pack 1, "Emoticons", costs 5000. Reordering one table alone would sell the
// wrong phrases under a name.
const std::array<std::string, 6> StaticStrings::chatNames{"Motivate", "Emoticons", "Cheers",
                                                          "Gags",     "Laughing",  "Talking"};

// One row per pack, six phrases each. A row left short would still compile and end in empty
// strings. ";D" contains the separator of chat events, which ChatMessageEvent::Decode copes with
// by cutting at the last one.
const std::array<std::array<std::string, 6>, 6> StaticStrings::chatMessagesExtended{{
    {"Never give up", "You can do it", "I know you have it in you!", "You play like a pro!",
     "You can win now!", "You're great!"},
    {":)", ":(", ":o", ";D", ":P", ":|"},
    {"Keep it going", "Go opponents!", "Fabulastic", "You're awesome", "Best shot ever", "That was amazing"},
    {"OMG", "LOL", "ROFL", "O'RLY?!", "CYA", "YOLO"},
    {"Hahaha!!!", "Ho ho ho!!!", "Mwhahahaa", "Jejeje", "Booooo!", "Muuuuuuuhhh!"},
    {"Yes", "No", "I don't know", "Maybe", "Definitely", "Of course"},
}};

}  // namespace tiravel
