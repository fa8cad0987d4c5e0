#pragma once
// The pre-rendered stage image, the camera, and the background: the stage behind every picture.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/tile_map.hpp"
#include "game/view.hpp"
#include "gfx/bitmap.hpp"

namespace kelvane {

inline constexpr int kTilesPerSheetRow = 16;
// The camera puts the hero's 32 x 32 frame in the middle of the view, unless a stage edge is near.
inline constexpr int kCameraOffsetX = (kViewWidth - 32) / 2;  // 112
inline constexpr int kCameraOffsetY = (kViewHeight - 32) / 2; // 96

// Fills stageImage black, then copies into every non-empty cell the 16x16 block of the tile sheet
// that the cell's number selects: tile n lies at ((n mod 16) * 16, (n div 16) * 16), with div and
// mod truncating toward zero. Only the part of a block that lies inside the sheet is drawn.
void RenderStage(Bitmap& stageImage, const TileMap& map, const Bitmap& tileSheet);
// Draws one cell of that image anew: its 16 x 16 block black, then the cell's tile as
// RenderStage draws it, so that after any change to the map the image is RenderStage's again once
// each changed cell is redrawn. A cell outside the map or the image draws nothing.
void RenderCell(Bitmap& stageImage, const TileMap& map, const Bitmap& tileSheet, int column, int row);
// The same drawing onto target, whose left edge is the stage image's column firstColumn, for an
// image of stageWidth x stageHeight pixels; target starts black. Nothing is drawn outside target.
void RenderStageColumns(Bitmap& target, const TileMap& map, const Bitmap& tileSheet, int stageWidth, int stageHeight,
                        int firstColumn);

// What a stage shows over its tiles and draws with them into its image: the pictures that stay
// where they are (a player's stage's goal and the things that do not move).
class StagePainter {
public:
    virtual ~StagePainter() = default;
    // Draws onto target, whose top-left corner is the stage's pixel (x, 0), over the tiles already
    // drawn there, exactly as those pictures would be drawn over the stage in the back buffer.
    virtual void Paint(Bitmap& target, std::int32_t x) const = 0;

protected:
    StagePainter() = default;
    StagePainter(const StagePainter&) = default;
    StagePainter& operator=(const StagePainter&) = default;
};

struct Camera {
    std::int32_t CamX = 0;
    std::int32_t CamY = 0;
    friend bool operator==(const Camera&, const Camera&) = default;
};

// The view's top-left corner for a hero whose frame is at (heroX, heroY), kept inside the stage.
Camera PlaceCamera(std::int32_t heroX, std::int32_t heroY, std::int32_t stageWidth, std::int32_t stageHeight) noexcept;

// Copies the view's block of the stage image under cam over one block of the back buffer (clipped
// to it; by default the whole view). Where the view reaches past the stage image, the block is
// black.
void DrawBackground(Bitmap& backBuffer, const Bitmap& stageImage, const Camera& cam,
                    const Rect& block = Rect{0, 0, kViewWidth, kViewHeight}) noexcept;

// The stage image of `width` x `height` pixels as RenderStage draws it, cut into overlapping bands
// 384 pixels wide, so that every view is copied from rows only 1,152 bytes apart (a copy from the
// whole image, whose rows lie further apart, is much slower). The image itself is never held: a
// band is drawn straight from the tiles the first time a camera needs it, so that starting on a
// long stage costs no more than on a short one, and only the stretches seen take memory.
// The map and the tile sheet must outlive the bands.
class StageBands {
public:
    static constexpr int kBandStep = 128;
    static constexpr int kBandWidth = kViewWidth + kBandStep;

    StageBands() = default;
    // Bands for every camera from (0, 0) to (maxCamX, maxCamY); that whole range must lie inside
    // the image (Covers). None is drawn yet.
    StageBands(const TileMap& map, const Bitmap& tileSheet, int width, int height, std::int32_t maxCamX,
               std::int32_t maxCamY, const StagePainter* painter = nullptr);
    // Whether the views of every camera from (0, 0) to (maxCamX, maxCamY) lie inside an image of
    // width x height.
    static bool Covers(int width, int height, std::int32_t maxCamX, std::int32_t maxCamY) noexcept;

    // The band that holds the whole view under cam, with the view's top-left corner in it, drawn
    // now if it was not yet; null when the camera is outside the range the bands were cut for.
    const Bitmap* Find(const Camera& cam, int& x, int& y);
    // The bytes of pixels the bands drawn so far hold.
    std::size_t Bytes() const noexcept;
    // Copies `strip`, whose left edge is the stage's column x and whose rows are the stage's from
    // the top, over the part of every band drawn so far that it spans.
    void Replace(const Bitmap& strip, std::int32_t x);
    // Every band to be drawn anew the next time a camera needs it.
    void Forget();

private:
    const StagePainter* painter_ = nullptr;
    const TileMap* map_ = nullptr;
    const Bitmap* tileSheet_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<Bitmap> bands_; // band k: the stage's columns from k * kBandStep; empty until drawn
    std::int32_t maxCamX_ = -1;
    std::int32_t maxCamY_ = -1;
};

// The stage behind the sprites: the pre-rendered stage the view is copied from (its tiles and what
// its painter, if any, draws over them), and what the last picture left to put back. A picture is
// its Draw, then the sprites, each telling Cover the block it drew over.
class Background {
public:
    Background() = default;
    // The stage image of width x height pixels (RenderStage's) for the cameras from (0, 0) to
    // maxCamera: in bands where they hold all those views, else drawn whole now (a stage smaller
    // than the camera's range, where the view may reach past it). The map and the tile sheet must
    // outlive the background.
    // The painter, if given, must outlive the background too.
    Background(const TileMap& map, const Bitmap& tileSheet, int width, int height, const Camera& maxCamera,
               const StagePainter* painter = nullptr);

    // The bytes of pixels the stage drawn so far holds.
    std::size_t Bytes() const noexcept { return image_.size_bytes() + bands_.Bytes(); }

    // The first step of a picture: the stage under cam into the back buffer. Under the last
    // picture's camera the back buffer already holds the stage everywhere but where that picture's
    // sprites were, so only those blocks are copied back; under any other camera, the whole view.
    // Either way the pixels are those of DrawBackground over the whole view.
    void Draw(Bitmap& backBuffer, const Camera& cam);
    // A sprite of this picture has drawn over `block` of the back buffer. Told before Draw, the
    // block is put back by it (when the camera stands still) as if the last picture had drawn it.
    void Cover(const Rect& block) { covered_.push_back(block); }
    // A block of the back buffer still holds what it held after the last picture when none of
    // this picture's copies (Draw) and none of the blocks told to Cover since touch it. For asking
    // that of blocks inside `area`: the copied and covered blocks that touch `area` are added to
    // `out`; false when Draw copied the whole view (then no block still holds what it held).
    bool BlocksTouching(const Rect& area, std::vector<Rect>& out) const;
    // What the painter draws in `box` of the stage (stage pixels) has changed: the columns it spans
    // are drawn anew wherever the stage is drawn already, and the next Draw puts the box back.
    void Repaint(const Rect& box);
    // The same for the whole stage: the bands drawn anew as each is needed (the whole image at
    // once, where there are no bands), and the next Draw copies the whole view.
    void RepaintAll();

    // DrawBackground over one block of the view of the stage image under cam.
    void Copy(Bitmap& backBuffer, const Camera& cam, const Rect& block);

private:
    Bitmap image_; // the whole stage image, when there are no bands
    StageBands bands_;
    const TileMap* map_ = nullptr;
    const Bitmap* tileSheet_ = nullptr;
    const StagePainter* painter_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::optional<Camera> pictureCamera_; // the last picture's camera; none before the first
    std::vector<Rect> covered_;           // the blocks its sprites drew over
    std::vector<Rect> restored_;          // the blocks this picture's Draw copied
    bool wholeView_ = true;               // whether this picture's Draw copied the whole view
};

} // namespace kelvane
