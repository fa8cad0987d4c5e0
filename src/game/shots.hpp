#pragma once
// Attack objects and the list of live shots.
#include <cstdint>
#include <list>
#include <memory>

#include "gfx/bitmap.hpp"
#include "gfx/sprite.hpp"

namespace kelvane {

// The abstract attack object: a sprite with a precise position, moved, culled and drawn by the
// frame step through three operations.
class AttackObj : public Obj {
public:
    virtual ~AttackObj() = default;
    AttackObj() = default;
    AttackObj(const AttackObj&) = delete;
    AttackObj& operator=(const AttackObj&) = delete;

    // True when the object has left the view and is to be removed.
    virtual bool IsOffScreen(std::int32_t CamX, std::int32_t CamY) const = 0;
    // Advances the object by one frame.
    virtual void Move() = 0;
    // Draws the object into the back buffer; returns the block it covers (empty when not drawn).
    virtual Rect Draw(Bitmap& backBuffer, std::int32_t CamX, std::int32_t CamY) const = 0;

    float FX = 0.0f; // precise left edge, stage pixels
    float FY = 0.0f; // precise top edge, stage pixels
};

// The hero's shot: flies level, 4 pixels a frame, until it is more than 32 pixels beyond either
// edge of the view.
class VantBuster final : public AttackObj {
public:
    // Starts beside the point (x, y), the shooter's precise position: 20 pixels right of it when
    // flying right, 12 pixels left of it when flying left. Drawn from the 32 x 32 block at (0, 64)
    // of the shot sheet and its mask.
    VantBuster(Facing direction, float x, float y, const Bitmap& shotSheet, const Bitmap& shotMask);

    bool IsOffScreen(std::int32_t CamX, std::int32_t CamY) const override;
    void Move() override;
    Rect Draw(Bitmap& backBuffer, std::int32_t CamX, std::int32_t CamY) const override;

    static constexpr int kSize = 32;
    static constexpr float kSpeed = 4.0f;
    static constexpr int kCullMargin = 32;
};

// The live shots, oldest first. The list owns them; removing a shot releases it.
using ShotList = std::list<std::unique_ptr<AttackObj>>;

} // namespace kelvane
