/*
 * Hands out FakePlayers that write every call into a Player record kept by the factory and into
 * the factory's shared log. The record is shared, so it outlives the player, and the destructor
 * marks it dead; index is the record's position in players().
 */
#include "support/fake_player.h"

namespace lumo::testing {
namespace {

class FakePlayer final : public MediaPlayer {
public:
    FakePlayer(std::shared_ptr<FakePlayerFactory::Player> state, FakePlayerFactory& factory, int index)
        : state_(std::move(state)), factory_(factory), index_(index) {}
    ~FakePlayer() override { state_->alive = false; }

    // A new location clears the stopped mark, so the player counts as sounding again.
    void setLocation(const QString& location) override {
        state_->locations << location;
        state_->stoppedSinceLastPlay = false;
        factory_.log << QStringLiteral("set %1").arg(location);
    }
    void stop() override {
        ++state_->stops;
        state_->stoppedSinceLastPlay = true;
        factory_.log << QStringLiteral("stop %1").arg(index_);
        // onStop runs only after the stop has been counted and logged.
        if (factory_.onStop)
            factory_.onStop();
    }

private:
    std::shared_ptr<FakePlayerFactory::Player> state_;
    FakePlayerFactory& factory_;
    int index_;
};

} // namespace

std::unique_ptr<MediaPlayer> FakePlayerFactory::create(const PlayerSettings& settings, int root) {
    // Fields in order: settings, root, no locations, no stops, alive, not stopped.
    auto state = std::make_shared<Player>(Player{settings, root, {}, 0, true, false});
    players_.push_back(state);
    return std::make_unique<FakePlayer>(state, *this, int(players_.size()) - 1);
}

} // namespace lumo::testing
