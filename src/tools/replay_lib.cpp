#include "replay_lib.hpp"

#include <charconv>
#include <istream>
#include <sstream>

namespace kelvane {

namespace {

std::string_view Trim(std::string_view s) {
    const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

Movie::Run ParseLine(std::string_view line, long long number) {
    Movie::Run run;
    run.count = 1;
    std::string_view keys = line;
    const std::size_t star = line.find('*');
    if (star != std::string_view::npos) {
        keys = line.substr(0, star);
        const std::string_view count = line.substr(star + 1);
        std::uint64_t k = 0;
        const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), k);
        if (count.empty() || ec != std::errc() || end != count.data() + count.size() || count.front() == '+')
            throw MovieError(number, "bad repeat count \"" + std::string(count) + "\" (expected *K with K >= 1)");
        if (k < 1) throw MovieError(number, "repeat count must be at least 1");
        run.count = k;
    }
    if (keys.empty()) throw MovieError(number, "no keys before '*' (use '.' for no key)");
    if (keys == ".") return run;
    for (char c : keys) {
        switch (c) {
        case 'L': run.keys.Left = true; break;
        case 'R': run.keys.Right = true; break;
        case 'D': run.keys.Down = true; break;
        case 'Z': run.keys.Z = true; break;
        case 'X': run.keys.X = true; break;
        default:
            throw MovieError(number, "unexpected \"" + std::string(1, c) + "\" in \"" + std::string(line) +
                                         "\" (keys are L R D Z X, or . for none)");
        }
    }
    return run;
}

} // namespace

Movie ParseMovieStream(std::istream& in) {
    Movie movie;
    std::string raw;
    long long number = 0;
    while (std::getline(in, raw)) {
        ++number;
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') continue;
        Movie::Run run = ParseLine(line, number);
        if (movie.frames > UINT64_MAX - run.count) throw MovieError(number, "movie too long");
        movie.frames += run.count;
        if (!movie.runs.empty() && movie.runs.back().keys == run.keys) movie.runs.back().count += run.count;
        else movie.runs.push_back(run);
    }
    if (in.bad()) throw MovieError(number, "cannot read the movie");
    return movie;
}

Movie ParseMovieText(std::string_view text) {
    std::istringstream in{std::string(text)};
    return ParseMovieStream(in);
}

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

std::string TraceRow(std::uint64_t frame, const Game& game) {
    std::string row;
    AppendTraceRow(row, frame, game);
    row.pop_back(); // the newline
    return row;
}

} // namespace kelvane
