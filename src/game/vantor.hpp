#pragma once
// The hero: his record and animation, his tile collision, control and physics.
#include <array>
#include <cstdint>
#include <optional>

#include "gfx/bitmap.hpp"
#include "game/keys.hpp"
#include "gfx/sprite.hpp"
#include "game/tile_map.hpp"

namespace kelvane {

// Movement states; the animation sets bear the same numbers.
enum class HeroState : std::uint8_t { Stand = 0, Air = 1, Walk = 2, Slide = 3 };

// Where he starts: in the air at rest, his frame's top-left corner at (112, 50).
inline constexpr std::int32_t kHeroStartX = 112;
inline constexpr std::int32_t kHeroStartY = 50;
// His frames are 32 x 32, ten to a row of his sheet.
inline constexpr int kHeroFrameSize = 32;
// At most this many of his shots are alive at a time.
inline constexpr std::size_t kShotLimit = 3;

// A shot the hero fires: which way it flies and the precise point it starts from (his own
// position, 7 pixels higher in the air). The game makes the shot itself.
struct ShotSpawn {
    Facing direction = Facing::Right;
    float x = 0.0f;
    float y = 0.0f;
};

class Vantor : public Obj {
public:
    // At the start position, facing right, in the air at rest with the Air animation loaded.
    // Image and Mask are left for the owner of his sheet to set.
    Vantor() noexcept;

    float PX = static_cast<float>(kHeroStartX);
    float PY = static_cast<float>(kHeroStartY);
    HeroState State = HeroState::Air;
    std::int32_t VSpeed = 0;
    std::int32_t JumpCut = 0;
    std::int32_t JumpLatch = 0;
    std::array<std::int32_t, 11> AnimFrames{};
    std::array<std::int32_t, 11> AnimTicks{};
    std::int32_t AnimIndex = 0;
    std::int32_t AnimCounter = 0;
    std::int32_t ShootTimer = 0;
    std::int32_t FireLatch = 0;
    std::int32_t SlideLatch = 0;
    std::int32_t SlideTimer = 0;
    Facing SlideDirection = Facing::Right;
    // What his last Update began, for the game's events (no rule reads them): a jump (from the
    // ground or a slide), a slide.
    bool Jumped = false;
    bool Slid = false;

    // One frame of his update: jump and slide input, the horizontal move with the wall test, the
    // vertical move in the air, the floor test and shooting. liveShots is how many of his shots
    // are alive; the result is the shot he fires in this frame, if any.
    std::optional<ShotSpawn> Update(const Keys& keys, const TileMap& map, std::int32_t StageWidth,
                                    std::size_t liveShots);

    // Loads an animation set and restarts it at entry 0; a value outside the four sets changes
    // nothing.
    void SetAnim(HeroState animSet) noexcept;
    // Advances the animation one tick (once a frame, after the hero and his shots have moved).
    void TickAnimation() noexcept;
    // Draws the current frame at his position minus the camera, shifted and in the shooting pose
    // while ShootTimer runs. Returns the block of the back buffer he covers (empty when he is out
    // of the view).
    Rect Draw(Bitmap& backBuffer, std::int32_t CamX, std::int32_t CamY) const noexcept;
    // The frame number Draw shows now, with the shooting offset.
    std::int32_t CurrentFrame() const noexcept;

    // Moves PX by dx, rewrites X, and faces the way of a non-zero dx.
    void MoveX(float dx) noexcept;
    // Keeps him inside the stage's width, then pushes him out of a wall tile; true on a push.
    bool CheckWalls(const TileMap& map, std::int32_t StageWidth) noexcept;
    // The floor, ceiling and head-room tests of his state, with their state changes.
    bool CheckFloor(const TileMap& map) noexcept;
    // Fires: sets FireLatch and ShootTimer and gives the shot to make.
    ShotSpawn Shoot() noexcept;

    // Sets PY and Y together; PX and X likewise.
    void SetPY(float py) noexcept;
    void SetPX(float px) noexcept;

private:
    void StartJump() noexcept;
    void StandUp() noexcept;
    void JumpAndSlideInput(const Keys& keys, const TileMap& map) noexcept;
    void MoveAcross(const Keys& keys, const TileMap& map, std::int32_t StageWidth) noexcept;
    void MoveInTheAir(const Keys& keys) noexcept;
};

} // namespace kelvane
