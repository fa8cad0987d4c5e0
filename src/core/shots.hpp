#pragma once
// Attack objects and the list of live shots.
#include <cstdint>
#include <list>
#include <memory>

#include "bitmap.hpp"
#include "sprite.hpp"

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
    // Draws the object into the back buffer.
    virtual void Draw(Bitmap& backBuffer, std::int32_t CamX, std::int32_t CamY) const = 0;

    float FX = 0.0f; // precise left edge, stage pixels
    float FY = 0.0f; // precise top edge, stage pixels
    std::int32_t BoxLeft = 0;
    std::int32_t BoxTop = 0;
    std::int32_t BoxRight = 0;
    std::int32_t BoxBottom = 0;
};

// The base of the hero's attack objects.
class VAttackObj : public AttackObj {};

// The hero's shot: flies level, 4 pixels a frame, until it has left the view.
class VantBuster final : public VAttackObj {
public:
    // direction 0 flies right, 1 left; (x, y) is the shooter's precise position.
    VantBuster(std::uint8_t direction, float x, float y, const Bitmap& shotImage, const Bitmap& shotMask);

    bool IsOffScreen(std::int32_t CamX, std::int32_t CamY) const override;
    void Move() override;
    void Draw(Bitmap& backBuffer, std::int32_t CamX, std::int32_t CamY) const override;
};

// The live shots, oldest first. The list owns them; removing a shot releases it.
using ShotList = std::list<std::unique_ptr<AttackObj>>;

} // namespace kelvane
