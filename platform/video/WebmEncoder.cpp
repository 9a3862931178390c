// The WebM encoder: FFmpeg's libvpx and libopus encoders and its Matroska muxer, writing into
// memory, driven by a thread that takes what the game hands over.
#include "platform/video/WebmEncoder.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace eng {

namespace {

// FFmpeg is opened when the first video is made, not at every start: its libraries and the ones
// they need are about a hundred, and loading them took most of the time to the first frame.
#define MIMICAT_FFMPEG_CALLS(X) \
  X(avutil, av_audio_fifo_alloc) \
  X(avutil, av_audio_fifo_free) \
  X(avutil, av_audio_fifo_read) \
  X(avutil, av_audio_fifo_size) \
  X(avutil, av_audio_fifo_write) \
  X(avutil, av_channel_layout_copy) \
  X(avutil, av_frame_alloc) \
  X(avutil, av_frame_free) \
  X(avutil, av_frame_get_buffer) \
  X(avutil, av_frame_make_writable) \
  X(avutil, av_frame_unref) \
  X(avutil, av_free) \
  X(avutil, av_freep) \
  X(avformat, av_interleaved_write_frame) \
  X(avutil, av_log_set_level) \
  X(avutil, av_malloc) \
  X(avutil, av_opt_set) \
  X(avutil, av_opt_set_int) \
  X(avcodec, av_packet_alloc) \
  X(avcodec, av_packet_free) \
  X(avcodec, av_packet_rescale_ts) \
  X(avutil, av_strerror) \
  X(avformat, av_write_trailer) \
  X(avcodec, avcodec_alloc_context3) \
  X(avcodec, avcodec_find_encoder_by_name) \
  X(avcodec, avcodec_free_context) \
  X(avcodec, avcodec_open2) \
  X(avcodec, avcodec_parameters_from_context) \
  X(avcodec, avcodec_receive_packet) \
  X(avcodec, avcodec_send_frame) \
  X(avformat, avformat_alloc_output_context2) \
  X(avformat, avformat_free_context) \
  X(avformat, avformat_new_stream) \
  X(avformat, avformat_write_header) \
  X(avformat, avio_alloc_context) \
  X(avformat, avio_context_free) \
  X(avformat, avio_flush) \
  X(swresample, swr_alloc_set_opts2) \
  X(swresample, swr_convert) \
  X(swresample, swr_free) \
  X(swresample, swr_get_out_samples) \
  X(swresample, swr_init) \
  X(swscale, sws_freeContext) \
  X(swscale, sws_getContext) \
  X(swscale, sws_scale) \

// One pointer per entry of the list above. Each gets its type from the FFmpeg headers through
// decltype, which does not evaluate the name, so the program needs no link to the libraries. A
// non-empty error means that some pointers may be null, so ask for it before calling through them.
struct FFmpeg {
#define MIMICAT_FFMPEG_POINTER(lib, name) decltype(&::name) name = nullptr;
  MIMICAT_FFMPEG_CALLS(MIMICAT_FFMPEG_POINTER)
#undef MIMICAT_FFMPEG_POINTER
  std::string error;  // empty once every call is found
};

// Opens the five libraries, then looks up each call in the library its list entry names. A missing
// library ends the loading at once; a missing call is noted and the lookups go on, with the first
// one missed kept in error.
FFmpeg loadFFmpeg() {
  FFmpeg f;
  struct Library {
    const char* file;
    void* handle;
  };
  // The major version comes from the headers this was compiled with. The library opened then has
  // the struct layouts that the code below relies on when it writes fields of the contexts and
  // frames directly.
  Library avutil{"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), nullptr};
  Library avcodec{"libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), nullptr};
  Library avformat{"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), nullptr};
  Library swscale{"libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), nullptr};
  Library swresample{"libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR), nullptr};
  for (Library* l : {&avutil, &avcodec, &avformat, &swscale, &swresample}) {
    // Kept open for the rest of the run: encoders may be made again.
    l->handle = dlopen(l->file, RTLD_NOW | RTLD_LOCAL);
    if (!l->handle) {
      f.error = std::string("FFmpeg's ") + l->file + " could not be opened";
      return f;
    }
  }
// The first column of the list is pasted in as the name of one of the Library variables above, so
// the two must stay spelled alike.
#define MIMICAT_FFMPEG_FIND(lib, name)                                              \
  f.name = reinterpret_cast<decltype(&::name)>(dlsym(lib.handle, #name));          \
  if (!f.name && f.error.empty()) f.error = std::string("FFmpeg's ") + lib.file + " has no " #name;
  MIMICAT_FFMPEG_CALLS(MIMICAT_FFMPEG_FIND)
#undef MIMICAT_FFMPEG_FIND
  return f;
}

/// FFmpeg's calls, looked up once, from whichever thread first asks.
const FFmpeg& ff() {
  // The language runs this initialiser once even when several threads arrive together. A failed
  // load is kept as well: later encoders get the same error without another try.
  static const FFmpeg f = loadFFmpeg();
  return f;
}


// Opus is made at 48 kHz whatever it is given.
constexpr int kOpusRate = 48000;

// Goes through the loaded calls itself, so it can be used only after ff().error has been found
// empty.
std::string averror(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ff().av_strerror(code, text, sizeof text);
  return text;
}

/// The file as the muxer writes it, seeking back to fill in sizes at the end.
struct MemoryFile {
  std::string bytes;
  std::size_t at = 0;

  // Overwrites in place and grows the string only past its end. With 100 bytes held, writing 20 at
  // 40 leaves 100 bytes and moves to 60; writing 20 at 90 makes it 110.
  static int write(void* self, std::uint8_t* data, int size) {
    auto& f = *static_cast<MemoryFile*>(self);
    const auto n = static_cast<std::size_t>(size);
    if (f.at + n > f.bytes.size()) f.bytes.resize(f.at + n);
    std::memcpy(f.bytes.data() + f.at, data, n);
    f.at += n;
    return size;
  }
  static std::int64_t seek(void* self, std::int64_t offset, int whence) {
    auto& f = *static_cast<MemoryFile*>(self);
    const auto size = static_cast<std::int64_t>(f.bytes.size());
    std::int64_t to = 0;
    // AVSEEK_FORCE is a modifier that may be added to any of the modes, so it is masked off before
    // they are compared. AVSEEK_SIZE asks for the length and must leave the position where it is.
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return size;
      case SEEK_SET:
        to = offset;
        break;
      case SEEK_CUR:
        to = static_cast<std::int64_t>(f.at) + offset;
        break;
      case SEEK_END:
        to = size + offset;
        break;
      default:
        return AVERROR(EINVAL);
    }
    // A position before the start is refused. One past the end is allowed: the next write resizes
    // the string, which fills the gap with zeros.
    if (to < 0) return AVERROR(EINVAL);
    f.at = static_cast<std::size_t>(to);
    return to;
  }
};

/// One encoding, from opening the encoders to the file's last byte. Each step returns false with
/// `error` set once something fails; nothing is written after that.
class Muxer {
 public:
  explicit Muxer(const WebmFormat& f) : f_(f) {}
  // Also cleans up after an open() that stopped half way: what was not made is still null, which
  // these free calls accept or the checks here skip.
  ~Muxer() {
    if (!ff().error.empty()) return;  // nothing was made
    ff().sws_freeContext(sws_);
    ff().swr_free(&swr_);
    if (fifo_) ff().av_audio_fifo_free(fifo_);
    ff().av_frame_free(&picture_);
    ff().av_frame_free(&sound_);
    ff().av_packet_free(&packet_);
    ff().avcodec_free_context(&video_);
    ff().avcodec_free_context(&audio_);
    if (out_) {
      // The buffer goes first, through pb, because freeing the I/O context does not free it, and
      // FFmpeg may have replaced the one that open() allocated. The format context goes last,
      // since pb is reached through it; it frees the two streams too.
      if (out_->pb) {
        ff().av_freep(&out_->pb->buffer);
        ff().avio_context_free(&out_->pb);
      }
      ff().avformat_free_context(out_);
    }
  }
  Muxer(const Muxer&) = delete;
  Muxer& operator=(const Muxer&) = delete;

  std::string error;

  // Sets everything up in the order FFmpeg needs: encoder settings before the encoders are opened,
  // opened encoders before the streams are described, streams and output before the header is
  // written. Any failure returns at once and leaves the freeing to the destructor.
  bool open() {
    if (!ff().error.empty()) return fail(ff().error);
    // FFmpeg's own lines (the encoder's version, its notes) would only clutter the game's
    // standard error; a failure is told by the error this returns.
    static std::once_flag quiet;
    std::call_once(quiet, [] { ff().av_log_set_level(AV_LOG_QUIET); });
    // Clearing the lowest bit rounds down to even, so 541 becomes 540 and 1 becomes 0, which the
    // next check refuses. 4:2:0 colour has one sample for each two by two pixels.
    const int w = f_.width & ~1, h = f_.height & ~1;
    if (w < 2 || h < 2 || f_.fps < 1 || f_.sampleRate < 1) return fail("no picture or sound to encode");
    if (ff().avformat_alloc_output_context2(&out_, nullptr, "webm", nullptr) < 0 || !out_)
      return fail("FFmpeg has no WebM writer");
    // The same input makes the same file: no version strings, no random ids.
    out_->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* vc = ff().avcodec_find_encoder_by_name(f_.videoCodec.c_str());
    if (!vc) return fail("FFmpeg has no " + f_.videoCodec + " video encoder");
    const AVCodec* ac = ff().avcodec_find_encoder_by_name(f_.audioCodec.c_str());
    if (!ac) return fail("FFmpeg has no " + f_.audioCodec + " sound encoder");

    video_ = ff().avcodec_alloc_context3(vc);
    audio_ = ff().avcodec_alloc_context3(ac);
    packet_ = ff().av_packet_alloc();
    picture_ = ff().av_frame_alloc();
    sound_ = ff().av_frame_alloc();
    if (!video_ || !audio_ || !packet_ || !picture_ || !sound_) return fail("out of memory");

    video_->width = w;
    video_->height = h;
    // A tick is one picture long, so a picture's timestamp is simply its number.
    video_->time_base = {1, f_.fps};
    video_->framerate = {f_.fps, 1};
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    video_->color_range = AVCOL_RANGE_MPEG;
    video_->colorspace = AVCOL_SPC_SMPTE170M;
    video_->color_primaries = AVCOL_PRI_SMPTE170M;
    video_->color_trc = AVCOL_TRC_SMPTE170M;
    // About a tenth of a bit a pixel: a cartoon room stays sharp and five seconds stay small.
    video_->bit_rate = f_.videoBitrate > 0 ? f_.videoBitrate : static_cast<std::int64_t>(w) * h * f_.fps / 10;
    // At most two seconds between key pictures: 60 pictures at 30 a second.
    video_->gop_size = f_.fps * 2;
    // One thread, a fixed speed: the same pictures give the same file on every run.
    video_->thread_count = 1;
    video_->flags |= AV_CODEC_FLAG_BITEXACT;
    // These are the encoder's private options. Their results are not checked, so an encoder that
    // lacks one is still opened. With no lag the encoder does not hold pictures back to look
    // ahead.
    ff().av_opt_set(video_->priv_data, "deadline", "realtime", 0);
    ff().av_opt_set_int(video_->priv_data, "cpu-used", 8, 0);
    ff().av_opt_set_int(video_->priv_data, "lag-in-frames", 0, 0);

    audio_->sample_rate = kOpusRate;
    audio_->time_base = {1, kOpusRate};
    audio_->sample_fmt = AV_SAMPLE_FMT_FLT;
    audio_->bit_rate = f_.audioBitrate;
    audio_->flags |= AV_CODEC_FLAG_BITEXACT;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (ff().av_channel_layout_copy(&audio_->ch_layout, &stereo) < 0) return fail("out of memory");

    // Some containers keep the codec's setup data in their own header instead of in the stream.
    // The encoders must know this before avcodec_open2, as they prepare that data while opening.
    if (out_->oformat->flags & AVFMT_GLOBALHEADER) {
      video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (int r = ff().avcodec_open2(video_, vc, nullptr); r < 0) return fail("cannot open " + f_.videoCodec + ": " + averror(r));
    if (int r = ff().avcodec_open2(audio_, ac, nullptr); r < 0) return fail("cannot open " + f_.audioCodec + ": " + averror(r));

    videoStream_ = ff().avformat_new_stream(out_, nullptr);
    audioStream_ = ff().avformat_new_stream(out_, nullptr);
    if (!videoStream_ || !audioStream_ || ff().avcodec_parameters_from_context(videoStream_->codecpar, video_) < 0 ||
        ff().avcodec_parameters_from_context(audioStream_->codecpar, audio_) < 0)
      return fail("cannot describe the streams");
    // This is a wish only: avformat_write_header may choose another base for the stream, which is
    // why encode() rescales every packet.
    videoStream_->time_base = video_->time_base;
    audioStream_->time_base = audio_->time_base;

    constexpr int kIoBuffer = 1 << 16;
    auto* io = static_cast<unsigned char*>(ff().av_malloc(kIoBuffer));
    if (!io) return fail("out of memory");
    // The 1 makes the context writable. FFmpeg fills the buffer and hands it to MemoryFile::write;
    // the address of file_ is passed along, so the Muxer must not move while the file is open.
    out_->pb = ff().avio_alloc_context(io, kIoBuffer, 1, &file_, nullptr, &MemoryFile::write, &MemoryFile::seek);
    if (!out_->pb) {
      // With no context made, nothing else owns the buffer yet, so it is freed here.
      ff().av_free(io);
      return fail("out of memory");
    }
    // Tells FFmpeg that pb belongs to the caller, who then has to free it, as the destructor does.
    out_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (int r = ff().avformat_write_header(out_, nullptr); r < 0) return fail("cannot start the file: " + averror(r));

    picture_->format = video_->pix_fmt;
    picture_->width = w;
    picture_->height = h;
    // Allocated once here from the format and size just set, and used again for every picture.
    if (ff().av_frame_get_buffer(picture_, 0) < 0) return fail("out of memory");
    // The game's pixels are ARGB8888 in the machine's byte order.
    sws_ = ff().sws_getContext(w, h, AV_PIX_FMT_RGB32, w, h, AV_PIX_FMT_YUV420P,
                          SWS_BILINEAR | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!sws_) return fail("cannot convert the pictures");
    // Both sides are interleaved stereo floats, so only the rate changes: 735 frames at 44100 Hz
    // last as long as 800 at 48000.
    if (ff().swr_alloc_set_opts2(&swr_, &audio_->ch_layout, AV_SAMPLE_FMT_FLT, kOpusRate, &stereo, AV_SAMPLE_FMT_FLT,
                            f_.sampleRate, 0, nullptr) < 0 ||
        ff().swr_init(swr_) < 0)
      return fail("cannot convert the sound to " + std::to_string(kOpusRate) + " Hz");
    // Only a starting size; the fifo grows when more is written. It is needed because the sound
    // arrives in pieces of any length while the encoder takes frames of a fixed one.
    fifo_ = ff().av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, 2, audio_->frame_size > 0 ? audio_->frame_size : 960);
    if (!fifo_) return fail("out of memory");
    return true;
  }

  bool addPicture(const std::vector<std::uint32_t>& argb) {
    if (!error.empty()) return false;
    // Checked against the full size, not the evened one, because the rows are read at the full
    // width below.
    if (argb.size() < static_cast<std::size_t>(f_.width) * static_cast<std::size_t>(f_.height))
      return fail("a picture is smaller than the video");
    // The encoder may still hold a reference to the last picture's buffer. This gives the frame a
    // fresh one in that case, so the conversion does not paint over a picture still in use.
    if (int r = ff().av_frame_make_writable(picture_); r < 0) return fail("out of memory");
    const std::uint8_t* rows[1] = {reinterpret_cast<const std::uint8_t*>(argb.data())};
    // The step from row to row is the full width, four bytes a pixel, while the converter reads
    // only the even width. At 541 wide each row steps 2164 bytes and its last pixel is skipped.
    const int pitch[1] = {f_.width * 4};
    ff().sws_scale(sws_, rows, pitch, 0, picture_->height, picture_->data, picture_->linesize);
    picture_->pts = videoPts_++;
    return encode(video_, picture_, videoStream_);
  }

  bool addSound(const std::vector<float>& stereo) {
    if (!error.empty()) return false;
    // The vector counts floats and the resampler counts frames of two. The thread does not pass
    // empty sound: its data pointer could be null, which resample() takes as the end of the input.
    return resample(stereo.data(), static_cast<int>(stereo.size() / 2)) && drainFifo(false);
  }

  /// Ends both streams and the file; `file` is then the whole WebM.
  bool finish() {
    if (!error.empty()) return false;
    // What the resampler still holds, then a last short sound frame.
    if (!resample(nullptr, 0) || !drainFifo(true)) return false;
    // A null frame tells an encoder that no more will come, and it gives out what it still holds.
    // This has to follow the last sound frame, as an encoder takes no frames afterwards, and
    // precede the trailer.
    if (!encode(video_, nullptr, videoStream_) || !encode(audio_, nullptr, audioStream_)) return false;
    if (int r = ff().av_write_trailer(out_); r < 0) return fail("cannot end the file: " + averror(r));
    ff().avio_flush(out_->pb);
    return true;
  }

  std::string takeFile() { return std::move(file_.bytes); }

 private:
  // Keeps the first reason, and returns false so that a caller can fail and return in one
  // statement.
  bool fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }

  // Converts one piece and puts the result in the fifo. A null input with 0 frames makes the
  // resampler give up the samples it keeps back for its filter.
  bool resample(const float* in, int frames) {
    // An upper bound that includes what the resampler still holds from earlier pieces. The buffer
    // is sized by it, and the count really made comes from swr_convert.
    const int room = ff().swr_get_out_samples(swr_, frames);
    if (room <= 0) return true;
    resampled_.resize(static_cast<std::size_t>(room) * 2);
    std::uint8_t* outPlanes[1] = {reinterpret_cast<std::uint8_t*>(resampled_.data())};
    const std::uint8_t* inPlanes[1] = {reinterpret_cast<const std::uint8_t*>(in)};
    const int made = ff().swr_convert(swr_, outPlanes, room, in ? inPlanes : nullptr, frames);
    if (made < 0) return fail("cannot convert the sound: " + averror(made));
    void* planes[1] = {resampled_.data()};
    if (made > 0 && ff().av_audio_fifo_write(fifo_, planes, made) < made) return fail("out of memory");
    return true;
  }

  /// Encodes whole sound frames from the fifo; at the end, what is left as one shorter frame.
  bool drainFifo(bool last) {
    const int size = audio_->frame_size > 0 ? audio_->frame_size : ff().av_audio_fifo_size(fifo_);
    // With an encoder frame of 960 and 2000 in the fifo, two frames go out and 80 samples stay for
    // the next piece. At the end those 80 go out as a frame of their own.
    while (ff().av_audio_fifo_size(fifo_) >= size || (last && ff().av_audio_fifo_size(fifo_) > 0)) {
      const int n = std::min(size, ff().av_audio_fifo_size(fifo_));
      // Lets go of the last buffer, which the encoder may still be using, and resets the fields
      // too, so each of them is set again before a new buffer is asked for.
      ff().av_frame_unref(sound_);
      sound_->nb_samples = n;
      sound_->format = audio_->sample_fmt;
      sound_->sample_rate = audio_->sample_rate;
      if (ff().av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout) < 0 || ff().av_frame_get_buffer(sound_, 0) < 0)
        return fail("out of memory");
      if (ff().av_audio_fifo_read(fifo_, reinterpret_cast<void**>(sound_->data), n) < n) return fail("lost sound");
      // Counted in samples, which matches the encoder's time base of 1/48000: the second frame of
      // 960 starts at 960.
      sound_->pts = audioPts_;
      audioPts_ += n;
      if (!encode(audio_, sound_, audioStream_)) return false;
    }
    return true;
  }

  // Sends one frame, or null to end the stream, and writes out each packet that is ready. One
  // frame may give none, one or several.
  bool encode(AVCodecContext* c, AVFrame* frame, AVStream* stream) {
    if (int r = ff().avcodec_send_frame(c, frame); r < 0) return fail("cannot encode: " + averror(r));
    for (;;) {
      const int r = ff().avcodec_receive_packet(c, packet_);
      // EAGAIN means the encoder wants another frame first, and EOF that it is empty after the
      // null frame. Both are the normal way out of the loop.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return fail("cannot encode: " + averror(r));
      // One tick of the video's time base, so it must be set before the rescaling. With a stream
      // base of 1/1000 and 30 pictures a second, picture 2 moves from 2 to 67.
      if (packet_->duration == 0 && c == video_) packet_->duration = 1;
      ff().av_packet_rescale_ts(packet_, c->time_base, stream->time_base);
      packet_->stream_index = stream->index;
      // Takes over the packet's data and leaves packet_ blank for the next round. The muxer may
      // hold packets back until the other stream has caught up, to write them in time order.
      if (int w = ff().av_interleaved_write_frame(out_, packet_); w < 0) return fail("cannot write: " + averror(w));
    }
  }

  WebmFormat f_;
  AVFormatContext* out_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVFrame* sound_ = nullptr;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  std::vector<float> resampled_;
  std::int64_t videoPts_ = 0, audioPts_ = 0;
  MemoryFile file_;
};

}  // namespace

// What the game's threads and the encoding thread have in common. The lock guards everything here
// but the thread itself, which the constructor starts and the destructor joins. The Muxer is not
// here: it lives on the encoding thread, so encoding runs without the lock.
struct WebmEncoder::Shared {
  mutable std::mutex lock;
  std::condition_variable wake;   // the thread: there is work, or the end
  std::condition_variable taken;  // the game: a picture was taken from the queue, or the end
  std::deque<std::vector<std::uint32_t>> pictures;
  std::vector<float> sound;  // waiting, interleaved
  std::vector<std::vector<std::uint32_t>> spare;  // encoded pictures' buffers, for reuse
  // finish() sets finishing, which lets the queue run out; the destructor sets stopping, which
  // abandons it. The thread sets the other two, and done is set after a failure as well.
  bool finishing = false, stopping = false, done = false, failed = false;
  // Counted when input is accepted, not when it is encoded.
  long picturesIn = 0, soundIn = 0;
  std::string file, error;
  std::thread thread;
};

WebmEncoder::WebmEncoder(WebmFormat format) : format_(std::move(format)), shared_(std::make_unique<Shared>()) {
  Shared& s = *shared_;
  // The thread holds a reference to Shared, which stays valid because the destructor joins before
  // shared_ goes. The format is copied, so the thread does not read format_.
  s.thread = std::thread([&s, f = format_] {
    Muxer m(f);
    bool ok = m.open();
    if (!ok) {
      std::lock_guard g(s.lock);
      s.failed = s.done = true;
      s.error = m.error;
      s.pictures.clear();
      s.sound.clear();
    }
    // On failure this frees a caller held in addPicture() or wait(). After a successful opening
    // they check their conditions again and sleep on.
    s.taken.notify_all();
    if (!ok) return;
    // Kept outside the loop and emptied on each round, so swapping it with the shared one passes
    // the same two allocations back and forth, and the lock is held only for a swap.
    std::vector<float> sound;
    for (;;) {
      std::vector<std::uint32_t> picture;
      bool end = false;
      {
        std::unique_lock g(s.lock);
        s.wake.wait(g, [&] { return s.stopping || s.finishing || !s.pictures.empty() || !s.sound.empty(); });
        // Leaves without finishing the file and without setting done; only the destructor asks for
        // this.
        if (s.stopping) return;
        // Sound first: it is small, and the muxer then holds fewer pictures waiting for it.
        sound.swap(s.sound);
        s.sound.clear();
        if (!s.pictures.empty()) {
          picture = std::move(s.pictures.front());
          s.pictures.pop_front();
        }
        // True only on a round that took no picture and left nothing waiting. With two pictures
        // queued at finish(), two rounds encode them and a third ends the file, so the last
        // picture is not lost.
        end = s.finishing && s.pictures.empty() && s.sound.empty() && picture.empty();
      }
      // The queue may have room now, so a waiting addPicture() can go on while this round encodes.
      s.taken.notify_all();
      if (ok && !sound.empty()) ok = m.addSound(sound);
      sound.clear();
      if (ok && !picture.empty()) ok = m.addPicture(picture);
      if (!picture.empty()) {
        std::lock_guard g(s.lock);
        // At most kSpare buffers are kept for buffer() to hand out; a further one is freed when
        // the round ends.
        if (s.spare.size() < kSpare) s.spare.push_back(std::move(picture));
      }
      if (ok && end) ok = m.finish();
      if (!ok || end) {
        // The file, the error and done change under one lock, so whoever sees done also sees the
        // result. The queues are emptied because nobody will take from them again.
        std::lock_guard g(s.lock);
        s.failed = !ok;
        s.error = m.error;
        if (ok) s.file = m.takeFile();
        s.done = true;
        s.pictures.clear();
        s.sound.clear();
        s.taken.notify_all();
        return;
      }
    }
  });
}

WebmEncoder::~WebmEncoder() {
  {
    // The flag is set under the lock so that the thread cannot check its condition, miss the
    // change and then sleep through the notification.
    std::lock_guard g(shared_->lock);
    shared_->stopping = true;
  }
  shared_->wake.notify_all();
  shared_->taken.notify_all();
  // Waits for the step in progress to end, since stopping is looked at only between rounds.
  if (shared_->thread.joinable()) shared_->thread.join();
}

std::vector<std::uint32_t> WebmEncoder::buffer() {
  // Negative sizes count as 0, and the product is made in size_t so that it does not overflow an
  // int.
  const std::size_t n = static_cast<std::size_t>(std::max(0, format_.width)) * static_cast<std::size_t>(std::max(0, format_.height));
  std::vector<std::uint32_t> b;
  {
    std::lock_guard g(shared_->lock);
    if (!shared_->spare.empty()) {
      b = std::move(shared_->spare.back());
      shared_->spare.pop_back();
    }
  }
  // A reused buffer still holds the old picture's pixels, while a new one is all zeros. The caller
  // should write every pixel.
  b.resize(n);
  return b;
}

void WebmEncoder::addPicture(std::vector<std::uint32_t> argb) {
  Shared& s = *shared_;
  {
    std::unique_lock g(s.lock);
    // Holds the game back when it makes pictures faster than they are encoded, which bounds the
    // memory they take. The end of the encoding also ends the wait, or the caller would sleep for
    // good.
    s.taken.wait(g, [&] { return s.pictures.size() < kQueued || s.failed || s.done || s.stopping; });
    // Looked at after the wait, so a picture still waiting for room when finish() is called is
    // dropped and not counted.
    if (s.failed || s.done || s.finishing) return;
    s.pictures.push_back(std::move(argb));
    ++s.picturesIn;
  }
  s.wake.notify_one();
}

// Copies the samples, so the caller may reuse its memory at once. It does not wait for room as
// addPicture() does: sound queues without a limit until the thread takes all of it in one go.
void WebmEncoder::addSound(const float* stereo, std::size_t frames) {
  Shared& s = *shared_;
  {
    std::lock_guard g(s.lock);
    if (s.failed || s.done || s.finishing) return;
    s.sound.insert(s.sound.end(), stereo, stereo + frames * 2);
    s.soundIn += static_cast<long>(frames);
  }
  s.wake.notify_one();
}

// Returns at once; the rest happens on the thread, and wait() or done() tells when it is over.
void WebmEncoder::finish() {
  {
    std::lock_guard g(shared_->lock);
    shared_->finishing = true;
  }
  shared_->wake.notify_one();
}

bool WebmEncoder::done() const {
  std::lock_guard g(shared_->lock);
  return shared_->done || shared_->failed;
}

void WebmEncoder::wait() {
  std::unique_lock g(shared_->lock);
  // Without an earlier finish() this returns only on a failure or a stop, as the thread otherwise
  // keeps waiting for input.
  shared_->taken.wait(g, [&] { return shared_->done || shared_->failed || shared_->stopping; });
}

std::string WebmEncoder::takeFile() {
  std::lock_guard g(shared_->lock);
  // Moves the bytes out, so take the file once. Before done() there is nothing in it yet.
  return std::move(shared_->file);
}

std::string WebmEncoder::error() const {
  std::lock_guard g(shared_->lock);
  return shared_->error;
}

long WebmEncoder::pictures() const {
  std::lock_guard g(shared_->lock);
  return shared_->picturesIn;
}

long WebmEncoder::soundFrames() const {
  std::lock_guard g(shared_->lock);
  return shared_->soundIn;
}

}  // namespace eng
