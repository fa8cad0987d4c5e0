#include "replay_lib.hpp"

#include <charconv>

namespace kelvane {

void RunMovie(Game& game, const Movie& movie, std::uint64_t frames,
              const std::function<void(std::uint64_t frame, const Game& game)>& afterFrame) {
    std::uint64_t frame = 0;
    movie.ForEachFrame(frames, [&](const Keys& keys) {
        game.StepFrame(keys);
        ++frame;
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

std::string TraceRow(std::uint64_t frame, const Game& game) {
    const Vantor& p = game.Player();
    const Camera& cam = game.LastCamera();
    std::string row;
    row.reserve(160);
    auto field = [&row](long long v) {
        row += std::to_string(v);
        row += ',';
    };
    row += std::to_string(frame);
    row += ',';
    field(cam.CamX);
    field(cam.CamY);
    row += FormatFloat(p.PX);
    row += ',';
    row += FormatFloat(p.PY);
    row += ',';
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
    field(p.AnimCounter);
    bool first = true;
    for (const auto& shot : game.Shots()) {
        if (!first) row += ' ';
        first = false;
        row += FormatFloat(shot->FX);
        row += ':';
        row += FormatFloat(shot->FY);
    }
    return row;
}

} // namespace kelvane
