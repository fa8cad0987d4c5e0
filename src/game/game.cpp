/*
 * Steps and draws one world. Update places the camera, moves the hero and his shots, and on a
 * player's stage hands over to PlayerStageRules, which may finish the run or restart the hero;
 * Render then draws what Update left. The optional playerStage_ selects between the two rule sets
 * throughout. Hero and shots use sheets and masks owned by the game, so these must outlive them.
 */
#include "game/game.hpp"

#include <algorithm>

namespace kelvane {

namespace {
// On a player's stage a shot ends once its box lies wholly outside the view, on any side.
bool OutOfView(const AttackObj& shot, const Camera& cam) {
    return !Touching(Rect{shot.X, shot.Y, shot.Width, shot.Height}, Rect{cam.CamX, cam.CamY, kViewWidth, kViewHeight});
}
} // namespace

// Members are initialized in the order the class declares them, so each sheet must stay declared
// before the mask made from it.
Game::Game(GameData data)
    : heroSheet_(std::move(data.heroSheet)), heroMask_(MakeMask(heroSheet_)), shotSheet_(std::move(data.shotSheet)),
      shotMask_(MakeMask(shotSheet_)), backBuffer_(kViewWidth, kViewHeight), tileSheet_(std::move(data.tileSheet)),
      map_(std::move(data.stage.map)), imageWidth_(data.stage.width), imageHeight_(data.stage.height),
      playerStage_(std::move(data.playerStage)) {
    if (playerStage_) {
        extentWidth_ = data.stage.width;
        extentHeight_ = data.stage.height;
        // Reads the marks from playerStage_, since data.playerStage has been moved from. StartRun
        // uses things_, so this has to come first.
        things_ = StageThings(playerStage_->things, map_, extentWidth_, extentHeight_, playerStage_->goal);
    }
    // The camera limit passed below is the extent less the view: for the built-in stage 512 - 256
    // = 256 across and 224 - 224 = 0 down.
    StartRun();
    // On a player's stage the goal and the things that stay put are drawn into the stage itself.
    background_ =
        Background(map_, tileSheet_, imageWidth_, imageHeight_,
                   Camera{extentWidth_ - kViewWidth, extentHeight_ - kViewHeight}, playerStage_ ? &things_ : nullptr);
}

// Turns a feet position into the frame's top-left corner: with a 32-pixel frame, feet at (100,
// 200) give (84, 168).
void Game::PlaceHero(const StagePoint& feet) {
    // A fresh record drops all earlier state, the sheet pointers included, so both are set again.
    player_ = Vantor();
    player_.Image = &heroSheet_;
    player_.Mask = &heroMask_;
    player_.SetPX(static_cast<float>(feet.x - kHeroFrameSize / 2));
    player_.SetPY(static_cast<float>(feet.y - kHeroFrameSize));
    shots_.clear();
    things_.ResetWalkers();
}

// Resets the run only; bestRun_ and lastResult_ outlive it.
void Game::StartRun() {
    if (playerStage_ && playerStage_->start) {
        PlaceHero(*playerStage_->start);
    } else {
        player_ = Vantor();
        player_.Image = &heroSheet_;
        player_.Mask = &heroMask_;
        shots_.clear();
    }
    things_.NewRun();
    runFrames_ = 0;
}

void Game::Restart(RestartCause cause) {
    events_.Add({.kind = EventKind::Restart, .cause = cause});
    // With a place of restarts neither NewRun nor the clock's reset happens, so the run keeps its
    // time.
    if (const std::optional<StagePoint> place = things_.RestartPlace()) PlaceHero(*place);
    else StartRun();
    // Update placed the camera by the old position; without this the next picture would show the
    // view he has just left.
    camera_ = PlaceCamera(player_.X, player_.Y, extentWidth_, extentHeight_);
}

void Game::PlayerStageRules() {
    // Counted before the goal test, so the finishing frame is part of the run's time.
    ++runFrames_;
    ++framesSinceResult_;
    things_.Shoot(shots_, events_);
    things_.StepWalkers();
    const Rect frame{player_.X, player_.Y, kHeroFrameSize, kHeroFrameSize};
    // Tested before harm, so touching the goal and spikes in one frame finishes the run.
    if (const std::optional<Rect>& goal = playerStage_->goal; goal && Touching(frame, GoalBox(*goal))) {
        finishedRun_ = runFrames_;
        // Taken before StartRun sets the clock to 0 and starts the things anew.
        lastResult_ = RunResult{runFrames_, things_.GemsTaken(), things_.GemsTotal(), things_.TargetsBroken(),
                                things_.TargetsTotal()};
        framesSinceResult_ = 0;
        events_.Add({.kind = EventKind::Goal});
        if (!bestRun_ || runFrames_ < *bestRun_) bestRun_ = runFrames_;
        StartRun();
        camera_ = PlaceCamera(player_.X, player_.Y, extentWidth_, extentHeight_);
        // The hero now stands at the start and frame is his old place, so the tests below must not
        // run with it.
        return;
    }
    if (const std::optional<RestartCause> hurt = things_.Hurts(HurtBox(player_.X, player_.Y))) {
        Restart(*hurt);
        return;
    }
    // Y is the frame's top edge, so he must be wholly below: with an extent of 224, Y 223 goes on
    // and 224 restarts.
    if (player_.Y >= extentHeight_) { // fallen below the bottom edge
        Restart(RestartCause::Fell);
        return;
    }
    // Reached only without a goal or restart, so a gem touched in the frame he is hurt is not
    // collected.
    things_.Collect(frame, events_);
    things_.TouchCheckpoints(frame, events_);
}

void Game::Spawn(const ShotSpawn& spawn) {
    shots_.push_back(std::make_unique<VantBuster>(spawn.direction, spawn.x, spawn.y, shotSheet_, shotMask_));
}

void Game::Shoot() { Spawn(player_.Shoot()); }

void Game::Update(const Keys& keys) {
    // The camera follows the hero's position from before this frame's movement.
    camera_ = PlaceCamera(player_.X, player_.Y, extentWidth_, extentHeight_);
    // This result and the events last until the next Update, so a host has to read them after each
    // one.
    finishedRun_.reset();
    events_.Clear();

    const bool wasInTheAir = player_.State == HeroState::Air;
    // The count is taken before this frame's culling, so a shot about to leave the view is still
    // included.
    const std::optional<ShotSpawn> shot = player_.Update(keys, map_, extentWidth_, shots_.size());
    if (player_.Jumped) events_.Add({.kind = EventKind::Jump});
    if (player_.Slid) events_.Add({.kind = EventKind::Slide});
    if (wasInTheAir && player_.State != HeroState::Air) events_.Add({.kind = EventKind::Landing});
    if (shot) {
        Spawn(*shot);
        events_.Add({.kind = EventKind::Shot});
    }

    // Move and cull the shots, oldest first; a shot fired this frame moves before it is drawn.
    for (auto it = shots_.begin(); it != shots_.end();) {
        (*it)->Move();
        // erase returns the next shot, so the iterator is advanced only when the shot stays.
        if (playerStage_ ? OutOfView(**it, camera_) : (*it)->IsOffScreen(camera_.CamX, camera_.CamY))
            it = shots_.erase(it);
        else ++it;
    }

    // The rules below may replace the hero after this tick; he is then drawn with his animation as
    // newly built.
    player_.TickAnimation();
    if (playerStage_) PlayerStageRules();
}

void Game::Render() {
    if (playerStage_) {
        // Before the background is put back: what changed in the stage's own pictures and in the
        // texts on top is put back with it.
        things_.RepaintChanged(background_);
        HudState hud{runFrames_,
                     bestRun_,
                     things_.GemsTaken(),
                     things_.GemsTotal(),
                     things_.TargetsBroken(),
                     things_.TargetsTotal(),
                     std::nullopt};
        // framesSinceResult_ also counts before any run has finished, hence the test of
        // lastResult_. It is 0 in the finishing frame, so the banner starts there.
        if (lastResult_ && framesSinceResult_ < kBannerFrames) hud.banner = lastResult_;
        hud_.Prepare(hud, background_);
    }
    background_.Draw(backBuffer_, camera_);
    if (playerStage_) things_.Draw(backBuffer_, camera_, BuiltInThingArt(), background_);
    for (const auto& shot : shots_) background_.Cover(shot->Draw(backBuffer_, camera_.CamX, camera_.CamY));
    background_.Cover(player_.Draw(backBuffer_, camera_.CamX, camera_.CamY));
    if (playerStage_) hud_.Draw(backBuffer_, background_);
}

} // namespace kelvane
