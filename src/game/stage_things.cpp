/*
 * Reads the pictures of a stage's things from text, keeps what a run changes about those things,
 * and draws them. A thing is known throughout by its index in the map's order, which decides both
 * what lies over what and which of several wins. The constructor sorts things into per-kind
 * indexes by left edge and works out where walkers can go; the frame's methods then look up boxes
 * there and mark things gone or lit. Paint puts the goal and everything but walkers into the
 * stage's image, and RepaintChanged passes on the boxes that changed since. Draw adds the walkers
 * to each frame, with whatever covers them.
 */
#include "game/stage_things.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "gfx/sprite.hpp"

namespace kelvane {

extern const char kThingArtText[]; // assets/things.art.txt, built in (thing_art_text.cpp.in)

namespace {

// The order has to match ThingArt::Picture: the parser stores a picture at its name's position
// here, and Put fetches it by the enumerator. With "gem" second, its picture lands in slot 1.
constexpr std::array<std::string_view, ThingArt::kPictures> kPictureNames = {
    "spikes", "gem", "target", "checkpoint", "checkpoint-lit", "walker", "flag"};
constexpr Rgb kGoalFrameOuter{255, 216, 74};
constexpr Rgb kGoalFrameInner{232, 135, 58};

// Gives views into the line, not copies, so they hold only as long as the text behind it. Runs of
// blanks make no empty words, which is why the parser may look at w[0][0] once it knows there is a
// word.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

int Number(std::string_view word, int base, std::size_t line) {
    int v = 0;
    bool any = false;
    for (const char c : word) {
        // 99 stands for "not a digit" and is refused by the same test as a digit too large for the
        // base, such as 'a' in base 10. Signs are refused this way too.
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 99;
        // The size is tested before multiplying, so v cannot overflow: at most 1048576 * 16 + 15.
        // Six hex digits still fit, since "ffffff" has reached 1048575 when its last digit comes.
        if (d >= base || v > 1 << 20) throw std::invalid_argument("line " + std::to_string(line) + ": not a number");
        v = v * base + d;
        any = true;
    }
    if (!any) throw std::invalid_argument("line " + std::to_string(line) + ": not a number");
    return v;
}

// A box of a picture drawn at (x, y) of the stage, w x h of its top-left part, onto a target showing
// the part `view` of the stage; only its part inside `only` (of the stage) if given; the block
// drawn told to bg, if given.
void Put(Bitmap& target, const Rect& view, const ThingArt& art, ThingArt::Picture picture, std::int32_t x,
         std::int32_t y, int w, int h, Facing facing, Background* bg, const Rect* only = nullptr) {
    int partX = 0, partY = 0, partW = w, partH = h; // the part drawn, within the box
    if (only != nullptr) {
        // The sums are made in 64 bits, so a box near the end of the 32-bit range does not wrap
        // round. What remains is kept as an offset and size within the box, so that the right
        // columns of the picture are copied.
        const std::int64_t x0 = std::max<std::int64_t>(x, only->x), y0 = std::max<std::int64_t>(y, only->y);
        const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + w, std::int64_t{only->x} + only->w);
        const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + h, std::int64_t{only->y} + only->h);
        if (x1 <= x0 || y1 <= y0) return;
        partX = static_cast<int>(x0 - x);
        partY = static_cast<int>(y0 - y);
        partW = static_cast<int>(x1 - x0);
        partH = static_cast<int>(y1 - y0);
    }
    const std::int64_t dx = std::int64_t{x} + partX - view.x, dy = std::int64_t{y} + partY - view.y;
    // Leaves when the part lies wholly outside the view. Only after this are dx and dy known to be
    // small enough to be narrowed to int below.
    if (dx <= -partW || dy <= -partH || dx >= view.w || dy >= view.h) return;
    // Facing left, the box shows the picture's first w columns turned round: the last w of the
    // turned picture, copied as they are.
    const bool turned = facing == Facing::Left;
    Obj obj;
    obj.Image = turned ? &art.mirroredImage[picture] : &art.image[picture];
    obj.Mask = turned ? &art.mirroredMask[picture] : &art.mask[picture];
    // For a picture 16 wide and a box 10 wide facing left, copying starts at column 6 of the
    // turned picture; a part starting 3 pixels into the box starts at column 9.
    const int from = (turned ? obj.Image->width() - w : 0) + partX;
    const Rect block =
        DrawSprite(target, static_cast<int>(dx), static_cast<int>(dy), partW, partH, obj, from, partY, Facing::Right);
    if (bg != nullptr) bg->Cover(block);
}

// The pixels two touching boxes share.
Rect Overlap(const Rect& a, const Rect& b) noexcept {
    // Needs boxes that do touch: for others the width or height comes out zero or negative, so
    // Draw tests with Touching first.
    const std::int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    return Rect{x0, y0, std::min(a.x + a.w, b.x + b.w) - x0, std::min(a.y + a.h, b.y + b.h) - y0};
}

// The least box holding both.
Rect Around(const Rect& a, const Rect& b) noexcept {
    // Takes in the gap between the two as well: x 0 to 15 and x 24 to 31 give one box 32 wide.
    const std::int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return Rect{x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

Rect ViewOf(const Camera& cam) noexcept { return Rect{cam.CamX, cam.CamY, kViewWidth, kViewHeight}; }

Bitmap Turned(const Bitmap& b) {
    Bitmap out(b.width(), b.height());
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) out.set_pixel(b.width() - 1 - x, y, b.pixel(x, y));
    return out;
}

bool SolidPixel(const TileMap& map, std::int32_t x, std::int32_t y) {
    // The signs are tested before dividing because division rounds towards zero: pixel -1 would
    // otherwise count as part of tile 0.
    return x >= 0 && y >= 0 && map.solid(x / kTileSize, y / kTileSize);
}

bool SolidIn(const TileMap& map, const Rect& box) {
    // The last column and row come from the box's last pixel, so a box that ends exactly at a
    // tile's edge does not reach into the next tile. The box must not start at negative
    // coordinates, for the same rounding reason as in SolidPixel.
    for (int c = box.x / kTileSize; c <= (box.x + box.w - 1) / kTileSize; ++c)
        for (int r = box.y / kTileSize; r <= (box.y + box.h - 1) / kTileSize; ++r)
            if (map.solid(c, r)) return true;
    return false;
}

} // namespace

// Works through the text once, so a colour must be given before the pictures that use it. A colour
// or picture given again replaces the earlier one, though pictures already read keep their old
// colours. Any mistake throws, with the line it was found on, and no partial art is returned.
ThingArt ParseThingArt(std::string_view text) {
    ThingArt art;
    std::map<char, Rgb> colours;
    std::array<bool, ThingArt::kPictures> seen{};
    std::size_t lineNo = 0, pos = 0;
    const auto nextLine = [&](std::string_view& line) {
        if (pos >= text.size()) return false;
        // A last line without '\n' ends at the end of the text, and a final '\n' does not make an
        // extra empty line. A '\r' is dropped because it would otherwise count as a pixel in a
        // picture's row.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end + 1;
        ++lineNo;
        return true;
    };
    // Always throws, so the code after a call may rely on the test having passed, as where a
    // colour that was looked up is used.
    const auto fail = [&](const std::string& problem) {
        throw std::invalid_argument("things.art.txt, line " + std::to_string(lineNo) + ": " + problem);
    };
    std::string_view line;
    while (nextLine(line)) {
        const std::vector<std::string_view> w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0] == "colour") {
            if (w.size() != 3 || w[1].size() != 1 || w[2].size() != 6) fail("expected \"colour C RRGGBB\"");
            const int v = Number(w[2], 16, lineNo);
            // The casts keep the low byte of each shift: "ffd84a" gives 255, 216 and 74. The six
            // digits demanded above leave nothing higher to be lost.
            const Rgb c{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                        static_cast<std::uint8_t>(v)};
            // Pictures start out filled with white and '.' leaves it there, so a white colour
            // could not be told from an empty pixel when the mask is made.
            if (c == kWhite) fail("pure white is the transparent colour");
            colours[w[1][0]] = c;
        } else if (w[0] == "art") {
            if (w.size() != 4) fail("expected \"art NAME WIDTH HEIGHT\"");
            const auto it = std::find(kPictureNames.begin(), kPictureNames.end(), w[1]);
            if (it == kPictureNames.end()) fail("no picture is named " + std::string(w[1]));
            const auto k = static_cast<std::size_t>(it - kPictureNames.begin());
            const int width = Number(w[2], 10, lineNo), height = Number(w[3], 10, lineNo);
            Bitmap image(width, height);
            image.fill(kWhite);
            for (int y = 0; y < height; ++y) {
                // Rows are taken as they stand, without the skipping of blank and '#' lines done
                // outside a picture: here '#' may be a colour, and blanks count towards the width.
                if (!nextLine(line)) fail("the picture ends early");
                if (static_cast<int>(line.size()) != width) fail("a row of " + std::to_string(width) + " expected");
                for (int x = 0; x < width; ++x) {
                    const char ch = line[static_cast<std::size_t>(x)];
                    if (ch == '.') continue;
                    const auto colour = colours.find(ch);
                    if (colour == colours.end()) fail(std::string("no colour ") + ch);
                    image.set_pixel(x, y, colour->second);
                }
            }
            // The mask and both turned copies are made from the image, so they must come before it
            // is moved into the art.
            art.mask[k] = MakeMask(image);
            art.mirroredImage[k] = Turned(image);
            art.mirroredMask[k] = Turned(art.mask[k]);
            art.image[k] = std::move(image);
            seen[k] = true;
        } else {
            fail("unknown directive " + std::string(w[0]));
        }
    }
    // Every picture is required here, so drawing need not test for a missing one.
    for (std::size_t k = 0; k < seen.size(); ++k)
        if (!seen[k]) throw std::invalid_argument("things.art.txt has no picture " + std::string(kPictureNames[k]));
    return art;
}

const ThingArt& BuiltInThingArt() {
    // Parsed at the first call and then kept for the whole program. If parsing throws, nothing is
    // kept and the next call tries again.
    static const ThingArt art = ParseThingArt(kThingArtText);
    return art;
}

void StageThings::Index::Add(std::uint16_t thing, const Rect& box) {
    entries_.push_back(Entry{box, thing});
    // Touching relies on no entry being wider than this to know how far left to start, so entries
    // have to be added here and not to the list directly.
    widest_ = std::max(widest_, box.w);
}

// Must run after the last Add and before the first Touching, whose binary search needs the entries
// ordered by left edge.
void StageThings::Index::Sort() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.box.x < b.box.x; });
}

template <class F> void StageThings::Index::Touching(const Rect& box, F&& f) const {
    // A box touching `box` starts after box.x - widest_ and before its right edge.
    const std::int64_t first = std::int64_t{box.x} - widest_;
    // With a widest entry of 32 and a box at x 100 that is 16 wide, entries at x 68 or less end by
    // x 100 and are skipped; those at 69 to 115 get the full test. They are handed out by left
    // edge, so callers who need the map's order must sort or compare for themselves.
    auto it = std::partition_point(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.box.x <= first; });
    const std::int64_t end = std::int64_t{box.x} + box.w;
    for (; it != entries_.end() && it->box.x < end; ++it)
        if (kelvane::Touching(it->box, box)) f(it->thing);
}

StageThings::StageThings(const std::vector<StageThing>& things, const TileMap& map, std::int32_t width,
                         std::int32_t height, std::optional<Rect> goal)
    : things_(things), gone_(things.size()), lit_(things.size()), walkerOf_(things.size(), -1), goal_(goal) {
    for (std::size_t i = 0; i < things_.size(); ++i) {
        // Indexes are kept in 16 bits here and in the lists, so a stage can hold at most 65536
        // things.
        const auto index = static_cast<std::uint16_t>(i);
        const Rect box = ThingBox(things_[i]);
        switch (things_[i].kind) {
        case ThingKind::Spikes:
            spikes_.push_back(index);
            spikesAt_.Add(index, box);
            break;
        case ThingKind::Gem:
            gems_.push_back(index);
            gemsAt_.Add(index, box);
            break;
        case ThingKind::Target:
            shootable_.push_back(index);
            targetsAt_.Add(index, box);
            ++targetsTotal_;
            break;
        case ThingKind::Checkpoint:
            checkpoints_.push_back(index);
            checkpointsAt_.Add(index, box);
            break;
        case ThingKind::Walker:
            shootable_.push_back(index);
            // A walker's number k is its place in walkers_, walkerX_, walkerStep_ and walkerLimit_
            // alike, so these must grow together. Walkers join no index yet, because theirs holds
            // all the ground they may cover, which LearnWays finds out.
            walkerOf_[i] = static_cast<std::int32_t>(walkers_.size());
            walkers_.push_back(Walker{.thing = index, .right = things_[i].startsRight});
            walkerX_.push_back(things_[i].area.x);
            walkerStep_.push_back(StepOf(things_[i].startsRight));
            break;
        }
    }
    // Needs the walkers and their starting places from the loop above, and gives the reach used
    // below to find what may cover them.
    LearnWays(map, width, height);
    for (std::size_t i = 0; i < things_.size(); ++i)
        if (things_[i].kind != ThingKind::Walker) bakedAt_.Add(static_cast<std::uint16_t>(i), DrawnBox(i));
    for (Index* sorted : {&spikesAt_, &gemsAt_, &targetsAt_, &checkpointsAt_, &bakedAt_}) sorted->Sort();
    // What each thing may be drawn under, found once: the things of the stage's image after it in
    // the map's order that touch it (a walker wherever it walks).
    overFrom_.assign(things_.size() + 1, 0);
    // The things over thing i stand in over_ from overFrom_[i] up to, but without, overFrom_[i +
    // 1]. If thing 0 has two, thing 1 none and thing 2 one, overFrom_ holds 0, 2, 2, 3.
    for (std::size_t i = 0; i < things_.size(); ++i) {
        const std::int32_t walker = walkerOf_[i];
        const Rect box = walker >= 0 ? walkers_[static_cast<std::size_t>(walker)].reach : DrawnBox(i);
        const std::size_t first = over_.size();
        bakedAt_.Touching(box, [&](std::uint16_t j) {
            if (j > i) over_.push_back(j);
        });
        // The lookup gives things by left edge; sorting just this thing's stretch restores the
        // map's order and leaves the earlier stretches alone.
        std::sort(over_.begin() + static_cast<std::ptrdiff_t>(first), over_.end());
        overFrom_[i + 1] = static_cast<std::uint32_t>(over_.size());
    }
}

// Spikes are drawn over their whole area, while ThingBox gives the box that Hurts tests, so
// painting and covering must go by this one.
Rect StageThings::DrawnBox(std::size_t i) const noexcept {
    return things_[i].kind == ThingKind::Spikes ? things_[i].area : ThingBox(things_[i]);
}

void StageThings::RepaintChanged(Background& bg) {
    // Past a few (a new run after many gems), drawing the stage anew as it is needed costs less.
    constexpr std::size_t kFewChanges = 8;
    // Eight boxes are still repainted one by one; a ninth has the whole stage repainted instead.
    if (changed_.size() > kFewChanges) bg.RepaintAll();
    else
        for (const Rect& box : changed_) bg.Repaint(box);
    changed_.clear();
}

void StageThings::NewRun() {
    for (std::size_t i = 0; i < things_.size(); ++i) {
        // Told only for things that were gone or lit, so a new run after few changes leaves few
        // boxes to repaint.
        if (gone_[i] || lit_[i]) Changed(i);
        gone_[i] = 0;
        lit_[i] = 0;
    }
    restartAt_.reset();
    gemsTaken_ = 0;
    targetsBroken_ = 0;
    ResetWalkers();
}

// Puts walkers back at their start and leaves gems, targets and checkpoints as they are. The first
// limit was saved by LearnWays, so no search is needed. The step has to be written again because a
// removed walker's is 0. No repaint is asked for, as walkers are not in the stage's image.
void StageThings::ResetWalkers() {
    for (std::size_t k = 0; k < walkers_.size(); ++k) {
        Walker& w = walkers_[k];
        const StageThing& thing = things_[w.thing];
        walkerX_[k] = thing.area.x;
        w.right = thing.startsRight;
        walkerLimit_[k] = w.startLimit;
        walkerStep_[k] = StepOf(w.right);
        gone_[w.thing] = 0;
    }
}

// Empty for a thing that is no walker or an index past the end. A removed walker still has a box,
// so callers test gone_ themselves.
std::optional<Rect> StageThings::WalkerBox(std::size_t thing) const noexcept {
    if (thing >= walkerOf_.size() || walkerOf_[thing] < 0) return std::nullopt;
    return BoxOf(static_cast<std::size_t>(walkerOf_[thing]));
}

void StageThings::Shoot(ShotList& shots, FrameEvents& events) {
    if (shootable_.empty()) return;
    for (auto it = shots.begin(); it != shots.end();) {
        const Rect shot{(*it)->X, (*it)->Y, (*it)->Width, (*it)->Height};
        // The first live target or walker in the map's order that the shot overlaps.
        std::optional<std::uint16_t> hit;
        // The index goes by left edge, not the map's order, so the lowest number is kept: if
        // things 7 and 4 are both hit, 4 goes and 7 stays.
        const auto consider = [&](std::uint16_t i) {
            if (!gone_[i] && (!hit || i < *hit)) hit = i;
        };
        targetsAt_.Touching(shot, consider);
        // walkersAt_ holds the whole stretch a walker may cover, so each one found is tested again
        // at the place where it is now.
        walkersAt_.Touching(shot, [&](std::uint16_t i) {
            if (Touching(shot, *WalkerBox(i))) consider(i);
        });
        if (!hit) {
            ++it;
            continue;
        }
        // Marked gone before the next shot is looked at, so two shots in one frame cannot both use
        // themselves up on the same thing.
        SetGone(*hit, 1);
        if (things_[*hit].kind == ThingKind::Walker) {
            events.Add({.kind = EventKind::WalkerRemoved, .thing = *hit});
        } else {
            ++targetsBroken_;
            events.Add({.kind = EventKind::TargetBroken, .thing = *hit});
        }
        it = shots.erase(it);
    }
}

void StageThings::LearnWays(const TileMap& map, std::int32_t width, std::int32_t height) {
    ways_.clear();
    for (Walker& w : walkers_) {
        const std::int32_t y = things_[w.thing].area.y;
        w.top = y - 16;
        // Walkers at the same height share one row, so the tiles are examined once for each
        // height.
        auto it = std::find_if(ways_.begin(), ways_.end(), [&](const Ways& r) { return r.y == y; });
        if (it == ways_.end()) {
            // A step to x is open when the box there lies inside the stage and in no solid tile,
            // with a solid tile under its leading bottom corner.
            Ways row{y, std::vector<std::uint8_t>(static_cast<std::size_t>(width) + 1, 0)};
            // The box is 16 wide around x, so the first and last 8 places of the row cannot hold
            // it and stay 0.
            for (std::int32_t x = 8; x + 8 <= width; ++x) {
                const Rect box = PointBox(x, y, 16, 16);
                // The top is tested first because SolidIn must not be given a negative row.
                if (box.y < 0 || box.y + box.h > height || SolidIn(map, box)) continue;
                // Bit 1 means open to a step left, bit 2 to a step right. On a ledge from pixel 32
                // to 63, the box at x 40 covers 32 to 47 and gets both; at x 39 its left corner
                // hangs over the edge, leaving only bit 2, so a walker going left stops at 40.
                row.open[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(
                    (SolidPixel(map, box.x, y) ? 1 : 0) | (SolidPixel(map, box.x + box.w - 1, y) ? 2 : 0));
            }
            ways_.push_back(std::move(row));
            it = ways_.end() - 1;
        }
        w.ways = static_cast<std::uint16_t>(it - ways_.begin());
        // It only ever steps onto open places: the run of them around its own.
        const std::vector<std::uint8_t>& open = it->open;
        // Either bit counts as open here, so the run may be longer than what the walker really
        // covers, but never shorter. That is enough for an index whose hits are tested again.
        std::int32_t lo = things_[w.thing].area.x, hi = lo;
        while (lo - 1 >= 0 && open[static_cast<std::size_t>(lo - 1)] != 0) --lo;
        while (static_cast<std::size_t>(hi + 1) < open.size() && open[static_cast<std::size_t>(hi + 1)] != 0) ++hi;
        // Covers the box at both ends: places 40 to 100 give x 32 and width 76, that is pixels 32
        // to 107.
        w.reach = Rect{lo - 8, w.top, hi - lo + 16, 16};
        walkersAt_.Add(w.thing, w.reach);
    }
    walkersAt_.Sort();
    walkerLimit_.resize(walkers_.size());
    for (std::size_t k = 0; k < walkers_.size(); ++k) { // ways_ holds every row now: they stay put
        Walker& w = walkers_[k];
        w.open = ways_[w.ways].open.data();
        w.openSize = static_cast<std::uint32_t>(ways_[w.ways].open.size());
        w.startLimit = walkerLimit_[k] = Limit(w, walkerX_[k], w.right);
    }
}

// Gives the last place reached by walking on from x in one direction, or x itself if the first
// step is closed. On the ledge from pixel 32 to 63, going right from 50 gives 56, whose box ends
// at 63. The place it starts from is not tested.
std::int32_t StageThings::Limit(const Walker& w, std::int32_t x, bool right) noexcept {
    const std::int32_t d = right ? 1 : -1;
    const std::uint8_t way = right ? 2 : 1;
    // x = -1 wraps past the end.
    for (std::int32_t next = x + d;
         static_cast<std::uint32_t>(next) < w.openSize && (w.open[static_cast<std::uint32_t>(next)] & way) != 0;
         next += d)
        x = next;
    return x;
}

void StageThings::Turn(std::size_t k) noexcept {
    Walker& w = walkers_[k];
    w.right = !w.right;
    walkerStep_[k] = StepOf(w.right);
    const std::size_t way = w.right ? 1 : 0;
    // A walker going to and fro turns at the same two places, so the limit found for each
    // direction is kept and searched for again only when it turns somewhere else. A walker shut in
    // on both sides gets its own place as limit and turns on every step.
    if (w.turnedAt[way] != walkerX_[k]) {
        w.turnedAt[way] = walkerX_[k];
        w.turnedLimit[way] = Limit(w, walkerX_[k], w.right);
    }
    walkerLimit_[k] = w.turnedLimit[way];
}

void StageThings::StepWalkers() {
    // In blocks: a block where no live walker is refused its step steps whole, in one loop the
    // compiler turns into vector operations (a removed walker's step is 0); the rest walker by
    // walker.
    constexpr std::size_t kBlock = 16;
    std::int32_t* x = walkerX_.data();
    const std::int32_t* limit = walkerLimit_.data();
    const std::int32_t* step = walkerStep_.data();
    const std::size_t n = walkers_.size();
    for (std::size_t b = 0; b < n; b += kBlock) {
        const std::size_t e = std::min(n, b + kBlock);
        std::int32_t refused = 0;
        // Equality is enough only because a step cannot jump over the limit. The test of the step
        // keeps a removed walker that stands at its limit from holding up the block. The single &
        // avoids a branch.
        for (std::size_t k = b; k < e; ++k) refused |= static_cast<std::int32_t>(x[k] == limit[k]) & (step[k] != 0);
        if (refused == 0) {
            for (std::size_t k = b; k < e; ++k) x[k] += step[k];
            continue;
        }
        // Walker by walker without a branch: those refused are noted and the others step; then they
        // turn.
        std::array<std::uint8_t, kBlock> turning;
        std::size_t count = 0;
        for (std::size_t k = b; k < e; ++k) {
            const bool stays = x[k] == limit[k];
            // The slot is written every time but kept only when count moves on, so the next walker
            // overwrites it otherwise. If walkers 3 and 7 of the block are refused, turning starts
            // with 3, 7 and count is 2.
            turning[count] = static_cast<std::uint8_t>(k - b);
            count += stays && step[k] != 0 ? 1 : 0;
            x[k] += stays ? 0 : step[k];
        }
        // Turning uses up the walker's step: it stays where it is now and first moves the other
        // way at the next call.
        for (std::size_t t = 0; t < count; ++t) Turn(b + turning[t]);
    }
}

// Spikes are looked at first, so they are the cause given when a walker touches the same box.
std::optional<RestartCause> StageThings::Hurts(const Rect& hurt) const {
    bool spiked = false;
    spikesAt_.Touching(hurt, [&](std::uint16_t) { spiked = true; });
    if (spiked) return RestartCause::Spikes;
    bool bitten = false;
    walkersAt_.Touching(hurt,
                        [&](std::uint16_t i) { bitten = bitten || (!gone_[i] && Touching(hurt, *WalkerBox(i))); });
    if (bitten) return RestartCause::Walker;
    return std::nullopt;
}

void StageThings::Collect(const Rect& frame, FrameEvents& events) {
    // found_ is working space shared with Draw; each clears it before use, so nothing may be
    // expected to last in it between calls.
    found_.clear();
    gemsAt_.Touching(frame, [&](std::uint16_t i) {
        if (!gone_[i]) found_.push_back(i);
    });
    std::sort(found_.begin(), found_.end()); // in the map's order
    for (const std::uint16_t i : found_) {
        SetGone(i, 1);
        ++gemsTaken_;
        events.Add({.kind = EventKind::Gem, .thing = i});
    }
}

void StageThings::TouchCheckpoints(const Rect& frame, FrameEvents& events) {
    std::optional<std::uint16_t> last; // the latest in the map's order
    checkpointsAt_.Touching(frame, [&](std::uint16_t i) {
        // Asked for only when the checkpoint was unlit, so standing on it does not repaint it
        // every frame.
        if (!lit_[i]) Changed(i);
        lit_[i] = 1;
        if (!last || i > *last) last = i;
    });
    // Told only when the place to restart changes. Touching 2 and 5 together picks 5; touching 2
    // alone afterwards moves the restart back to 2 and tells of it again, though it was lit
    // before.
    if (last && last != restartAt_) {
        restartAt_ = last;
        events.Add({.kind = EventKind::Checkpoint, .thing = *last});
    }
}

std::optional<StagePoint> StageThings::RestartPlace() const {
    if (!restartAt_) return std::nullopt;
    const Rect& area = things_[*restartAt_].area;
    return StagePoint{area.x, area.y};
}

// Does not look at gone_: callers leave out things that are gone. Not meant for walkers, which
// Draw handles itself.
void StageThings::DrawPlaced(Bitmap& target, const Rect& view, const ThingArt& art, std::size_t i, Background* bg,
                             const Rect* only) const {
    const StageThing& thing = things_[i];
    if (thing.kind == ThingKind::Spikes) {
        const Rect& a = thing.area;
        if (!Touching(a, view)) return;
        // The tiles of the spikes' rectangle that the view shows, from its top-left corner.
        const std::int32_t firstColumn = std::max(0, (view.x - a.x) / kTileSize);
        const std::int32_t firstRow = std::max(0, (view.y - a.y) / kTileSize);
        // A tile at the right or bottom is cut short when the area is not a whole number of tiles,
        // so nothing is drawn past its edge.
        for (std::int32_t ty = a.y + firstRow * kTileSize; ty < a.y + a.h && ty < view.y + view.h; ty += kTileSize)
            for (std::int32_t tx = a.x + firstColumn * kTileSize; tx < a.x + a.w && tx < view.x + view.w;
                 tx += kTileSize)
                Put(target, view, art, ThingArt::Spikes, tx, ty, std::min(kTileSize, a.x + a.w - tx),
                    std::min(kTileSize, a.y + a.h - ty), Facing::Right, bg, only);
        return;
    }
    const Rect box = ThingBox(thing);
    if (!Touching(box, view)) return;
    const ThingArt::Picture picture = thing.kind == ThingKind::Gem      ? ThingArt::Gem
                                      : thing.kind == ThingKind::Target ? ThingArt::Target
                                      : lit_[i]                         ? ThingArt::CheckpointLit
                                                                        : ThingArt::Checkpoint;
    Put(target, view, art, picture, box.x, box.y, box.w, box.h, Facing::Right, bg, only);
}

void StageThings::Draw(Bitmap& backBuffer, const Camera& cam, const ThingArt& art, Background& bg) const {
    const Rect view = ViewOf(cam);
    // The live walkers in the view; then, in the map's order, every thing of the stage's image
    // that comes after one of them, or after such a thing, and touches the part of it drawn: drawn
    // again over them, but only where they touch (the box around those places). Elsewhere the
    // stage's image already shows it as it is.
    found_.clear();
    walkersAt_.Touching(view, [&](std::uint16_t i) {
        if (!gone_[i] && Touching(*WalkerBox(i), view)) found_.push_back(i);
    });
    if (found_.empty()) return;
    std::sort(found_.begin(), found_.end());
    redraws_.clear();
    for (const std::uint16_t i : found_) redraws_.push_back(Redraw{i, *WalkerBox(i)});
    // In the map's order: a thing's part is whole before it is looked at, for only earlier ones
    // add to it. (A few at a time: each new one is put in its place by hand.)
    for (std::size_t k = 0; k < redraws_.size(); ++k) {
        // A copy, because adding to redraws_ below may move its contents.
        const Redraw over = redraws_[k];
        for (std::uint32_t n = overFrom_[over.thing]; n < overFrom_[over.thing + 1u]; ++n) {
            const std::uint16_t i = over_[n];
            const Rect box = DrawnBox(i);
            // over_ was found once for the whole stage, with a walker's full reach, so what is
            // gone or not touching just now is dropped here.
            if (gone_[i] || !Touching(box, over.part)) continue;
            const Rect part = Overlap(box, over.part);
            std::size_t at = k + 1;
            while (at < redraws_.size() && redraws_[at].thing < i) ++at;
            // A thing already waiting gets a larger part instead of a second drawing. Walkers are
            // never met here, as over_ holds none, so a walker's part stays its whole box.
            if (at < redraws_.size() && redraws_[at].thing == i) {
                redraws_[at].part = Around(redraws_[at].part, part);
                continue;
            }
            redraws_.push_back(Redraw{i, part});
            // Moves the new one from the end to its place: with 3 and 9 waiting, 5 is added as 3,
            // 9, 5 and swapped into 3, 5, 9. It lands after k, so the outer loop still comes to
            // it.
            for (std::size_t j = redraws_.size() - 1; j > at; --j) std::swap(redraws_[j], redraws_[j - 1]);
        }
    }
    for (const Redraw& r : redraws_) {
        if (things_[r.thing].kind != ThingKind::Walker) {
            DrawPlaced(backBuffer, view, art, r.thing, &bg, &r.part);
            continue;
        }
        // A walker going right is drawn with the turned picture, one going left with the picture
        // as the art text has it.
        const auto k = static_cast<std::size_t>(walkerOf_[r.thing]);
        Put(backBuffer, view, art, ThingArt::Walker, r.part.x, r.part.y, r.part.w, r.part.h,
            walkers_[k].right ? Facing::Left : Facing::Right, &bg);
    }
}

// Paints the part of the stage's image that starts at x and is as large as the target. The goal
// comes first, so things lie over it. No Background is told, since this makes the image itself and
// not a frame drawn over it.
void StageThings::Paint(Bitmap& target, std::int32_t x) const {
    const ThingArt& art = BuiltInThingArt();
    const Rect view{x, 0, target.width(), target.height()};
    if (goal_) DrawGoal(target, view, *goal_, art, nullptr);
    std::vector<std::uint16_t> found;
    bakedAt_.Touching(view, [&](std::uint16_t i) {
        if (!gone_[i]) found.push_back(i);
    });
    std::sort(found.begin(), found.end());
    for (const std::uint16_t i : found) DrawPlaced(target, view, art, i, nullptr);
}

void DrawGoal(Bitmap& backBuffer, const Camera& cam, const Rect& goal, const ThingArt& art, Background& bg) {
    DrawGoal(backBuffer, ViewOf(cam), goal, art, &bg);
}

void DrawGoal(Bitmap& target, const Rect& view, const Rect& goal, const ThingArt& art, Background* bg) {
    // Only a goal with neither width nor height is a point; one with either goes on to the frame.
    // Put does the clipping, so the flag needs no test against the view.
    if (goal.w <= 0 && goal.h <= 0) { // a point: the flag's pole stands on it
        // The box ends just above the y it is given, so the 1 puts the flag's lowest row on the
        // goal's own: for y 100 it covers rows 69 to 100.
        const Rect flag = PointBox(goal.x, goal.y + 1, 16, 32);
        Put(target, view, art, ThingArt::Flag, flag.x, flag.y, flag.w, flag.h, Facing::Right, bg);
        return;
    }
    const Rect box = GoalBox(goal);
    if (!Touching(box, view)) return;
    // Two rings along the inside of its edges, the outer bright, clipped to the view.
    const auto strip = [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Rgb colour) {
        // Clips in the stage's coordinates, then moves into the target's: a strip at x 90, 40
        // wide, in a view starting at 100 fills 30 pixels from column 0.
        const std::int32_t x0 = std::max(x, view.x), y0 = std::max(y, view.y);
        const std::int32_t x1 = std::min(x + w, view.x + view.w), y1 = std::min(y + h, view.y + view.h);
        if (x1 <= x0 || y1 <= y0) return;
        const Rect block{x0 - view.x, y0 - view.y, x1 - x0, y1 - y0};
        target.fill(block.x, block.y, block.w, block.h, colour);
        if (bg != nullptr) bg->Cover(block);
    };
    for (int ring = 0; ring < 2; ++ring) {
        const Rgb colour = ring == 0 ? kGoalFrameOuter : kGoalFrameInner;
        const std::int32_t x = box.x + ring, y = box.y + ring, w = box.w - 2 * ring, h = box.h - 2 * ring;
        // The second ring is 2 pixels smaller each way, so a box only 2 wide or high has just the
        // outer one.
        if (w <= 0 || h <= 0) break;
        strip(x, y, w, 1, colour);
        strip(x, y + h - 1, w, 1, colour);
        strip(x, y, 1, h, colour);
        strip(x + w - 1, y, 1, h, colour);
    }
}

} // namespace kelvane
