#pragma once
// What happened in a frame, as the game tells its host: the host plays a sound for it, and
// kelvane-replay writes a line for it. The game fills the list during Update and clears it at the
// start of the next; it never allocates, so a frame costs the same whatever happens in it. Events
// change no rule, no picture and no trace: a host may ignore them all.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvane {

// The most things (spikes, gems, targets, checkpoints, walkers) a player's stage may hold.
inline constexpr std::size_t kMaxStageThings = 1024;

enum class EventKind : std::uint8_t {
    Jump,          // the hero has left the ground on a jump
    Slide,         // the hero has begun a slide
    Shot,          // the hero has fired a shot
    Landing,       // the hero has come down on the ground after being in the air
    Gem,           // a gem has been collected (player's stages)
    TargetBroken,  // a shot has broken a target
    WalkerRemoved, // a shot has removed a walker
    Checkpoint,    // a checkpoint has become the place of restarts
    Restart,       // the hero, hurt or fallen, starts again (see RestartCause)
    Goal,          // a run has finished at the goal (Game::FinishedRun has its time)
};

// Why the hero started again.
enum class RestartCause : std::uint8_t {
    None,   // not a restart
    Fell,   // below the stage's bottom edge
    Spikes, // hurt by spikes
    Walker, // hurt by a walker
};

struct GameEvent {
    EventKind kind = EventKind::Jump;
    RestartCause cause = RestartCause::None; // Restart only
    // The thing's place in the stage's list of things, in the map's object order (Gem,
    // TargetBroken, WalkerRemoved, Checkpoint; 0 for the others).
    std::uint16_t thing = 0;
    friend bool operator==(const GameEvent&, const GameEvent&) = default;
};

// The events of one frame, in the order they happened. Room for every thing of the largest stage
// at once and the hero's own, so no event is ever lost.
class FrameEvents {
public:
    static constexpr std::size_t kCapacity = kMaxStageThings + 16;

    void Clear() noexcept { count_ = 0; }
    // Adds an event; one past the capacity (which no frame can reach) is dropped.
    void Add(const GameEvent& event) noexcept {
        if (count_ < kCapacity) events_[count_++] = event;
    }
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    const GameEvent* begin() const noexcept { return events_.data(); }
    const GameEvent* end() const noexcept { return events_.data() + count_; }
    const GameEvent& operator[](std::size_t i) const noexcept { return events_[i]; }

private:
    std::array<GameEvent, kCapacity> events_{};
    std::size_t count_ = 0;
};

} // namespace kelvane
