#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/services/GameBackend.h"

namespace tiravel {

// A game backend that keeps no wallet (a device playing offline on its own, a test double of accounts and
// user data): every wallet operation is refused through RefuseWallet, so a game on it plays without coins.
class WalletlessBackend : public IGameBackend {
  public:
    void StakeRoom(const std::string&, WalletCallback, ErrorCallback onError) override {
        RefuseWallet("stake", std::move(onError));
    }
    void StakeOffline(const std::string&, int, WalletCallback, ErrorCallback onError) override {
        RefuseWallet("stake", std::move(onError));
    }
    void Settle(const std::string&, const std::vector<std::string>&, bool, WalletCallback,
                ErrorCallback onError) override {
        RefuseWallet("settle", std::move(onError));
    }
    void BuyPack(PackList, int, const std::string&, WalletCallback, ErrorCallback onError) override {
        RefuseWallet("buyPack", std::move(onError));
    }
    void UsePowerUp(PowerUp, int, const std::string&, WalletCallback, ErrorCallback onError) override {
        RefuseWallet("usePowerUp", std::move(onError));
    }
    void SpinWheel(WheelSpin, const std::string&, WalletCallback, ErrorCallback onError) override {
        RefuseWallet("spinWheel", std::move(onError));
    }
    void ClaimLinkBonus(WalletCallback, ErrorCallback onError) override {
        RefuseWallet("linkBonus", std::move(onError));
    }
    void ClaimInviteReward(const std::string&, const std::string&, WalletCallback,
                           ErrorCallback onError) override {
        RefuseWallet("inviteReward", std::move(onError));
    }
    void ClaimShareReward(const std::string&, const std::string&, WalletCallback,
                          ErrorCallback onError) override {
        RefuseWallet("shareReward", std::move(onError));
    }
    void Purchase(const StoreReceipt&, WalletCallback, ErrorCallback onError) override {
        RefuseWallet("purchase", std::move(onError));
    }
    void ClaimAdReward(const AdCompletion&, WalletCallback, ErrorCallback onError) override {
        RefuseWallet("adReward", std::move(onError));
    }

  protected:
    // Answers `onError` on a later frame, as every other call of the backend does.
    virtual void RefuseWallet(const std::string& operation, ErrorCallback onError) = 0;
};

}  // namespace tiravel
