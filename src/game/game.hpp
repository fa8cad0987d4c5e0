#pragma once
// One world of the game: the stage, the hero, his shots and the back buffer, and the frame step.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "gfx/bitmap.hpp"
#include "game/data_files.hpp"
#include "game/events.hpp"
#include "game/hud.hpp"
#include "game/keys.hpp"
#include "game/player_stage.hpp"
#include "game/shots.hpp"
#include "game/stage.hpp"
#include "game/stage_things.hpp"
#include "game/tile_map.hpp"
#include "game/vantor.hpp"

namespace kelvane {

class Game {
public:
    // Start-up from the data files' contents (see LoadGameData): the masks of both sheets, the
    // back buffer, the stage image sized by the map and pre-rendered, the hero at his start and
    // no shot. A player's stage (data.playerStage) brings its own rules (player_stage.hpp).
    explicit Game(GameData data);

    Game(const Game&) = delete; // the hero and the shots point into the game's own sheets
    Game& operator=(const Game&) = delete;

    // One frame is Update, then Render.
    //
    // Update: the camera from the hero's position before he moves; the hero's update (input,
    // moves, collisions, shooting); each shot, oldest first, moved and removed once off the view;
    // the hero's animation one tick on. On a player's stage, then, in this order: the run's clock
    // one frame on; each shot against the live targets and walkers (StageThings::Shoot); the
    // walkers' steps; the hero's frame touching the goal finishes the run (and a new one begins);
    // hurt by spikes or a walker, or fallen below the stage's bottom edge, he restarts; the gems
    // and then the checkpoints his frame touches. A goal or a restart ends the frame's rules, and
    // puts the camera on the hero at once. Events() then tells what happened: the hero's jump,
    // slide, landing (back on the ground after being in the air) and shot, then the player's
    // stage's own.
    void Update(const Keys& keys);
    // Render: the stage under the camera (Background::Draw), on a player's stage its goal and
    // things (the goal and those that stay put drawn into the stage's image itself, see
    // StageThings), the shots oldest first, the hero, and on a player's stage the run's clock and
    // counts on top (hud.hpp). It depends only on the state Update left, so frames that nobody
    // looks at need not be rendered.
    void Render();
    void StepFrame(const Keys& keys) {
        Update(keys);
        Render();
    }

    // The hero fires now, as the fire key would let him: the new shot is appended to the list.
    void Shoot();
    // How many of his shots are alive.
    std::size_t ShotCount() const noexcept { return shots_.size(); }

    const Bitmap& BackBuffer() const noexcept { return backBuffer_; }
    // The stage image's size in pixels: the stage file's own (RenderStage draws it from Map()
    // and TileSheet()), whatever the extent.
    std::int32_t StageImageWidth() const noexcept { return imageWidth_; }
    std::int32_t StageImageHeight() const noexcept { return imageHeight_; }
    // The bytes of pixels the pre-drawn stage holds.
    std::size_t StageBytes() const noexcept { return background_.Bytes(); }
    const Bitmap& TileSheet() const noexcept { return tileSheet_; }
    const Bitmap& ShotSheet() const noexcept { return shotSheet_; }
    const TileMap& Map() const noexcept { return map_; }
    // The hero.
    const Vantor& Player() const noexcept { return player_; }
    Vantor& Player() noexcept { return player_; }
    const ShotList& Shots() const noexcept { return shots_; }
    ShotList& Shots() noexcept { return shots_; }
    // The camera of the last frame updated (0, 0 before the first).
    const Camera& LastCamera() const noexcept { return camera_; }

    // The built-in stage's extent for the camera and the hero's walking range, whatever the map
    // file says.
    static constexpr std::int32_t StageWidth = 512;
    static constexpr std::int32_t StageHeight = 224;
    // This game's extent: the built-in one, or a player's stage's own size.
    std::int32_t ExtentWidth() const noexcept { return extentWidth_; }
    std::int32_t ExtentHeight() const noexcept { return extentHeight_; }

    // A player's stage: its marks, or nothing for the built-in stage.
    const std::optional<StageMarks>& PlayerStage() const noexcept { return playerStage_; }
    // The frames of the run so far (counted on a player's stage only).
    std::uint64_t RunFrames() const noexcept { return runFrames_; }
    // The run the last Update finished at the goal, in frames, if it finished one.
    std::optional<std::uint64_t> FinishedRun() const noexcept { return finishedRun_; }
    // The fastest run finished in this game, in frames.
    std::optional<std::uint64_t> BestRun() const noexcept { return bestRun_; }
    // What happened in the last Update, in order (none before the first).
    const FrameEvents& Events() const noexcept { return events_; }
    // The things of a player's stage as the run finds them (none on the built-in stage).
    const StageThings& Things() const noexcept { return things_; }

    // A run finished at the goal (hud.hpp).
    using RunResult = kelvane::RunResult;
    // The last run finished in this game, if any, and the frames since (0 in the frame it
    // finished).
    const std::optional<RunResult>& LastResult() const noexcept { return lastResult_; }
    std::uint64_t FramesSinceResult() const noexcept { return framesSinceResult_; }

private:
    void Spawn(const ShotSpawn& spawn);
    // The hero as at start-up, at the stage's start, no shot alive and the run's clock at 0;
    // every thing back.
    void StartRun();
    // The hero, hurt or fallen, starts again: at the place of restarts, the run going on, or else
    // as a new run. The camera goes on him.
    void Restart(RestartCause cause);
    // The hero as at start-up with his feet at (x, y), no shot alive, the walkers at their places.
    void PlaceHero(const StagePoint& feet);
    void PlayerStageRules();

    Bitmap heroSheet_;
    Bitmap heroMask_;
    Bitmap shotSheet_;
    Bitmap shotMask_;
    Bitmap backBuffer_;
    Bitmap tileSheet_;
    TileMap map_;
    Background background_;
    Vantor player_;
    ShotList shots_;
    Camera camera_;
    std::int32_t imageWidth_ = 0;
    std::int32_t imageHeight_ = 0;
    std::int32_t extentWidth_ = StageWidth;
    std::int32_t extentHeight_ = StageHeight;
    std::optional<StageMarks> playerStage_;
    std::uint64_t runFrames_ = 0;
    std::optional<std::uint64_t> finishedRun_;
    std::optional<std::uint64_t> bestRun_;
    FrameEvents events_;
    StageThings things_;
    std::optional<RunResult> lastResult_;
    std::uint64_t framesSinceResult_ = 0;
    HudPainter hud_;
};

} // namespace kelvane
