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

// The pictures of the things and of the goal (assets/things.art.txt), each with its mask, and
// each turned left for right, so that a picture drawn facing the other way is a plain copy.
struct ThingArt {
    enum Picture : std::uint8_t { Spikes, Gem, Target, Checkpoint, CheckpointLit, Walker, Flag, kPictures };
    std::array<Bitmap, kPictures> image;
    std::array<Bitmap, kPictures> mask;
    std::array<Bitmap, kPictures> mirroredImage;
    std::array<Bitmap, kPictures> mirroredMask;
};
// The art read from its text (the format is in assets/things.art.txt). Text that is not that
// format, or lacks a picture, raises std::invalid_argument naming the line.
ThingArt ParseThingArt(std::string_view text);
// The game's own art, built into it.
const ThingArt& BuiltInThingArt();

// As the stage's painter (StagePainter) it draws into the stage's image the goal and the things
// that stay where they are, in the map's order; each picture then draws the walkers, and again
// over them each of those things that comes after one in the map's order, or after a thing so
// drawn again, and touches it. A mask keeps a picture's own pixels and leaves the rest, so this
// gives the pixels of drawing every thing over the stage in the map's order.
class StageThings : public StagePainter {
public:
    StageThings() = default;
    // The things of a stage of width x height pixels over `map`, whose tiles never change in a
    // game: the rows the walkers walk on are judged once, here; and the stage's goal, if any.
    StageThings(const std::vector<StageThing>& things, const TileMap& map, std::int32_t width, std::int32_t height,
                std::optional<Rect> goal = std::nullopt);
    // Moved, never copied: the walkers point into the rows they walk on.
    StageThings(StageThings&&) = default;
    StageThings& operator=(StageThings&&) = default;
    StageThings(const StageThings&) = delete;
    StageThings& operator=(const StageThings&) = delete;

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
    // Whether checkpoint i has been touched in this run (drawn lit).
    bool Lit(std::size_t i) const noexcept { return lit_[i] != 0; }
    // A walker's box now, by its place in the list of things.
    std::optional<Rect> WalkerBox(std::size_t thing) const noexcept;
    // Whether walker `thing` goes right now (drawn mirrored).
    bool WalkerGoesRight(std::size_t thing) const noexcept {
        return walkers_[static_cast<std::size_t>(walkerOf_[thing])].right;
    }
    // The walkers inside the view under cam, and the things drawn again over them (above), in the
    // map's order, each block drawn told to bg.
    void Draw(Bitmap& backBuffer, const Camera& cam, const ThingArt& art, Background& bg) const;
    // The goal and the things drawn into the stage's image, as they are now, onto target, whose
    // top-left corner is the stage's (x, 0).
    void Paint(Bitmap& target, std::int32_t x) const override;
    // The boxes of the things in the stage's image whose pictures changed (a gem collected or back,
    // a target broken or back, a checkpoint lit or unlit) since the last call, each told to
    // bg.Repaint; past a few of them, bg.RepaintAll instead.
    void RepaintChanged(Background& bg);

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
    // A walker's place, the place from which its next step is refused, and its step (+1 going
    // right, -1 left, 0 once removed) are kept apart from the rest, each in an array of its own by
    // walker, so that the frame's steps are one pass over three arrays.
    struct Walker {
        std::uint16_t thing = 0;
        bool right = false;
        std::int32_t top = 0;               // its box's top row, where it stays
        std::uint16_t ways = 0;             // its row's in ways_
        const std::uint8_t* open = nullptr; // ways_[ways].open
        std::uint32_t openSize = 0;
        std::int32_t startLimit = 0; // from its own place and direction
        Rect reach{};                // its box wherever it walks (the open steps around its place)
        // The last turn each way (by `right` after it): from where, and the limit it found. A
        // walker paces between the same two places, so after its first two turns it finds
        // nothing anew.
        std::array<std::int32_t, 2> turnedAt{INT32_MIN, INT32_MIN};
        std::array<std::int32_t, 2> turnedLimit{};
    };
    // Its point's x now; the place, this way on, from which its next step is refused (it walks
    // there, then turns; each turn finds the next one, so a step is one comparison); its step.
    std::vector<std::int32_t> walkerX_, walkerLimit_, walkerStep_;
    static std::int32_t StepOf(bool right) noexcept { return right ? 1 : -1; }
    // Walker k's turn: the other way on, and where it is refused that way.
    void Turn(std::size_t k) noexcept;
    // Walking from x the way `right` says, the first place from which the next step is refused.
    static std::int32_t Limit(const Walker& w, std::int32_t x, bool right) noexcept;
    // For each row walkers walk on (their point's y): for each x, whether a walker may step to
    // x going left (bit 0) or right (bit 1). The map never changes in a game.
    struct Ways {
        std::int32_t y = 0;
        std::vector<std::uint8_t> open;
    };
    std::vector<Ways> ways_;
    void LearnWays(const TileMap& map, std::int32_t width, std::int32_t height);
    Rect BoxOf(std::size_t k) const noexcept { return Rect{walkerX_[k] - 8, walkers_[k].top, 16, 16}; }
    // The box a thing that stays where it is covers when drawn.
    Rect DrawnBox(std::size_t i) const noexcept;
    // Draws thing i (not a walker) through `view`, the target's part of the stage; only its part
    // inside `only`, if given.
    void DrawPlaced(Bitmap& target, const Rect& view, const ThingArt& art, std::size_t i, Background* bg,
                    const Rect* only = nullptr) const;
    // Thing i's picture changed: repainted at the next RepaintChanged if it is in the stage's image.
    void Changed(std::size_t i) {
        if (things_[i].kind != ThingKind::Walker) changed_.push_back(DrawnBox(i));
    }
    void SetGone(std::size_t i, std::uint8_t gone) {
        if (gone_[i] != gone) Changed(i);
        gone_[i] = gone;
        if (const std::int32_t k = walkerOf_[i]; k >= 0)
            walkerStep_[static_cast<std::size_t>(k)] = gone ? 0 : StepOf(walkers_[static_cast<std::size_t>(k)].right);
    }
    std::vector<StageThing> things_;
    std::vector<std::uint8_t> gone_;     // by thing
    std::vector<std::uint8_t> lit_;      // by thing: a checkpoint touched in this run
    std::vector<std::int32_t> walkerOf_; // by thing: its index in walkers_, or -1
    std::vector<Walker> walkers_;
    std::vector<std::uint16_t> spikes_, gems_, shootable_, checkpoints_;
    std::vector<Rect> changed_; // the boxes to repaint
    std::optional<Rect> goal_;
    Index spikesAt_, gemsAt_, targetsAt_, checkpointsAt_, bakedAt_; // bakedAt_: all but walkers
    // The walkers by the stretch each can ever be on (the open steps around its place), which
    // holds its box wherever it walks.
    Index walkersAt_;
    mutable std::vector<std::uint16_t> found_; // a query's things, to be taken in the map's order
    // A picture's things drawn over the stage's image: each, and the part of it drawn.
    struct Redraw {
        std::uint16_t thing;
        Rect part;
    };
    mutable std::vector<Redraw> redraws_;
    // By thing, over_[overFrom_[i]] .. over_[overFrom_[i + 1] - 1]: the things of the stage's
    // image after thing i in the map's order that touch it (a walker's box wherever it walks), in
    // that order.
    std::vector<std::uint32_t> overFrom_;
    std::vector<std::uint16_t> over_;
    std::optional<std::uint16_t> restartAt_;
    std::uint32_t targetsTotal_ = 0;
    std::uint32_t gemsTaken_ = 0;
    std::uint32_t targetsBroken_ = 0;
};

// Draws the goal: a flag whose pole's foot is at a point goal, a lit frame along the inside of a
// rectangle goal. Each block drawn is told to bg.
void DrawGoal(Bitmap& backBuffer, const Camera& cam, const Rect& goal, const ThingArt& art, Background& bg);
// The same onto target, which shows the part `view` of the stage; each block drawn told to bg if
// given.
void DrawGoal(Bitmap& target, const Rect& view, const Rect& goal, const ThingArt& art, Background* bg);

} // namespace kelvane
