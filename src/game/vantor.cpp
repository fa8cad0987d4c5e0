#include "game/vantor.hpp"

#include <span>

#include "game/numeric.hpp"

namespace kelvane {

namespace {

constexpr int kSheetColumns = 10;

// The frame step's constants.
constexpr float kWalkStep = 1.5f;
constexpr float kSlideStep = 3.0f;
constexpr std::int32_t kSlideLength = 20;
constexpr std::int32_t kJumpSpeed = -20;
constexpr std::int32_t kFallLimit = 60;
constexpr std::int32_t kJumpCutThreshold = -5;
constexpr std::int32_t kJumpCutSpeed = -4;
constexpr double kWalkOffLedgeDrop = 6.0;
constexpr double kSlideOffLedgeDrop = 9.0;
constexpr double kAirShotRise = 7.0;
constexpr std::int32_t kShootPose = 15;        // frames the shooting pose lasts
constexpr std::int32_t kShootFrameOffset = 10; // the pose's frames follow the plain ones by 10
constexpr std::int32_t kShootShift = 4;        // standing, the pose leans this far the way he faces

// Collision probes: points of his 32 x 32 frame, relative to its top-left corner (X, Y), that are
// tested against the tile grid.
struct Probe {
    int dx, dy;
};

// The wall test looks at one column on each side of him, on rows that depend on his state.
constexpr int kWallRightX = 25;
constexpr int kWallLeftX = 5;
constexpr int kStandWallRows[] = {20, 9, 30}; // Stand and Walk
constexpr int kAirWallRows[] = {15, 4, 24};
constexpr int kSlideWallRows[] = {16, 30};
// A wall pushes his probe column just out of the wall's tile.
constexpr int kRightPushBack = 26; // X := wall column * 16 - 26
constexpr int kLeftPushBack = 11;  // X := (wall column * 16) + 11

// Standing or walking: the floor under his feet.
constexpr Probe kGroundFeet[] = {{6, 32}, {24, 32}};
// In the air: his head against a ceiling, his feet into a floor.
constexpr Probe kAirHead[] = {{8, 3}, {23, 3}};
constexpr Probe kAirFeet[] = {{6, 25}, {24, 25}};
// Sliding: the floor under him and the room above his lowered head.
constexpr Probe kSlideFeet[] = {{6, 32}, {15, 32}, {24, 32}};
constexpr Probe kSlideHeadRoom[] = {{6, 11}, {15, 11}, {24, 11}};

// The tile under a stage point: column and row truncate toward zero; a point outside the grid is
// empty. In 64 bits, as the hero may be anywhere in the 32-bit range.
bool Solid(const TileMap& map, std::int64_t x, std::int64_t y) noexcept {
    const std::int64_t c = x / kTileSize;
    const std::int64_t r = y / kTileSize;
    if (c < 0 || r < 0 || c >= map.columns() || r >= map.rows()) return false;
    return map.solid(static_cast<int>(c), static_cast<int>(r));
}

bool AnySolid(const TileMap& map, std::int32_t x, std::int32_t y, std::span<const Probe> probes) noexcept {
    for (const Probe& p : probes)
        if (Solid(map, std::int64_t{x} + p.dx, std::int64_t{y} + p.dy)) return true;
    return false;
}

std::span<const int> WallRows(HeroState state) noexcept {
    switch (state) {
    case HeroState::Stand:
    case HeroState::Walk: return kStandWallRows;
    case HeroState::Air: return kAirWallRows;
    case HeroState::Slide: return kSlideWallRows;
    }
    return {};
}

// The animation tables hold 11 entries; an index that a malformed table would push outside them
// starts over at entry 0 instead.
std::int32_t Entry(std::int32_t index) noexcept { return (index >= 0 && index < 11) ? index : 0; }

} // namespace

Vantor::Vantor() noexcept {
    X = kHeroStartX;
    Y = kHeroStartY;
    Width = kHeroFrameSize;
    Height = kHeroFrameSize;
    Direction = Facing::Right;
    SetAnim(HeroState::Air);
}

void Vantor::SetPX(float px) noexcept {
    PX = px;
    X = TruncToInt(PX);
}

void Vantor::SetPY(float py) noexcept {
    PY = py;
    Y = TruncToInt(PY);
}

void Vantor::SetAnim(HeroState animSet) noexcept {
    switch (animSet) {
    case HeroState::Stand:
        AnimFrames[0] = 11;
        AnimFrames[1] = 12;
        AnimTicks[0] = 180;
        AnimTicks[1] = 10;
        AnimTicks[2] = -1;
        break;
    case HeroState::Air:
        AnimFrames[0] = 6;
        AnimTicks[0] = 0;
        break;
    case HeroState::Walk:
        AnimFrames[0] = 13;
        AnimFrames[1] = 14;
        AnimFrames[2] = 15;
        AnimFrames[3] = 14;
        AnimTicks[0] = AnimTicks[1] = AnimTicks[2] = AnimTicks[3] = 10;
        AnimTicks[4] = -1;
        break;
    case HeroState::Slide:
        AnimFrames[0] = 10;
        AnimTicks[0] = 0;
        break;
    default: return;
    }
    AnimIndex = 0;
    AnimCounter = 0;
}

void Vantor::TickAnimation() noexcept {
    AnimIndex = Entry(AnimIndex);
    const std::int32_t t = AnimTicks[static_cast<std::size_t>(AnimIndex)];
    if (t == 0) return; // a still frame
    if (AnimCounter < t) {
        ++AnimCounter;
        return;
    }
    AnimCounter = 0;
    AnimIndex = Entry(AnimIndex + 1);
    const std::int32_t next = AnimTicks[static_cast<std::size_t>(AnimIndex)];
    if (next < 0) { // a loop back: -1 to entry 0, -2 to entry 1, ...
        AnimIndex = Entry(static_cast<std::int32_t>(-static_cast<std::int64_t>(next) - 1));
        AnimCounter = 1;
    }
}

std::int32_t Vantor::CurrentFrame() const noexcept {
    return AnimFrames[static_cast<std::size_t>(Entry(AnimIndex))] + (ShootTimer > 0 ? kShootFrameOffset : 0);
}

Rect Vantor::Draw(Bitmap& backBuffer, std::int32_t CamX, std::int32_t CamY) const noexcept {
    std::int32_t shift = 0;
    if (ShootTimer > 0 && State == HeroState::Stand) shift = Direction == Facing::Right ? kShootShift : -kShootShift;
    const std::int32_t n = CurrentFrame();
    // Screen positions in 64 bits: the hero may be far outside the stage.
    const std::int64_t dx = std::int64_t{X} + shift - CamX;
    const std::int64_t dy = std::int64_t{Y} - CamY;
    if (dx < -kHeroFrameSize || dx > backBuffer.width() || dy < -kHeroFrameSize || dy > backBuffer.height())
        return Rect{};
    return DrawSprite(backBuffer, static_cast<int>(dx), static_cast<int>(dy), Width, Height, *this,
                      (n % kSheetColumns) * kHeroFrameSize, (n / kSheetColumns) * kHeroFrameSize, Direction);
}

void Vantor::MoveX(float dx) noexcept {
    SetPX(AddF(PX, dx));
    if (dx > 0) Direction = Facing::Right;
    else if (dx < 0) Direction = Facing::Left;
}

bool Vantor::CheckWalls(const TileMap& map, std::int32_t StageWidth) noexcept {
    if (PX < 0.0f) {
        PX = 0.0f;
        X = 0;
    } else if (static_cast<double>(PX) + kHeroFrameSize > static_cast<double>(StageWidth)) {
        PX = static_cast<float>(static_cast<double>(StageWidth) - kHeroFrameSize);
        X = StageWidth - kHeroFrameSize;
    }

    const std::span<const int> rows = WallRows(State);
    const std::int64_t right = std::int64_t{X} + kWallRightX;
    for (int row : rows) {
        if (Solid(map, right, std::int64_t{Y} + row)) {
            X = static_cast<std::int32_t>(right / kTileSize * kTileSize - kRightPushBack);
            PX = static_cast<float>(X);
            return true;
        }
    }
    const std::int64_t left = std::int64_t{X} + kWallLeftX;
    for (int row : rows) {
        if (Solid(map, left, std::int64_t{Y} + row)) {
            X = static_cast<std::int32_t>(left / kTileSize * kTileSize + kLeftPushBack);
            PX = static_cast<float>(X);
            return true;
        }
    }
    return false;
}

bool Vantor::CheckFloor(const TileMap& map) noexcept {
    switch (State) {
    case HeroState::Stand:
    case HeroState::Walk:
        if (AnySolid(map, X, Y, kGroundFeet)) return false;
        // Walked off a ledge: a fall from rest, a little lower.
        State = HeroState::Air;
        SetPY(AddF(PY, kWalkOffLedgeDrop));
        VSpeed = 0;
        SetAnim(HeroState::Air);
        return true;
    case HeroState::Air: {
        bool result = false;
        if (AnySolid(map, X, Y, kAirHead)) {
            // Bumped a ceiling: the rise stops and he is put just under the tile.
            const std::int64_t r = (std::int64_t{Y} + kAirHead[0].dy) / kTileSize;
            if (VSpeed < 0) VSpeed = 0;
            SetPY(static_cast<float>((r + 1) * kTileSize - 2));
            result = true;
        }
        if (AnySolid(map, X, Y, kAirFeet)) {
            // Landed: his feet on top of the tile.
            SetPY(static_cast<float>(((std::int64_t{Y} + 31) / kTileSize - 2) * kTileSize));
            State = HeroState::Stand;
            VSpeed = 0;
            SetAnim(HeroState::Stand);
            result = true;
        }
        return result;
    }
    case HeroState::Slide: {
        bool result = false;
        if (!AnySolid(map, X, Y, kSlideFeet)) {
            // Slid off a ledge.
            State = HeroState::Air;
            SetPY(AddF(PY, kSlideOffLedgeDrop));
            VSpeed = 0;
            SetAnim(HeroState::Air);
            result = true;
        }
        if (AnySolid(map, X, Y, kSlideHeadRoom)) result = true; // no room to stand up
        return result;
    }
    }
    return false;
}

ShotSpawn Vantor::Shoot() noexcept {
    const float y = State == HeroState::Air ? AddF(PY, -kAirShotRise) : PY;
    FireLatch = 1;
    ShootTimer = kShootPose;
    return ShotSpawn{Direction, PX, y};
}

void Vantor::StartJump() noexcept {
    State = HeroState::Air;
    VSpeed = kJumpSpeed;
    JumpLatch = 1;
    JumpCut = 0;
    SlideLatch = 0;
    SetAnim(HeroState::Air);
    Jumped = true;
}

void Vantor::StandUp() noexcept {
    State = HeroState::Stand;
    SetAnim(HeroState::Stand);
}

// Jump and slide input, by the state at the start of the update.
void Vantor::JumpAndSlideInput(const Keys& keys, const TileMap& map) noexcept {
    if (State == HeroState::Slide) {
        SlideTimer = SlideTimer - 1;
        if (!keys.Z) JumpLatch = 0;
        const bool r = CheckFloor(map);
        if (SlideTimer <= 0) {
            if (!r) StandUp();
        } else if (!r && JumpLatch == 0 && keys.Z) {
            StartJump();
        }
    } else if (State == HeroState::Stand || State == HeroState::Walk) {
        bool slid = false;
        if (keys.Down && keys.Z && SlideLatch == 0 && JumpLatch == 0) {
            SlideLatch = 1;
            JumpLatch = 1;
            SlideTimer = kSlideLength;
            State = HeroState::Slide;
            SetAnim(HeroState::Slide);
            SlideDirection = Direction;
            slid = true;
            Slid = true;
        }
        if (!slid && keys.Z && JumpLatch == 0) StartJump();
        if (!keys.Z) {
            SlideLatch = 0;
            JumpLatch = 0;
        }
    }
}

// The horizontal move: sliding on, or walking and steering.
void Vantor::MoveAcross(const Keys& keys, const TileMap& map, std::int32_t StageWidth) noexcept {
    if (State == HeroState::Slide) {
        const bool right = SlideDirection == Facing::Right;
        if (right ? keys.Left : keys.Right) {
            // The arrow against the slide: turn back where there is no room to stand, else stand up.
            if (CheckFloor(map)) {
                SlideDirection = right ? Facing::Left : Facing::Right;
                MoveX(right ? -kSlideStep : kSlideStep);
            } else {
                StandUp();
            }
        } else {
            MoveX(right ? kSlideStep : -kSlideStep);
        }
        if (CheckWalls(map, StageWidth) && !CheckFloor(map)) StandUp();
        return;
    }
    const auto walk = [this](float dx) {
        MoveX(dx);
        if (State == HeroState::Stand) SetAnim(HeroState::Walk);
        if (State != HeroState::Air) State = HeroState::Walk;
    };
    if (keys.Right) {
        walk(kWalkStep);
    } else if (keys.Left) {
        walk(-kWalkStep);
    } else if (State == HeroState::Walk) {
        SetAnim(HeroState::Stand);
        State = HeroState::Stand;
    }
    CheckWalls(map, StageWidth);
}

// Fall, gravity and the jump cut.
void Vantor::MoveInTheAir(const Keys& keys) noexcept {
    if (State != HeroState::Air) return;
    SetPY(AddF(PY, static_cast<double>(VSpeed) / 5.0));
    if (VSpeed < kFallLimit) VSpeed = VSpeed + 1;
    if (JumpCut == 0 && !keys.Z && VSpeed < 0) {
        JumpCut = 1;
        if (VSpeed < kJumpCutThreshold) VSpeed = kJumpCutSpeed;
    }
}

std::optional<ShotSpawn> Vantor::Update(const Keys& keys, const TileMap& map, std::int32_t StageWidth,
                                        std::size_t liveShots) {
    Jumped = false;
    Slid = false;
    JumpAndSlideInput(keys, map);
    MoveAcross(keys, map, StageWidth);
    MoveInTheAir(keys);
    CheckFloor(map);

    // Shooting: the pose counts down in every state; one shot per press, none while sliding.
    std::optional<ShotSpawn> shot;
    if (ShootTimer > 0) ShootTimer = ShootTimer - 1;
    if (keys.X && FireLatch == 0 && liveShots < kShotLimit && State != HeroState::Slide) shot = Shoot();
    if (!keys.X) FireLatch = 0;
    return shot;
}

} // namespace kelvane
