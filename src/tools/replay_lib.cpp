#include "replay_lib.hpp"

#include <charconv>

namespace kelvane {

void RunMovie(Game& game, const Movie& movie, std::uint64_t frames,
              const std::function<void(std::uint64_t frame, const Game& game)>& afterFrame,
              const std::function<bool(std::uint64_t frame)>& wantsPicture) {
    std::uint64_t frame = 0;
    movie.ForEachFrame(frames, [&](const Keys& keys) {
        ++frame;
        game.Update(keys);
        if (!wantsPicture || wantsPicture(frame)) game.Render();
        if (afterFrame) afterFrame(frame, game);
    });
}

const char* const kTraceHeader =
    "frame,cam_x,cam_y,px,py,x,y,state,direction,vspeed,jump_cut,jump_latch,slide_latch,slide_timer,"
    "slide_direction,shoot_timer,fire_latch,shot_count,anim_index,anim_counter,shots";

std::string FormatFloat(float v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

namespace {

// A row is formatted into a fixed buffer, then appended in one piece. 20 numbers and up to three
// shots' two floats each fit with room to spare (a float takes at most 15 characters).
class RowWriter {
public:
    RowWriter() = default;
    RowWriter(const RowWriter&) = delete; // it points into its own buffer
    RowWriter& operator=(const RowWriter&) = delete;
    void Number(long long v) { p_ = std::to_chars(p_, end_, v).ptr; }
    void Number(std::uint64_t v) { p_ = std::to_chars(p_, end_, v).ptr; }
    void Float(float v) { p_ = std::to_chars(p_, end_, v).ptr; }
    void Char(char c) {
        if (p_ != end_) *p_++ = c;
    }
    // Room for one more shot's x:y and a separator; false when the buffer cannot take it.
    bool RoomForShot() const { return end_ - p_ > 40; }
    // Moves what the buffer holds to the end of out.
    void MoveTo(std::string& out) {
        out.append(buf_, static_cast<std::size_t>(p_ - buf_));
        p_ = buf_;
    }

private:
    char buf_[512];
    char* p_ = buf_;
    char* end_ = buf_ + sizeof buf_;
};

} // namespace

void AppendTraceRow(std::string& out, std::uint64_t frame, const Game& game) {
    const Vantor& p = game.Player();
    const Camera& cam = game.LastCamera();
    RowWriter row;
    const auto field = [&row](long long v) {
        row.Number(v);
        row.Char(',');
    };
    row.Number(frame);
    row.Char(',');
    field(cam.CamX);
    field(cam.CamY);
    row.Float(p.PX);
    row.Char(',');
    row.Float(p.PY);
    row.Char(',');
    field(p.X);
    field(p.Y);
    field(static_cast<int>(p.State));
    field(static_cast<int>(p.Direction));
    field(p.VSpeed);
    field(p.JumpCut);
    field(p.JumpLatch);
    field(p.SlideLatch);
    field(p.SlideTimer);
    field(static_cast<int>(p.SlideDirection));
    field(p.ShootTimer);
    field(p.FireLatch);
    field(static_cast<long long>(game.ShotCount()));
    field(p.AnimIndex);
    row.Number(static_cast<long long>(p.AnimCounter));
    row.Char(',');
    bool first = true;
    for (const auto& shot : game.Shots()) {
        if (!row.RoomForShot()) { // never with the game's three shots; flush and go on
            row.MoveTo(out);
        }
        if (!first) row.Char(' ');
        first = false;
        row.Float(shot->FX);
        row.Char(':');
        row.Float(shot->FY);
    }
    row.Char('\n');
    row.MoveTo(out);
}

namespace {
std::string ThingAt(const Game& game, std::uint16_t i) {
    const StageThing& thing = game.PlayerStage()->things[i];
    std::string text = ThingKindName(thing.kind);
    text.append(" ").append(std::to_string(i)).append(" at (").append(std::to_string(thing.area.x));
    text.append(", ").append(std::to_string(thing.area.y)).append(")");
    return text;
}
} // namespace

std::optional<std::string> DescribeEvent(const GameEvent& event, const Game& game) {
    const StageThings& things = game.Things();
    switch (event.kind) {
    case EventKind::Jump:
    case EventKind::Slide:
    case EventKind::Shot:
    case EventKind::Landing: return std::nullopt;
    case EventKind::Gem: return ThingAt(game, event.thing) + " collected";
    case EventKind::TargetBroken: return ThingAt(game, event.thing) + " broken by a shot";
    case EventKind::WalkerRemoved: return ThingAt(game, event.thing) + " removed by a shot";
    case EventKind::Checkpoint: return ThingAt(game, event.thing) + " touched: the place of restarts";
    case EventKind::Restart: {
        const char* why = event.cause == RestartCause::Spikes   ? "hurt by spikes"
                          : event.cause == RestartCause::Walker ? "hurt by a walker"
                                                                : "fell below the stage";
        // Where he is now: at the place of restarts, or a new run from the start.
        return std::string(things.RestartPlace() ? "restart at the checkpoint: " : "restart at the start: ") + why;
    }
    case EventKind::Goal: return DescribeRunResult(*game.LastResult(), *game.BestRun());
    }
    return std::nullopt;
}

std::string TraceRow(std::uint64_t frame, const Game& game) {
    std::string row;
    AppendTraceRow(row, frame, game);
    row.pop_back(); // the newline
    return row;
}

} // namespace kelvane
