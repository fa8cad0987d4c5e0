#pragma once
// The hero: his record, sheets and animation, tile collision, control and physics.
#include <array>
#include <cstdint>
#include <filesystem>

#include "bitmap.hpp"
#include "keys.hpp"
#include "shots.hpp"
#include "sprite.hpp"
#include "tile_map.hpp"

namespace kelvane {

// Movement states; the animation sets bear the same numbers.
enum : std::uint8_t { Stand = 0, Air = 1, Walk = 2, Slide = 3 };

// Float to 32-bit integer, truncating toward zero; values beyond the range saturate, NaN gives 0.
std::int32_t TruncToInt(double v) noexcept;

class Vantor : public Obj {
public:
    // Loads "vantor.bmp" and "buster.bmp" from assetDir and makes both masks.
    explicit Vantor(const std::filesystem::path& assetDir);
    // From sheets already in memory (converted to 24 bits); makes both masks.
    Vantor(Bitmap image, Bitmap shotImage);

    Vantor(const Vantor&) = delete;
    Vantor& operator=(const Vantor&) = delete;

    float PX = 112.0f;
    float PY = 0.0f;
    std::uint8_t State = Air;
    std::int32_t VSpeed = 0;
    std::int32_t JumpCut = 0;
    std::int32_t JumpLatch = 0;
    std::array<std::int32_t, 11> AnimFrames{};
    std::array<std::int32_t, 11> AnimTicks{};
    std::int32_t AnimIndex = 0;
    std::int32_t AnimCounter = 0;
    std::int32_t ShootTimer = 0;
    std::int32_t FireLatch = 0;
    std::int32_t ShotCount = 0;
    std::int32_t SlideLatch = 0;
    std::int32_t SlideTimer = 0;
    std::uint8_t SlideDirection = 0;

    const Bitmap& ShotImage() const noexcept { return shotImage_; }
    const Bitmap& ShotMask() const noexcept { return shotMask_; }

    // Loads animation set 0 to 3 and restarts it at entry 0; any other value changes nothing.
    void SetAnim(std::uint8_t animSet) noexcept;
    // Advances the animation one tick, then draws the current frame at his position minus the camera.
    void Draw(Bitmap& backBuffer, std::int32_t CamX, std::int32_t CamY) noexcept;
    // The frame number Draw would show now, with the shooting offset, without advancing.
    std::int32_t CurrentFrame() const noexcept;

    // Moves PX by dx, rewrites X, and faces the way of a non-zero dx.
    void MoveX(float dx) noexcept;
    // Keeps him inside the stage's width, then pushes him out of a wall tile; true on a push.
    bool CheckWalls(const TileMap& map, std::int32_t StageWidth) noexcept;
    // The floor, ceiling and head-room tests of his state, with their state changes.
    bool CheckFloor(const TileMap& map) noexcept;
    // Fires a shot: appends it to the list, sets FireLatch and ShootTimer, counts it.
    void Shoot(ShotList& shots);

    // Sets PY and Y together; PX and X likewise.
    void SetPY(float py) noexcept;
    void SetPX(float px) noexcept;

private:
    struct Sheets {
        Bitmap image;
        Bitmap shotImage;
    };
    static Sheets LoadSheets(const std::filesystem::path& assetDir);
    explicit Vantor(Sheets sheets);

    bool Solid(const TileMap& map, std::int64_t x, std::int64_t y) const noexcept;

    Bitmap image_;
    Bitmap mask_;
    Bitmap shotImage_;
    Bitmap shotMask_;
};

// One frame of the hero update: jump and slide input, horizontal move with the wall test,
// the vertical move in the air, the floor test and shooting.
void UpdateHero(Vantor& hero, const Keys& keys, const TileMap& map, std::int32_t StageWidth, ShotList& shots);

} // namespace kelvane
