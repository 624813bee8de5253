/*
 * Decodes a file through a GStreamer pipeline that ends in an appsink giving interleaved 32-bit
 * float, and feeds a DecodeSink: the format once, then each pulled sample's frames, with tags and
 * errors read off the pipeline's bus between pulls. decode owns the loop, deliver turns one sample
 * into start and frames calls, drainBus reports tags and turns an error message into the returned
 * failure text, and padToContainerLength closes a short gap at the end with silence. The internal
 * text "stopped" marks a sink that asked to stop and becomes an empty, successful result at the
 * end.
 */
#include "platform/gstreamer/gst_decoder.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvora::platform {

namespace {

// A stream that makes no progress for this long (a decoder waiting for data that never comes)
// is given up.
constexpr auto kStallLimit = std::chrono::seconds(20);
// How long each pull waits for a sample before the loop checks the bus, the end of stream and the
// stall limit.
constexpr GstClockTime kPullWait = 100 * GST_MSECOND;

// Deleter for Owned: each GStreamer object type goes through its own release call, and an element
// is first set to NULL so its streaming threads stop before the reference is dropped.
struct Unref {
  void operator()(GstElement* e) const {
    gst_element_set_state(e, GST_STATE_NULL);
    gst_object_unref(e);
  }
  void operator()(GstBus* b) const { gst_object_unref(b); }
  void operator()(GstSample* s) const { gst_sample_unref(s); }
  void operator()(GstMessage* m) const { gst_message_unref(m); }
  void operator()(GstTagList* t) const { gst_tag_list_unref(t); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

// Both LFE channels become Lfe, NONE and INVALID become Unknown, and any other known position
// (top, wide, ...) becomes Other.
ChannelPosition positionOf(GstAudioChannelPosition p) {
  switch (p) {
    case GST_AUDIO_CHANNEL_POSITION_MONO:
      return ChannelPosition::Mono;
    case GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT:
      return ChannelPosition::FrontLeft;
    case GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT:
      return ChannelPosition::FrontRight;
    case GST_AUDIO_CHANNEL_POSITION_FRONT_CENTER:
      return ChannelPosition::FrontCenter;
    case GST_AUDIO_CHANNEL_POSITION_LFE1:
    case GST_AUDIO_CHANNEL_POSITION_LFE2:
      return ChannelPosition::Lfe;
    case GST_AUDIO_CHANNEL_POSITION_REAR_LEFT:
      return ChannelPosition::RearLeft;
    case GST_AUDIO_CHANNEL_POSITION_REAR_RIGHT:
      return ChannelPosition::RearRight;
    case GST_AUDIO_CHANNEL_POSITION_REAR_CENTER:
      return ChannelPosition::RearCenter;
    case GST_AUDIO_CHANNEL_POSITION_SIDE_LEFT:
      return ChannelPosition::SideLeft;
    case GST_AUDIO_CHANNEL_POSITION_SIDE_RIGHT:
      return ChannelPosition::SideRight;
    case GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
      return ChannelPosition::FrontLeftOfCenter;
    case GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
      return ChannelPosition::FrontRightOfCenter;
    case GST_AUDIO_CHANNEL_POSITION_NONE:
    case GST_AUDIO_CHANNEL_POSITION_INVALID:
      return ChannelPosition::Unknown;
    default:
      return ChannelPosition::Other;
  }
}

// The string from gst_tag_list_get_string is the caller's to free, hence g_free on every pass
// (g_free of null does nothing). The track number is sent as decimal text and the date as ISO 8601
// text.
void reportTags(const GstTagList* tags, DecodeSink& sink) {
  const std::pair<const char*, TagName> texts[] = {
      {GST_TAG_TITLE, TagName::Title},     {GST_TAG_ARTIST, TagName::Artist},
      {GST_TAG_ALBUM, TagName::Album},     {GST_TAG_GENRE, TagName::Genre},
      {GST_TAG_COMMENT, TagName::Comment},
  };
  for (const auto& [gstName, name] : texts) {
    gchar* value = nullptr;
    if (gst_tag_list_get_string(tags, gstName, &value) && value) sink.tag(name, value);
    g_free(value);
  }
  guint track = 0;
  if (gst_tag_list_get_uint(tags, GST_TAG_TRACK_NUMBER, &track))
    sink.tag(TagName::Track, std::to_string(track));
  GstDateTime* when = nullptr;
  if (gst_tag_list_get_date_time(tags, GST_TAG_DATE_TIME, &when) && when) {
    if (gchar* text = gst_date_time_to_iso8601_string(when)) {
      sink.tag(TagName::Date, text);
      g_free(text);
    }
    gst_date_time_unref(when);
  }
}

// The bus's pending messages: tags go to the sink; an error ends the decoding with its text.
std::string drainBus(GstBus* bus, DecodeSink& sink) {
  // Only errors and tags are popped; other messages stay on the bus. The loop returns at the first
  // error, leaving later messages for the next drain.
  while (Owned<GstMessage> msg{gst_bus_pop_filtered(
      bus, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_TAG))}) {
    if (GST_MESSAGE_TYPE(msg.get()) == GST_MESSAGE_TAG) {
      GstTagList* raw = nullptr;
      gst_message_parse_tag(msg.get(), &raw);
      // gst_message_parse_tag hands out a reference the caller must release, which Owned takes
      // over.
      const Owned<GstTagList> tags{raw};
      reportTags(tags.get(), sink);
      continue;
    }
    GError* err = nullptr;
    gst_message_parse_error(msg.get(), &err, nullptr);
    std::string text = err && err->message ? err->message : "The file could not be decoded";
    g_clear_error(&err);
    return text;
  }
  return "";
}

// What the sink has been given so far, for padding at end of stream: the first sample's format and
// the running frame count.
struct Delivered {
  int channels = 0;
  long rate = 0;
  std::uint64_t frames = 0;
};

// Some decoders clip the last frames of a stream short of the length its container gives (AAC
// in MP4 by up to one codec frame): the missing end is made up with silence, so the document is
// as long as the file says it is.
void padToContainerLength(GstElement* pipeline, const Delivered& delivered, DecodeSink& sink) {
  // Example at 44100 Hz stereo: a duration of exactly 10 s declares 441000 frames; with 440000
  // delivered the gap of 1000 is within the 4410-frame limit, so 1000 frames (2000 zero floats)
  // are sent; with 435000 delivered the gap of 6000 is left alone.
  gint64 duration = 0;
  if (delivered.rate <= 0 || delivered.channels <= 0 ||
      !gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) || duration <= 0)
    return;
  const auto declared = static_cast<std::uint64_t>(gst_util_uint64_scale_round(
      static_cast<guint64>(duration), static_cast<guint64>(delivered.rate), GST_SECOND));
  // Only a short gap: a longer one is not a decoder's rounding but a stream that ended early.
  const std::uint64_t limit = static_cast<std::uint64_t>(delivered.rate) / 10;
  if (declared <= delivered.frames || declared - delivered.frames > limit) return;
  const std::vector<float> silence(static_cast<std::size_t>(
      (declared - delivered.frames) * static_cast<unsigned>(delivered.channels)));
  // The sink's answer is not checked: this is the last block, sent just before decoding ends.
  sink.frames(silence.data(), static_cast<std::size_t>(declared - delivered.frames));
}

// One sample of the appsink: the format from its caps on the first, then its frames.
std::string deliver(GstSample* sample, bool& started, DecodeSink& sink, Delivered& delivered) {
  GstAudioInfo info;
  // On the first sample the format comes from its caps and start is called, then the function
  // calls itself with started set so the same sample's frames are delivered too.
  if (!started) {
    GstCaps* caps = gst_sample_get_caps(sample);
    if (!caps || !gst_audio_info_from_caps(&info, caps)) return "The audio format is not known";
    DecodedFormat format;
    format.channels = GST_AUDIO_INFO_CHANNELS(&info);
    format.sampleRate = GST_AUDIO_INFO_RATE(&info);
    // Positions are listed only when the caps place the channels; unpositioned audio leaves the
    // list empty.
    if (!GST_AUDIO_INFO_IS_UNPOSITIONED(&info))
      for (int c = 0; c < format.channels; ++c)
        format.positions.push_back(positionOf(info.position[c]));
    started = true;
    delivered.channels = format.channels;
    delivered.rate = format.sampleRate;
    // A sink that refuses the format stops the decode; started is already true, so decode does not
    // report a missing audio stream.
    if (!sink.start(format)) return "stopped";
    return deliver(sample, started, sink, delivered);
  }
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  // A later sample without usable caps, buffer or mapping is skipped rather than ending the
  // decode.
  if (!caps || !buffer || !gst_audio_info_from_caps(&info, caps)) return "";
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return "";
  const std::size_t frameBytes =
      sizeof(float) * static_cast<std::size_t>(GST_AUDIO_INFO_CHANNELS(&info));
  // Whole frames only: 4096 bytes of stereo float are 4096 / 8 = 512 frames.
  const std::size_t count = map.size / frameBytes;
  delivered.frames += count;
  const bool more = sink.frames(reinterpret_cast<const float*>(map.data), count);
  gst_buffer_unmap(buffer, &map);
  return more ? "" : "stopped";
}

}  // namespace

std::string GstDecoder::decode(const std::string& path, DecodeSink& sink) {
  // GStreamer starts (reading its plugin registry) on the first file it decodes, not with the
  // program: most files never need it.
  gst_init(nullptr, nullptr);
  GError* err = nullptr;
  // The caps force F32LE interleaved output whatever the file holds, so deliver can read buffers
  // as float; sync=false lets the appsink take samples as fast as they are decoded rather than at
  // playback pace.
  Owned<GstElement> pipeline{
      gst_parse_launch("filesrc name=src ! decodebin ! audioconvert ! "
                       "audio/x-raw,format=F32LE,layout=interleaved ! appsink name=sink sync=false",
                       &err)};
  // A pipeline that comes back with err set is treated as a failure too.
  if (!pipeline || err) {
    std::string text = err && err->message ? err->message : "GStreamer cannot decode files";
    g_clear_error(&err);
    return text;
  }
  GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline.get()), "src");
  g_object_set(src, "location", path.c_str(), nullptr);
  gst_object_unref(src);
  GstElement* appsink = gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink");
  const Owned<GstBus> bus{gst_element_get_bus(pipeline.get())};

  std::string failure;
  // When the state change fails, an error posted on the bus becomes the failure and the loop is
  // skipped.
  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    failure = drainBus(bus.get(), sink);
  bool started = false;
  Delivered delivered;
  auto lastProgress = std::chrono::steady_clock::now();
  // Each pass pulls one sample, waiting up to kPullWait, and any sample counts as progress; the
  // bus, the end of stream and the stall limit are checked only when no sample was ready.
  while (failure.empty()) {
    if (Owned<GstSample> sample{gst_app_sink_try_pull_sample(GST_APP_SINK(appsink), kPullWait)}) {
      failure = deliver(sample.get(), started, sink, delivered);
      lastProgress = std::chrono::steady_clock::now();
      continue;
    }
    failure = drainBus(bus.get(), sink);
    if (!failure.empty()) break;
    if (gst_app_sink_is_eos(GST_APP_SINK(appsink))) {
      // At end of stream a short gap to the container's declared length is filled before leaving.
      padToContainerLength(pipeline.get(), delivered, sink);
      break;
    }
    if (std::chrono::steady_clock::now() - lastProgress > kStallLimit)
      failure = "The decoder stopped without finishing the stream";
  }
  // A last drain picks up tags or an error posted after the final sample.
  if (failure.empty()) failure = drainBus(bus.get(), sink);
  if (failure.empty() && !started) failure = "The file holds no audio stream";
  gst_object_unref(appsink);
  // A sink's request to stop is not a failure, so the internal "stopped" becomes the empty success
  // result.
  return failure == "stopped" ? "" : failure;
}

}  // namespace kelvora::platform
