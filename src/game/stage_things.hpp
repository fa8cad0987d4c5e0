#pragma once
// The things on a player's stage as a run finds them (which are gone, where the walkers are, the
// place of restarts) and their rules, which Game::Update applies in the frame's order; and their
// pictures, built into the game.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "game/events.hpp"
#include "game/player_stage.hpp"
#include "game/shots.hpp"
#include "game/stage.hpp"
#include "game/tile_map.hpp"
#include "gfx/bitmap.hpp"

namespace kelvane {

// The pictures of the things and of the goal (assets/things.art.txt), each with its mask.
struct ThingArt {
    enum Picture : std::uint8_t { Spikes, Gem, Target, Checkpoint, CheckpointLit, Walker, Flag, kPictures };
    std::array<Bitmap, kPictures> image;
    std::array<Bitmap, kPictures> mask;
};
// The art read from its text (the format is in assets/things.art.txt). Text that is not that
// format, or lacks a picture, raises std::invalid_argument naming the line.
ThingArt ParseThingArt(std::string_view text);
// The game's own art, built into it.
const ThingArt& BuiltInThingArt();

class StageThings {
public:
    StageThings() = default;
    // The things of a stage of width x height pixels over `map`, whose tiles never change in a
    // game: the rows the walkers walk on are judged once, here.
    StageThings(const std::vector<StageThing>& things, const TileMap& map, std::int32_t width, std::int32_t height);

    // A new run: every gem, target and walker back, the walkers at their places, no checkpoint
    // touched.
    void NewRun();
    // Every walker, removed ones too, back at its place and direction.
    void ResetWalkers();

    // Each shot, oldest first, against the live targets and walkers in the map's order: the first
    // it overlaps is broken or removed and the shot ends.
    void Shoot(ShotList& shots, FrameEvents& events);
    // Each live walker's step, or its turn.
    void StepWalkers();
    // What hurts a hero whose hurt box is `hurt`: spikes before walkers; nothing when nothing does.
    std::optional<RestartCause> Hurts(const Rect& hurt) const;
    // The gems the hero's frame touches are collected.
    void Collect(const Rect& frame, FrameEvents& events);
    // The checkpoints the hero's frame touches light; the last of them in the map's order becomes
    // the place of restarts (with its event, when it was not already).
    void TouchCheckpoints(const Rect& frame, FrameEvents& events);
    // Where the hero's feet go on a restart: the place of restarts, if a checkpoint is.
    std::optional<StagePoint> RestartPlace() const;

    std::uint32_t GemsTotal() const noexcept { return static_cast<std::uint32_t>(gems_.size()); }
    std::uint32_t TargetsTotal() const noexcept { return targetsTotal_; }
    std::uint32_t GemsTaken() const noexcept { return gemsTaken_; }
    std::uint32_t TargetsBroken() const noexcept { return targetsBroken_; }
    bool Empty() const noexcept { return things_.empty(); }
    // Whether thing i is still there (a gem not collected, a target not broken, a walker not
    // removed; spikes and checkpoints always).
    bool Live(std::size_t i) const noexcept { return gone_[i] == 0; }
    // A walker's box now, by its place in the list of things.
    std::optional<Rect> WalkerBox(std::size_t thing) const noexcept;

    // The things inside the view under cam, in the map's order, each block drawn told to bg.
    void Draw(Bitmap& backBuffer, const Camera& cam, const ThingArt& art, Background& bg) const;

private:
    // Things that stay where they are, by their boxes' left edges, to find those a box touches
    // without looking at the others.
    class Index {
    public:
        void Add(std::uint16_t thing, const Rect& box);
        void Sort();
        // f(thing) for each thing whose box touches `box`, left to right.
        template <class F> void Touching(const Rect& box, F&& f) const;

    private:
        struct Entry {
            Rect box;
            std::uint16_t thing;
        };
        std::vector<Entry> entries_;
        std::int32_t widest_ = 0;
    };
    struct Walker {
        std::uint16_t thing = 0;
        std::int32_t x = 0; // its point's x now
        bool right = false;
        std::int32_t top = 0;   // its box's top row, where it stays
        std::uint16_t ways = 0; // its row's in ways_
    };
    // For each row walkers walk on (their point's y): for each x, whether a walker may step to
    // x going left (bit 0) or right (bit 1). The map never changes in a game, so a step is one
    // look-up.
    struct Ways {
        std::int32_t y = 0;
        std::vector<std::uint8_t> open;
    };
    std::vector<Ways> ways_;
    void LearnWays(const TileMap& map, std::int32_t width, std::int32_t height);
    Rect BoxOf(const Walker& w) const noexcept { return Rect{w.x - 8, w.top, 16, 16}; }
    std::vector<StageThing> things_;
    std::vector<std::uint8_t> gone_;     // by thing
    std::vector<std::uint8_t> lit_;      // by thing: a checkpoint touched in this run
    std::vector<std::int32_t> walkerOf_; // by thing: its index in walkers_, or -1
    std::vector<Walker> walkers_;
    std::vector<std::uint16_t> spikes_, gems_, shootable_, checkpoints_;
    Index spikesAt_, gemsAt_, targetsAt_, checkpointsAt_, placedAt_; // placedAt_: all but walkers
    // The walkers by the stretch each can ever be on (the open steps around its place), which
    // holds its box wherever it walks.
    Index walkersAt_;
    mutable std::vector<std::uint16_t> found_; // a query's things, to be taken in the map's order
    std::optional<std::uint16_t> restartAt_;
    std::uint32_t targetsTotal_ = 0;
    std::uint32_t gemsTaken_ = 0;
    std::uint32_t targetsBroken_ = 0;
};

// Draws the goal: a flag whose pole's foot is at a point goal, a lit frame along the inside of a
// rectangle goal. Each block drawn is told to bg.
void DrawGoal(Bitmap& backBuffer, const Camera& cam, const Rect& goal, const ThingArt& art, Background& bg);

} // namespace kelvane
