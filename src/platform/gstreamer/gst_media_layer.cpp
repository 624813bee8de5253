/*
 * Plays media through GStreamer behind two interfaces: text commands are parsed and routed to a
 * file device (one playbin) or a CD device (libcdio for the table of contents, a CD source
 * pipeline per track), while renderFile, run, setRate and the rest drive a separate playbin with a
 * panorama filter. Each pipeline is wrapped in a Stream that waits for state changes, reads
 * end-of-stream and errors off the bus, and carries a PeakWatch probing a float meter element for
 * takePeaks. The failure text of the last command is kept in Impl::detail for errorText.
 */
#include "platform/gstreamer/gst_media_layer.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/numeric.h"

namespace kelvora::platform {

namespace {

// How long setState and seek wait for a state change or preroll to finish.
constexpr GstClockTime kStateWait = 10 * GST_SECOND;
// playbin's flags: audio, software volume, and the audio filter even where no conversion is needed.
constexpr unsigned kPlayFlags = 0x2 | 0x10 | 0x800;

// GStreamer and the libcdio log level are set up once per process through a function-local static,
// whose initializer runs once even with concurrent callers.
void ensureGst() {
  static const bool ready = [] {
    gst_init(nullptr, nullptr);
    cdio_loglevel_default = CDIO_LOG_ERROR;
    return true;
  }();
  (void)ready;
}

// An element built from a description of one element or a chain.
GstElement* elementFrom(const std::string& description, std::string& why) {
  GError* error = nullptr;
  // TRUE turns the description's unlinked pads into ghost pads, so a whole chain can be placed as
  // one element.
  GstElement* e = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
  // An error with an element still built counts as failure, and the element is released.
  if (error) {
    why = error->message;
    g_error_free(error);
    if (e) gst_object_unref(e);
    return nullptr;
  }
  return e;
}

// Where every stream's audio passes on its way to the sink: float samples through the element
// whose buffers the meter reads.
constexpr const char* kMeterChain =
    "audioconvert ! audio/x-raw,format=F32LE,layout=interleaved ! identity name=meter";

// The peak of each channel of the audio passing the meter element since it was last taken,
// gathered on the streaming thread and taken on the window's.
class PeakWatch {
 public:
  // Watches the buffers that enter `meter` (float interleaved audio).
  void attach(GstElement* meter) {
    GstPad* pad = gst_element_get_static_pad(meter, "sink");
    if (pad == nullptr) return;
    // The probe runs on the streaming thread for each buffer reaching the meter's sink pad, so
    // this object must outlive the pipeline.
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &PeakWatch::onBuffer, this, nullptr);
    gst_object_unref(pad);
  }
  // Each peak is read and reset to zero in one step, so a buffer's peak is reported by one take
  // only.
  Peaks take() {
    return {left_.exchange(0, std::memory_order_relaxed),
            right_.exchange(0, std::memory_order_relaxed)};
  }

 private:
  // A lock-free maximum: a failed compare_exchange_weak reloads now, and the loop ends once the
  // stored peak is at least v, so concurrent raises never lower it.
  static void raise(std::atomic<float>& peak, float v) {
    float now = peak.load(std::memory_order_relaxed);
    while (v > now && !peak.compare_exchange_weak(now, v, std::memory_order_relaxed)) {
    }
  }
  static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
    GstBuffer* buffer = gst_pad_probe_info_get_buffer(info);
    // The channel count comes from the pad's current caps; without caps or channels the buffer
    // passes unmeasured.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    int channels = 0;
    if (caps != nullptr) {
      gst_structure_get_int(gst_caps_get_structure(caps, 0), "channels", &channels);
      gst_caps_unref(caps);
    }
    GstMapInfo map;
    if (buffer == nullptr || channels < 1 || !gst_buffer_map(buffer, &map, GST_MAP_READ))
      return GST_PAD_PROBE_OK;
    const auto* samples = reinterpret_cast<const float*>(map.data);
    const std::size_t frames = map.size / sizeof(float) / static_cast<std::size_t>(channels);
    float left = 0, right = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      const float* frame = samples + i * static_cast<std::size_t>(channels);
      left = std::max(left, std::abs(frame[0]));
      // Mono audio reads channel 0 for both sides; with more than two channels only the first two
      // are measured.
      right = std::max(right, std::abs(frame[channels > 1 ? 1 : 0]));
    }
    gst_buffer_unmap(buffer, &map);
    auto* watch = static_cast<PeakWatch*>(self);
    raise(watch->left_, left);
    raise(watch->right_, right);
    // OK lets the buffer pass on unchanged.
    return GST_PAD_PROBE_OK;
  }

  std::atomic<float> left_{0};
  std::atomic<float> right_{0};
};

// One pipeline with the waits and queries the layer needs.
class Stream {
 public:
  // `meterIn` is the bin holding the meter element, when the stream has one.
  explicit Stream(GstElement* pipeline, GstElement* meterIn = nullptr) : p_(pipeline) {
    // Without a meter bin the peaks stay at zero.
    if (meterIn == nullptr) return;
    if (GstElement* meter = gst_bin_get_by_name(GST_BIN(meterIn), "meter")) {
      peaks_.attach(meter);
      gst_object_unref(meter);
    }
  }
  ~Stream() {
    // Setting NULL first stops the streaming threads before the reference is dropped.
    gst_element_set_state(p_, GST_STATE_NULL);
    gst_object_unref(p_);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  GstElement* element() const { return p_; }
  Peaks takePeaks() { return peaks_.take(); }

  // Moves to `state` and waits until it is reached; false with the reason on failure.
  bool setState(GstState state, std::string& why) {
    // Both an immediate refusal and a failure found while waiting take their reason from the bus's
    // first error, with a generic text when none was posted.
    if (gst_element_set_state(p_, state) == GST_STATE_CHANGE_FAILURE) {
      why = busError();
      if (why.empty()) why = "The media cannot be played.";
      return false;
    }
    // Blocks up to kStateWait; a change still under way after that returns ASYNC, not FAILURE, and
    // is treated as reached.
    const GstStateChangeReturn r = gst_element_get_state(p_, nullptr, nullptr, kStateWait);
    if (r == GST_STATE_CHANGE_FAILURE) {
      why = busError();
      if (why.empty()) why = "The media cannot be played.";
      return false;
    }
    // Playing again clears the end flag, so a new end of stream is needed before ended reports
    // true.
    if (state == GST_STATE_PLAYING) ended_ = false;
    return true;
  }
  GstState state() const {
    GstState s = GST_STATE_NULL;
    // A zero timeout reads the current state without waiting for a pending change.
    gst_element_get_state(p_, &s, nullptr, 0);
    return s;
  }
  // Reads what the pipeline has posted: the end of the stream, or an error.
  bool ended() {
    drainBus();
    return ended_;
  }
  double seconds(bool total) const {
    gint64 ns = 0;
    const bool got = total ? gst_element_query_duration(p_, GST_FORMAT_TIME, &ns)
                           : gst_element_query_position(p_, GST_FORMAT_TIME, &ns);
    // A failed query or a negative value gives 0; otherwise nanoseconds become seconds, so
    // 1500000000 ns is 1.5.
    return got && ns >= 0 ? static_cast<double>(ns) / GST_SECOND : 0.0;
  }
  bool seek(double seconds, double rate = 1.0) {
    // Negative targets are clamped to 0. FLUSH drops queued data, ACCURATE asks for the exact
    // position rather than a nearby key unit, the stop position is left as it was, and rate sets
    // the playback speed.
    const auto ns = static_cast<gint64>(std::max(0.0, seconds) * GST_SECOND);
    const bool ok =
        gst_element_seek(p_, rate, GST_FORMAT_TIME,
                         static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                         GST_SEEK_TYPE_SET, ns, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    if (ok) {
      // Waits for the pipeline to preroll at the new position, then clears the end flag since
      // playback is no longer at the end.
      gst_element_get_state(p_, nullptr, nullptr, kStateWait);
      ended_ = false;
    }
    return ok;
  }

 private:
  // Pops only end-of-stream and error messages; the first error is kept until busError takes it,
  // and an error also marks the stream ended so pollers stop waiting.
  void drainBus() {
    GstBus* bus = gst_element_get_bus(p_);
    while (GstMessage* m = gst_bus_pop_filtered(
               bus, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
      if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS) ended_ = true;
      if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR && error_.empty()) {
        GError* e = nullptr;
        gst_message_parse_error(m, &e, nullptr);
        error_ = e ? e->message : "The media cannot be played.";
        if (e) g_error_free(e);
        ended_ = true;
      }
      gst_message_unref(m);
    }
    gst_object_unref(bus);
  }
  // Returns the kept error once and clears it, so a later failure reports its own reason.
  std::string busError() {
    drainBus();
    std::string e = error_;
    error_.clear();
    return e;
  }

  GstElement* p_;
  bool ended_ = false;
  std::string error_;
  PeakWatch peaks_;  // declared last: the pipeline is stopped before it goes
};

}  // namespace

// Holds three independent outputs, the graph, the file device and the CD device, each with its own
// Stream; the CD fields hold the position while no CD stream exists.
struct GstMediaLayer::Impl {
  MediaOptions options;
  std::string detail;  // what made the last command fail, for its error text

  // The media graph (MP3): a playbin with a panorama filter.
  std::unique_ptr<Stream> graph;
  // Borrowed from the graph's filter bin and valid only while graph lives, so renderFile and
  // releaseAll clear it together with graph.
  GstElement* panorama = nullptr;
  double graphRate = 1.0;

  // The file device "myDevice".
  std::unique_ptr<Stream> file;

  // The CD device "cd": the disc through libcdio, played a track at a time.
  CdIo_t* cd = nullptr;
  // firstTrack is the disc's own number for its first track; track and trackCount count from 1, so
  // track n is disc track firstTrack + n - 1 in trackFrames.
  int firstTrack = 1;
  int trackCount = 0;
  int track = 1;             // the track of the position
  double offsetSeconds = 0;  // the position inside it while no stream plays
  std::unique_ptr<Stream> cdStream;
  bool cdPlaying = false;  // "play cd" runs until "pause", "stop" or the end of the disc

  // The graph is released first, then the file and CD devices.
  ~Impl() {
    graph.reset();
    closeAll();
  }

  // The sink comes from the options, or autoaudiosink; a description that fails to build gives
  // null, and the playbin then keeps its own sink.
  GstElement* sink() {
    std::string why;
    GstElement* s =
        elementFrom(options.audioSink.empty() ? "autoaudiosink" : options.audioSink, why);
    return s;
  }

  std::unique_ptr<Stream> playbin(const std::string& path, bool withPanorama, std::string& why) {
    GError* error = nullptr;
    // playbin takes a URI; gst_filename_to_uri also turns a relative path into an absolute one.
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    if (!uri) {
      why = error ? error->message : "The file cannot be opened.";
      if (error) g_error_free(error);
      return nullptr;
    }
    GstElement* p = gst_element_factory_make("playbin", nullptr);
    if (!p) {
      g_free(uri);
      why = "GStreamer's playbin is not installed.";
      return nullptr;
    }
    g_object_set(p, "uri", uri, "flags", kPlayFlags, nullptr);
    g_free(uri);
    if (GstElement* s = sink()) g_object_set(p, "audio-sink", s, nullptr);
    std::string ignored;
    // Every playbin gets the meter chain as its audio filter; the graph also gets a panorama ahead
    // of it.
    const std::string chain = withPanorama ? std::string(
                                                 "audioconvert ! audiopanorama name=pan "
                                                 "method=simple ! ") +
                                                 kMeterChain
                                           : kMeterChain;
    // A filter that cannot be built is skipped, and the stream then plays without balance or
    // peaks.
    GstElement* filter = elementFrom(chain, ignored);
    if (filter != nullptr) {
      if (withPanorama) {
        panorama = gst_bin_get_by_name(GST_BIN(filter), "pan");
        if (panorama) gst_object_unref(panorama);  // the bin holds it
      }
      g_object_set(p, "audio-filter", filter, nullptr);
    }
    // The Stream owns the pipeline before the pause, so returning null on failure also destroys
    // it.
    auto stream = std::make_unique<Stream>(p, filter);
    // Pausing prerolls the file, so open errors show here and position and duration can be queried
    // before play.
    if (!stream->setState(GST_STATE_PAUSED, why)) return nullptr;
    return stream;
  }

  void closeFile() { file.reset(); }
  void closeCd() {
    cdStream.reset();
    cdPlaying = false;
    if (cd) cdio_destroy(cd);
    cd = nullptr;
  }
  void closeAll() {
    closeFile();
    closeCd();
  }

  // --- the CD ---

  int openCd() {
    // Any previous disc and its stream are closed first.
    closeCd();
    const std::string& device = options.cdDevice;
    if (device.empty()) {
      cd = cdio_open(nullptr, DRIVER_DEVICE);
    } else {
      // A .cue path is opened as a BIN/CUE image, any other path lets libcdio pick the driver, and
      // no path opens the default drive.
      const bool image = toLower(device).ends_with(".cue");
      cd = cdio_open(device.c_str(), image ? DRIVER_BINCUE : DRIVER_UNKNOWN);
    }
    if (!cd) return kMediaNotReady;
    const track_t count = cdio_get_num_tracks(cd);
    // A handle with no readable tracks is not a usable disc.
    if (count == CDIO_INVALID_TRACK || count == 0) {
      closeCd();
      return kMediaNotReady;
    }
    firstTrack = cdio_get_first_track_num(cd);
    trackCount = count;
    // A newly opened disc starts at its first track, offset 0.
    track = 1;
    offsetSeconds = 0;
    return kMediaOk;
  }
  std::string cdSourceDevice() const {
    // The configured device wins; otherwise libcdio's default device, whose string is freed with
    // cdio_free.
    if (!options.cdDevice.empty()) return options.cdDevice;
    char* d = cdio_get_default_device(cd);
    std::string s = d ? d : "";
    if (d) cdio_free(d);
    return s;
  }
  // The length of track n in CD frames, from the sector count of disc track firstTrack + n - 1.
  long trackFrames(int n) const {
    return static_cast<long>(
        cdio_get_track_sec_count(cd, static_cast<track_t>(firstTrack + n - 1)));
  }
  // Seconds into the current track.
  double cdOffset() {
    follow();
    // A live stream reports its own position; otherwise the stored offset holds.
    if (cdStream) return cdStream->seconds(false);
    return offsetSeconds;
  }
  // A stream that reached the end of its track goes on with the next one, as a disc plays.
  void follow() {
    // Only a stream that has reached its end is acted on; ended() also reads the bus.
    if (!cdStream || !cdStream->ended()) return;
    cdStream.reset();
    offsetSeconds = 0;
    // While play runs the next track starts from its beginning; after the last track, or when not
    // playing, the position rests at the end of the finished track, its frames divided by
    // kCdFramesPerSecond.
    if (cdPlaying && track < trackCount) {
      track += 1;
      std::string ignored;
      startCd(ignored);
    } else {
      cdPlaying = false;
      offsetSeconds = static_cast<double>(trackFrames(track)) / kCdFramesPerSecond;
    }
  }
  bool startCd(std::string& why) {
    // The factories are tried in order and the first one installed is used.
    const char* factories[] = {"cdiocddasrc", "cdparanoiasrc"};
    GstElement* src = nullptr;
    for (const char* f : factories)
      if ((src = gst_element_factory_make(f, nullptr))) break;
    if (!src) {
      why = "No CD audio source of GStreamer is installed.";
      return false;
    }
    const std::string device = cdSourceDevice();
    // The source plays one track, chosen by the 1-based track number.
    g_object_set(src, "device", device.c_str(), "track", static_cast<guint>(track), nullptr);
    GstElement* pipe = gst_pipeline_new(nullptr);
    std::string ignored;
    // The pipeline runs source, meter chain, conversion and resampling to whatever the sink
    // accepts, then the sink.
    GstElement* middle =
        elementFrom(std::string(kMeterChain) + " ! audioconvert ! audioresample", ignored);
    GstElement* out = sink();
    if (!middle || !out) {
      why = "GStreamer's audio elements are not installed.";
      // Before being added to the pipeline each element is still the caller's, so each one built
      // is released here.
      for (GstElement* e : {middle, out})
        if (e) gst_object_unref(e);
      gst_object_unref(src);
      gst_object_unref(pipe);
      return false;
    }
    // Once added, the pipeline holds the elements, and the Stream holding the pipeline releases
    // them all together.
    gst_bin_add_many(GST_BIN(pipe), src, middle, out, nullptr);
    gst_element_link_many(src, middle, out, nullptr);
    cdStream = std::make_unique<Stream>(pipe, middle);
    // The source is paused first so the stored offset can be sought before playing; a failure
    // drops the stream and leaves the reason in why.
    if (!cdStream->setState(GST_STATE_PAUSED, why)) {
      cdStream.reset();
      return false;
    }
    if (offsetSeconds > 0) cdStream->seek(offsetSeconds);
    if (!cdStream->setState(GST_STATE_PLAYING, why)) {
      cdStream.reset();
      return false;
    }
    return true;
  }
  int playCd() {
    // follow runs first, so a stream that already finished its track is replaced before choosing
    // between resuming and starting.
    follow();
    if (cdStream) {
      if (!cdStream->setState(GST_STATE_PLAYING, detail)) return kMediaFailed;
    } else if (!startCd(detail)) {
      return kMediaFailed;
    }
    // cdPlaying lets follow carry on into the next track.
    cdPlaying = true;
    return kMediaOk;
  }
  void stopCd() {
    // The position is kept before the stream goes, so a later play restarts at the same point of
    // the same track.
    offsetSeconds = cdOffset();
    cdStream.reset();
    cdPlaying = false;
  }

  int cdCommand(const MediaCommand& c, std::string* reply) {
    if (!cd) return kMediaNotOpen;
    const std::string& verb = c.verb;
    const std::vector<std::string>& t = c.words;
    // Reads word i as a track number and accepts 1..trackCount: with 12 tracks, "seek cd to 3"
    // gives n = 3, while 0 or 13 is refused.
    auto trackArg = [&](std::size_t i, int& n) {
      if (t.size() <= i) return false;
      n = static_cast<int>(valueOfText(t[i]));
      return n >= 1 && n <= trackCount;
    };
    if (verb == "set") return kMediaOk;  // the time format is always tmsf
    if (verb == "status") {
      const std::string what = c.word(2);
      if (what == "number" && reply) {
        *reply = std::to_string(trackCount);
        return kMediaOk;
      }
      if (what == "length") {
        // Without "track n" the length is that of the current track.
        int n = track;
        if (c.word(3) == "track" && !trackArg(4, n)) return kMediaBadTrack;
        if (reply) *reply = cdTime(trackFrames(n));
        return kMediaOk;
      }
      if (what == "position") {
        // The offset in seconds times kCdFramesPerSecond, truncated, is reported with the current
        // track.
        const auto frames = static_cast<long>(cdOffset() * kCdFramesPerSecond);
        if (reply) *reply = cdTrackTime(track, frames);
        return kMediaOk;
      }
      return kMediaBadParameter;
    }
    if (verb == "seek") {
      int n = 0;
      // Seek only moves the position: any stream is stopped, and the next play starts at the
      // beginning of track n.
      if (t.size() < 4 || c.word(2) != "to" || !trackArg(3, n)) return kMediaBadTrack;
      stopCd();
      track = n;
      offsetSeconds = 0;
      return kMediaOk;
    }
    if (verb == "play") {
      // "play cd from n" first moves to the start of track n; plain play continues from the stored
      // position.
      if (t.size() > 3 && c.word(2) == "from") {
        int n = 0;
        if (!trackArg(3, n)) return kMediaBadTrack;
        stopCd();
        track = n;
        offsetSeconds = 0;
      }
      return playCd();
    }
    if (verb == "pause") {
      follow();
      // Pause keeps the stream so resume continues from the same point; with no stream it only
      // clears cdPlaying.
      if (cdStream && !cdStream->setState(GST_STATE_PAUSED, detail)) return kMediaFailed;
      cdPlaying = false;
      return kMediaOk;
    }
    if (verb == "stop") {
      stopCd();
      return kMediaOk;
    }
    if (verb == "resume") return playCd();
    return kMediaUnknownCommand;
  }

  // --- the file device ---

  int fileCommand(const MediaCommand& c, std::string* reply) {
    if (!file) return kMediaNotOpen;
    const std::string& verb = c.verb;
    if (verb == "status") {
      const std::string what = c.word(2);
      const bool total = what == "length";
      if (!total && what != "position") return kMediaBadParameter;
      // Both answers are the stream's seconds converted by milliseconds().
      if (reply) *reply = milliseconds(file->seconds(total));
      return kMediaOk;
    }
    if (verb == "play" || verb == "resume") {
      // A file played to its end starts again from the beginning.
      if (file->ended()) file->seek(0);
      return file->setState(GST_STATE_PLAYING, detail) ? kMediaOk : kMediaFailed;
    }
    if (verb == "pause") return file->setState(GST_STATE_PAUSED, detail) ? kMediaOk : kMediaFailed;
    if (verb == "stop") {
      // Stop returns to the start, so that the next play is a play from the beginning.
      if (!file->setState(GST_STATE_PAUSED, detail)) return kMediaFailed;
      file->seek(0);
      return kMediaOk;
    }
    if (verb == "seek") {
      if (c.words.size() < 4 || c.word(2) != "to") return kMediaBadParameter;
      // "seek mydevice to start" is 0; otherwise the value is in milliseconds, so 1500 seeks to
      // 1.5 s.
      const double ms = c.word(3) == "start" ? 0 : valueOfText(c.words[3]);
      return file->seek(ms / 1000) ? kMediaOk : kMediaFailed;
    }
    // Set commands are accepted and change nothing.
    if (verb == "set") return kMediaOk;
    return kMediaUnknownCommand;
  }

  int execute(const std::string& command, std::string* reply) {
    // detail is cleared for every command, so errorText only explains the last one.
    detail.clear();
    const std::optional<MediaCommand> c = parseMediaCommand(command);
    if (!c) return kMediaUnknownCommand;
    const std::string& verb = c->verb;
    const std::string& target = c->device;
    // close names a device alias, or all for both devices; the graph is not touched.
    if (verb == "close") {
      if (target == "all") {
        closeAll();
      } else if (target == "cd") {
        closeCd();
      } else if (target == "mydevice") {
        closeFile();
      } else {
        return kMediaNotOpen;
      }
      return kMediaOk;
    }
    if (verb == "open") {
      // Open has the form open <device or path> alias <alias>: cdaudio with alias cd opens the
      // disc, and anything with alias mydevice is opened as a file, replacing the one open.
      if (c->words.size() < 4 || c->word(2) != "alias") return kMediaBadParameter;
      const std::string alias = c->word(3);
      if (target == "cdaudio" && alias == "cd") return openCd();
      if (alias != "mydevice") return kMediaBadParameter;
      closeFile();
      file = playbin(c->words[1], false, detail);
      return file ? kMediaOk : kMediaCannotOpen;
    }
    // Other verbs go to the device the command names; an unknown name is answered as not open.
    if (target == "cd") return cdCommand(*c, reply);
    if (target == "mydevice") return fileCommand(*c, reply);
    return kMediaNotOpen;
  }
};

MediaOptions mediaOptionsFromEnvironment() {
  MediaOptions o;
  if (const char* cd = std::getenv("KELVORA_CD_DEVICE")) o.cdDevice = cd;
  const char* audio = std::getenv("KELVORA_AUDIO");
  // null or none plays into a fakesink that still keeps to the clock, so timing behaves as with a
  // real output; KELVORA_MEDIA_SINK, read after, overrides either.
  if (audio && (std::string(audio) == "null" || std::string(audio) == "none"))
    o.audioSink = "fakesink sync=true";
  if (const char* sink = std::getenv("KELVORA_MEDIA_SINK")) o.audioSink = sink;
  return o;
}

GstMediaLayer::GstMediaLayer(MediaOptions options) : impl_(std::make_unique<Impl>()) {
  ensureGst();
  impl_->options = std::move(options);
}

GstMediaLayer::~GstMediaLayer() = default;

int GstMediaLayer::sendCommand(const std::string& command) {
  return impl_->execute(command, nullptr);
}

std::optional<std::string> GstMediaLayer::query(const std::string& command) {
  std::string reply;
  // A reply is returned only for a successful command; commands that write none give an empty
  // string.
  if (impl_->execute(command, &reply) != kMediaOk) return std::nullopt;
  return reply;
}

std::string GstMediaLayer::errorText(int code) {
  return mediaErrorText(code, impl_->detail);
}

int GstMediaLayer::renderFile(const std::string& path) {
  // The old graph is destroyed before the new one is built, and panorama is cleared with it
  // because it pointed into the old graph.
  impl_->graph.reset();
  impl_->panorama = nullptr;
  impl_->detail.clear();
  impl_->graph = impl_->playbin(path, true, impl_->detail);
  // A new graph plays at normal speed.
  impl_->graphRate = 1.0;
  return impl_->graph ? kMediaOk : kMediaCannotOpen;
}

bool GstMediaLayer::hasGraph() const {
  return impl_->graph != nullptr;
}

void GstMediaLayer::releaseAll() {
  impl_->graph.reset();
  impl_->panorama = nullptr;
  impl_->closeAll();
}

bool GstMediaLayer::setRate(double rate) {
  if (!impl_->graph || rate <= 0) return false;
  if (rate == impl_->graphRate) return true;
  // The rate changes through a seek to the current position at the new rate; the stored rate
  // changes only when that seek succeeds.
  if (!impl_->graph->seek(impl_->graph->seconds(false), rate)) return false;
  impl_->graphRate = rate;
  return true;
}

double GstMediaLayer::rate() {
  return impl_->graph ? impl_->graphRate : 0;
}

bool GstMediaLayer::run() {
  if (!impl_->graph) return false;
  // A graph that played to its end starts again from the beginning.
  if (impl_->graph->ended()) impl_->graph->seek(0);
  return impl_->graph->setState(GST_STATE_PLAYING, impl_->detail);
}

bool GstMediaLayer::pause() {
  return impl_->graph && impl_->graph->setState(GST_STATE_PAUSED, impl_->detail);
}

bool GstMediaLayer::stop() {
  // Stop pauses where it is; unlike the file device's stop it does not go back to the start.
  return impl_->graph && impl_->graph->setState(GST_STATE_PAUSED, impl_->detail);
}

double GstMediaLayer::position() {
  if (!impl_->graph) return 0;
  // At the end of the stream the position is the duration.
  if (impl_->graph->ended()) return impl_->graph->seconds(true);
  return impl_->graph->seconds(false);
}

bool GstMediaLayer::setPosition(double seconds) {
  // The current rate goes with the seek, so seeking keeps the playback speed.
  return impl_->graph && impl_->graph->seek(seconds, impl_->graphRate);
}

double GstMediaLayer::duration() {
  return impl_->graph ? impl_->graph->seconds(true) : 0;
}

bool GstMediaLayer::setVolume(int hundredthsDb) {
  if (!impl_->graph) return false;
  // Hundredths of a decibel become a linear gain 10^(x/2000), clamped to -100..0 dB: -600 gives
  // about 0.501, 0 gives 1, -10000 gives 0.00001.
  const double gain = std::pow(10.0, std::clamp(hundredthsDb, -10000, 0) / 2000.0);
  g_object_set(impl_->graph->element(), "volume", gain, nullptr);
  return true;
}

// The balance attenuates the other side by |balance| hundredths of a decibel.
bool GstMediaLayer::setBalance(int balance) {
  if (!impl_->graph || !impl_->panorama) return false;
  const int b = std::clamp(balance, -10000, 10000);
  // cut is 1 minus the gain of |b| hundredths of a decibel, so 600 gives 1 - 0.501 = 0.499; the
  // panorama value takes the balance's sign.
  const double cut = 1.0 - std::pow(10.0, -std::abs(b) / 2000.0);
  g_object_set(impl_->panorama, "panorama", static_cast<gfloat>(b < 0 ? -cut : cut), nullptr);
  return true;
}

Peaks GstMediaLayer::takePeaks() {
  Peaks peaks;
  // Each stream's peaks are taken, which also resets them, and the larger value for each side
  // wins.
  for (const std::unique_ptr<Stream>* s : {&impl_->graph, &impl_->file, &impl_->cdStream}) {
    if (!*s) continue;
    const Peaks p = (*s)->takePeaks();
    peaks.left = std::max(peaks.left, p.left);
    peaks.right = std::max(peaks.right, p.right);
  }
  return peaks;
}

bool GstMediaLayer::active() {
  auto playingNow = [](const std::unique_ptr<Stream>& s) {
    // ended() is checked as well as the state, since a pipeline at end of stream can still be in
    // PLAYING.
    return s && !s->ended() && s->state() == GST_STATE_PLAYING;
  };
  // follow runs first, so a CD that finished one track and started the next counts as playing.
  impl_->follow();
  return playingNow(impl_->graph) || playingNow(impl_->file) || playingNow(impl_->cdStream);
}

}  // namespace kelvora::platform
