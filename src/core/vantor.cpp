/*
 * Holds the hero's movement, collision, animation and firing. UpdateHero advances one frame in a
 * fixed order: jump and slide input, horizontal movement with walls, vertical movement, floor
 * test, shooting. Each step reads the State left by the one before, so the order is part of the
 * behaviour. Draw advances the animation, so its pace follows the number of draws, not of updates.
 * State and animation are set separately, and code that changes one usually has to set the other.
 */
#include "vantor.hpp"

#include <cmath>
#include <limits>

#include "bmp.hpp"
#include "file_io.hpp"

namespace kelvane {

// Converting a double outside the target range is undefined in C++, hence the explicit limits. The
// lower one is -2147483649 because anything above it, such as -2147483648.5, still truncates to a
// valid value.
std::int32_t TruncToInt(double v) noexcept {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v); // truncates toward zero
}

namespace {

constexpr int kFrameSize = 32;
constexpr int kSheetColumns = 10;

// The frame step's constants.
constexpr float kWalkStep = 1.5f;
constexpr float kSlideStep = 3.0f;
// A full slide makes 20 moves of 3 pixels, 60 in all: the first comes in the update that sets the
// timer, and the update that brings it to 0 stands the hero up before moving.
constexpr std::int32_t kSlideLength = 20;
// Vertical speeds are in fifths of a pixel per frame: -20 rises 4 pixels in the first frame, and
// the fall limit of 60 is 12 pixels a frame.
constexpr std::int32_t kJumpSpeed = -20;
constexpr std::int32_t kFallLimit = 60;
constexpr std::int32_t kJumpCutThreshold = -5;
constexpr std::int32_t kJumpCutSpeed = -4;
constexpr std::int32_t kShotLimit = 3;

} // namespace

Vantor::Sheets Vantor::LoadSheets(const std::filesystem::path& assetDir) {
    Sheets sheets;
    sheets.image = LoadBmp(AssetPath(assetDir, "vantor.bmp")); // the hero's sheet first
    sheets.shotImage = LoadBmp(AssetPath(assetDir, "buster.bmp"));
    return sheets;
}

Vantor::Vantor(const std::filesystem::path& assetDir) : Vantor(LoadSheets(assetDir)) {}

Vantor::Vantor(Bitmap image, Bitmap shotImage) : Vantor(Sheets{std::move(image), std::move(shotImage)}) {}

// The masks are made from the members, not from the emptied parameter, so each image must be
// declared before its mask. Shots point at shotImage_ and shotMask_, so the hero must outlive
// them.
Vantor::Vantor(Sheets sheets)
    : image_(std::move(sheets.image)), mask_(MakeMask(image_)), shotImage_(std::move(sheets.shotImage)),
      shotMask_(MakeMask(shotImage_)) {
    Width = kFrameSize;
    Height = kFrameSize;
    X = 112;
    Y = 0;
    PX = 112.0f;
    PY = 0.0f;
    State = Air;
    Direction = 0;
    Image = &image_;
    Mask = &mask_;
}

// Position changes should go through here or SetPY, or else set both fields as CheckWalls does:
// drawing and collision read X and Y, movement reads PX and PY.
void Vantor::SetPX(float px) noexcept {
    PX = px;
    X = TruncToInt(PX);
}

void Vantor::SetPY(float py) noexcept {
    PY = py;
    Y = TruncToInt(PY);
}

// Fills a small program for Draw. A positive tick count times an entry, 0 holds it for good, and a
// negative one, -n, jumps to entry n - 1, so -1 restarts at entry 0. Entries past the hold or jump
// keep old values and are not reached. An unknown set leaves the running animation alone.
void Vantor::SetAnim(std::uint8_t animSet) noexcept {
    switch (animSet) {
    case Stand:
        AnimFrames[0] = 11;
        AnimFrames[1] = 12;
        AnimTicks[0] = 180;
        AnimTicks[1] = 10;
        AnimTicks[2] = -1;
        break;
    case Air:
        AnimFrames[0] = 6;
        AnimTicks[0] = 0;
        break;
    case Walk:
        AnimFrames[0] = 13;
        AnimFrames[1] = 14;
        AnimFrames[2] = 15;
        AnimFrames[3] = 14;
        AnimTicks[0] = AnimTicks[1] = AnimTicks[2] = AnimTicks[3] = 10;
        AnimTicks[4] = -1;
        break;
    case Slide:
        AnimFrames[0] = 10;
        AnimTicks[0] = 0;
        break;
    default:
        return;
    }
    AnimIndex = 0;
    AnimCounter = 0;
}

namespace {
// The animation tables hold 11 entries; an index that a malformed table would push outside them
// starts over at entry 0 instead.
std::int32_t Entry(std::int32_t index) noexcept { return (index >= 0 && index < 11) ? index : 0; }
} // namespace

std::int32_t Vantor::CurrentFrame() const noexcept {
    // Adding 10 moves one row down the sheet, to the same column.
    return AnimFrames[static_cast<std::size_t>(Entry(AnimIndex))] + (ShootTimer > 0 ? 10 : 0);
}

void Vantor::Draw(Bitmap& backBuffer, std::int32_t CamX, std::int32_t CamY) noexcept {
    std::int32_t offset = 0;
    std::int32_t shift = 0;
    if (ShootTimer > 0) {
        offset = 10;
        // Moves only the picture; X and collision stay put.
        if (State == Stand) shift = Direction == 0 ? 4 : (Direction == 1 ? -4 : 0);
    }

    AnimIndex = Entry(AnimIndex);
    const std::int32_t t = AnimTicks[static_cast<std::size_t>(AnimIndex)];
    // A walk cycle takes 43 draws: 10 for entry 0 and 11 for each of the other three, because the
    // draw that enters them leaves the counter at 0.
    if (t != 0) {
        if (AnimCounter < t) {
            ++AnimCounter;
        } else {
            AnimCounter = 0;
            AnimIndex = Entry(AnimIndex + 1);
            const std::int32_t next = AnimTicks[static_cast<std::size_t>(AnimIndex)];
            if (next < 0) {
                AnimIndex = Entry(static_cast<std::int32_t>(-static_cast<std::int64_t>(next) - 1));
                // This draw already counts for the entry jumped to, so entry 0 lasts 10 draws
                // rather than 11.
                AnimCounter = 1;
            }
        }
    }

    const std::int32_t n = AnimFrames[static_cast<std::size_t>(AnimIndex)] + offset;
    // Screen positions in 64 bits: the hero may be far outside the stage.
    const std::int64_t dx = std::int64_t{X} + shift - CamX;
    const std::int64_t dy = std::int64_t{Y} - CamY;
    // Besides skipping hidden sprites, this keeps the casts to int below in range.
    if (dx < -kFrameSize || dx > backBuffer.width() || dy < -kFrameSize || dy > backBuffer.height()) return;
    DrawSprite(backBuffer, static_cast<int>(dx), static_cast<int>(dy), Width, Height, *this,
               (n % kSheetColumns) * kFrameSize, (n / kSheetColumns) * kFrameSize, Direction);
}

// A step of 0 keeps the facing direction.
void Vantor::MoveX(float dx) noexcept {
    SetPX(PX + dx);
    if (dx > 0) Direction = 0;
    else if (dx < 0) Direction = 1;
}

bool Vantor::Solid(const TileMap& map, std::int64_t x, std::int64_t y) const noexcept {
    // Tile column and row truncate toward zero; a point outside the grid is empty.
    const std::int64_t c = x / kTileSize;
    const std::int64_t r = y / kTileSize;
    if (c < 0 || r < 0 || c >= map.columns() || r >= map.rows()) return false;
    return map.solid(static_cast<int>(c), static_cast<int>(r));
}

// Returns true only for a hit on a solid tile; being held at a stage edge does not count. The edge
// is handled first, so the probes use the corrected X. The right side is tested before the left,
// and a hit there ends the call.
bool Vantor::CheckWalls(const TileMap& map, std::int32_t StageWidth) noexcept {
    if (PX < 0.0f) {
        PX = 0.0f;
        X = 0;
    } else if (static_cast<double>(PX) + 32.0 > static_cast<double>(StageWidth)) {
        PX = static_cast<float>(static_cast<double>(StageWidth) - 32.0);
        X = StageWidth - 32;
    }

    static constexpr int kStandRows[] = {20, 9, 30};
    static constexpr int kAirRows[] = {15, 4, 24};
    static constexpr int kSlideRows[] = {16, 30};
    const int* rows = nullptr;
    int count = 0;
    switch (State) {
    case Stand:
    case Walk: rows = kStandRows; count = 3; break;
    case Air: rows = kAirRows; count = 3; break;
    case Slide: rows = kSlideRows; count = 2; break;
    default: return false;
    }

    const std::int64_t cR = (std::int64_t{X} + 25) / kTileSize;
    for (int k = 0; k < count; ++k) {
        if (Solid(map, std::int64_t{X} + 25, std::int64_t{Y} + rows[k])) {
            // Puts the probe on the last pixel before the tile. With X = 140 it is at 165, in
            // column 10; X becomes 134 and the probe 159.
            X = static_cast<std::int32_t>(cR * kTileSize - 26);
            PX = static_cast<float>(X);
            return true;
        }
    }
    const std::int64_t cL = (std::int64_t{X} + 5) / kTileSize;
    for (int k = 0; k < count; ++k) {
        if (Solid(map, std::int64_t{X} + 5, std::int64_t{Y} + rows[k])) {
            // The mirror case: X = 100 probes 105, in column 6; X becomes 107, and the probe 112
            // is the first pixel past the tile.
            X = static_cast<std::int32_t>(cL * kTileSize + 11);
            PX = static_cast<float>(X);
            return true;
        }
    }
    return false;
}

// May change State, position and animation, and the result depends on the state at entry. Standing
// or walking, true means the floor is gone and a fall began. In the air, it means a ceiling or a
// landing. In a slide, it means a fall began or a tile overhead blocks standing up, so false is
// the leave to stand.
bool Vantor::CheckFloor(const TileMap& map) noexcept {
    const std::int64_t x = X;
    switch (State) {
    case Stand:
    case Walk: {
        const std::int64_t y = Y;
        if (Solid(map, x + 6, y + 32) || Solid(map, x + 24, y + 32)) return false;
        State = Air;
        // The air probe is at Y + 25, so after a drop of 6 it lies at the old Y + 31, one pixel
        // above the row the feet were tested against.
        SetPY(static_cast<float>(static_cast<double>(PY) + 6.0));
        VSpeed = 0;
        SetAnim(Air);
        return true;
    }
    case Air: {
        bool result = false;
        {
            const std::int64_t y = Y;
            if (Solid(map, x + 8, y + 3) || Solid(map, x + 23, y + 3)) {
                const std::int64_t r = (y + 3) / kTileSize;
                if (VSpeed < 0) VSpeed = 0;
                // With Y = 75 the head probe is at 78, in row 4; Y becomes 78 and the probe 81,
                // inside row 5. Only an upward speed is cancelled, so a falling hero keeps
                // falling.
                SetPY(static_cast<float>((r + 1) * kTileSize - 2));
                result = true;
            }
        }
        // Read again because the ceiling may have just moved the hero.
        const std::int64_t y = Y;
        if (Solid(map, x + 6, y + 25) || Solid(map, x + 24, y + 25)) {
            // With Y = 90 the foot probe is at 115, in row 7. Y becomes 80, so the 32-pixel frame
            // ends at 112, the top of that row.
            SetPY(static_cast<float>(((y + 31) / kTileSize - 2) * kTileSize));
            State = Stand;
            VSpeed = 0;
            SetAnim(Stand);
            result = true;
        }
        return result;
    }
    case Slide: {
        bool result = false;
        {
            const std::int64_t y = Y;
            if (!Solid(map, x + 6, y + 32) && !Solid(map, x + 15, y + 32) && !Solid(map, x + 24, y + 32)) {
                State = Air;
                SetPY(static_cast<float>(static_cast<double>(PY) + 9.0));
                VSpeed = 0;
                SetAnim(Air);
                result = true;
            }
        }
        const std::int64_t y = Y;
        if (Solid(map, x + 6, y + 11) || Solid(map, x + 15, y + 11) || Solid(map, x + 24, y + 11)) result = true;
        return result;
    }
    default:
        return false;
    }
}

// ShotCount must come down again when a shot is removed, or firing stops for good at kShotLimit.
void Vantor::Shoot(ShotList& shots) {
    const float y = State == Air ? static_cast<float>(static_cast<double>(PY) - 7.0) : PY;
    shots.push_back(std::make_unique<VantBuster>(Direction, PX, y, shotImage_, shotMask_));
    FireLatch = 1;
    ShootTimer = 15;
    ShotCount = ShotCount + 1;
}

namespace {

// JumpLatch stays set until Z is seen released on the ground or in a slide, so holding Z through a
// landing does not jump again.
void StartJump(Vantor& hero) noexcept {
    hero.State = Air;
    hero.VSpeed = kJumpSpeed;
    hero.JumpLatch = 1;
    hero.JumpCut = 0;
    hero.SlideLatch = 0;
    hero.SetAnim(Air);
}

void StandUp(Vantor& hero) noexcept {
    hero.State = Stand;
    hero.SetAnim(Stand);
}

} // namespace

void UpdateHero(Vantor& hero, const Keys& keys, const TileMap& map, std::int32_t StageWidth, ShotList& shots) {
    // Step 1: jump and slide input, by the state at the start of the update.
    if (hero.State == Slide) {
        hero.SlideTimer = hero.SlideTimer - 1;
        // The slide began with Z down, so jumping out of it takes a release and a new press.
        if (!keys.Z) hero.JumpLatch = 0;
        const bool r = hero.CheckFloor(map);
        if (hero.SlideTimer <= 0) {
            // Under a low ceiling the slide goes on past its 20 frames until there is room, and no
            // jump is possible in that time.
            if (!r) StandUp(hero);
        } else if (!r && hero.JumpLatch == 0 && keys.Z) {
            StartJump(hero);
        }
    } else if (hero.State == Stand || hero.State == Walk) {
        bool slid = false;
        // Tested before the plain jump, since both need Z. Setting JumpLatch here also keeps the
        // same press from starting a jump.
        if (keys.Down && keys.Z && hero.SlideLatch == 0 && hero.JumpLatch == 0) {
            hero.SlideLatch = 1;
            hero.JumpLatch = 1;
            hero.SlideTimer = kSlideLength;
            hero.State = Slide;
            hero.SetAnim(Slide);
            hero.SlideDirection = hero.Direction;
            slid = true;
        }
        if (!slid && keys.Z && hero.JumpLatch == 0) StartJump(hero);
        if (!keys.Z) {
            hero.SlideLatch = 0;
            hero.JumpLatch = 0;
        }
    }

    // Step 2: horizontal movement.
    if (hero.State == Slide) {
        if (hero.SlideDirection == 0) {
            if (keys.Left) {
                // Pressing against the slide stands the hero up if there is room; otherwise the
                // slide turns around. Standing up costs this frame's horizontal movement.
                if (hero.CheckFloor(map)) {
                    hero.SlideDirection = 1;
                    hero.MoveX(-kSlideStep);
                } else {
                    StandUp(hero);
                }
            } else {
                hero.MoveX(kSlideStep);
            }
        } else {
            if (keys.Right) {
                if (hero.CheckFloor(map)) {
                    hero.SlideDirection = 0;
                    hero.MoveX(kSlideStep);
                } else {
                    StandUp(hero);
                }
            } else {
                hero.MoveX(-kSlideStep);
            }
        }
        // A wall ends the slide only where the hero can stand.
        if (hero.CheckWalls(map, StageWidth) && !hero.CheckFloor(map)) StandUp(hero);
    } else {
        auto walkRule = [&hero] {
            // Restarting the animation only when coming from Stand lets the walk cycle run on. In
            // the air the hero moves sideways but keeps his state and picture.
            if (hero.State == Stand) hero.SetAnim(Walk);
            if (hero.State != Air) hero.State = Walk;
        };
        if (keys.Right) {
            hero.MoveX(kWalkStep);
            walkRule();
        } else if (keys.Left) {
            hero.MoveX(-kWalkStep);
            walkRule();
        } else if (hero.State == Walk) {
            hero.SetAnim(Stand);
            hero.State = Stand;
        }
        hero.CheckWalls(map, StageWidth);
    }

    // Step 3: vertical movement in the air.
    if (hero.State == Air) {
        // The move uses the speed before gravity is added. With Z held, a jump adds 20 + 19 + ...
        // + 1 = 210 fifths and rises about 42 pixels.
        hero.SetPY(static_cast<float>(static_cast<double>(hero.PY) + static_cast<double>(hero.VSpeed) / 5.0));
        if (hero.VSpeed < kFallLimit) hero.VSpeed = hero.VSpeed + 1;
        // Releasing Z shortens the rise, once per jump. At speed -12 it becomes -4, which leaves 4
        // + 3 + 2 + 1 fifths, or 2 pixels; from -5 up the speed stays as it is.
        if (hero.JumpCut == 0 && !keys.Z && hero.VSpeed < 0) {
            hero.JumpCut = 1;
            if (hero.VSpeed < kJumpCutThreshold) hero.VSpeed = kJumpCutSpeed;
        }
    }

    // Step 4: the floor test.
    hero.CheckFloor(map);

    // Step 5: shooting.
    if (hero.ShootTimer > 0) hero.ShootTimer = hero.ShootTimer - 1;
    // FireLatch allows one shot per press. A slide blocks firing without setting it, so X pressed
    // in a slide and still held fires once the slide ends, if the shot limit allows.
    if (keys.X && hero.FireLatch == 0 && hero.ShotCount < kShotLimit &&
        (hero.State == Stand || hero.State == Air || hero.State == Walk))
        hero.Shoot(shots);
    if (!keys.X) hero.FireLatch = 0;
}

} // namespace kelvane
