#include "replay_lib.hpp"

#include <charconv>

#include "gfx/error.hpp"
#include "host/file_io.hpp"
#include "sound/synth.hpp"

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

namespace {

void PutLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The 44-byte header of a PCM WAV file holding `samples` samples.
std::string WavHeader(std::uint64_t samples) {
    const auto data = static_cast<std::uint32_t>(samples * 2);
    std::string h = "RIFF";
    PutLittle(h, 36 + data, 4);
    h += "WAVEfmt ";
    PutLittle(h, 16, 4);              // the format chunk's size
    PutLittle(h, 1, 2);               // PCM
    PutLittle(h, 1, 2);               // one channel
    PutLittle(h, kSampleRate, 4);     // samples a second
    PutLittle(h, kSampleRate * 2, 4); // bytes a second
    PutLittle(h, 2, 2);               // bytes a sample
    PutLittle(h, 16, 2);              // bits a sample
    h += "data";
    PutLittle(h, data, 4);
    return h;
}

// The most samples a WAV file's 32-bit sizes can count.
constexpr std::uint64_t kMostWavSamples = (0xFFFFFFFFull - 36) / 2;

} // namespace

WavWriter::WavWriter(const std::filesystem::path& path) : path_(path) {
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) Fail("cannot create the file");
    const std::string header = WavHeader(0);
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
}

void WavWriter::Fail(const std::string& what) const { throw DataFileError(DisplayName(path_), what); }

void WavWriter::Append(std::span<const std::int16_t> samples) {
    if (samples_ + samples.size() > kMostWavSamples) Fail("the sound is too long for a WAV file (over 4 GiB)");
    samples_ += samples.size();
    for (const std::int16_t s : samples) PutLittle(bytes_, static_cast<std::uint16_t>(s), 2);
    if (bytes_.size() >= (1u << 16)) {
        out_.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
        bytes_.clear();
        if (!out_) Fail("cannot write the sound");
    }
}

void WavWriter::Finish() {
    out_.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    bytes_.clear();
    const std::string header = WavHeader(samples_);
    out_.seekp(0);
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
    out_.flush();
    if (!out_) Fail("cannot write the sound");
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
