// The codec side of one stream: its encoder, the container stream it feeds
// and the one way a frame goes into the output (send, receive every packet,
// rescale, write).  Made while the encoder opens, used on the encoder thread.
#pragma once

#include "engine/FfmpegPtr.h"

#include <memory>

namespace tavrisk {

class AudioStaging;
class EncoderOutput;
class PictureFeed;
struct AudioFormat;

class CodecStream {
public:
    enum class Sent {
        Written,      // the frame is in the encoder, its packets in the output
        Refused,      // the encoder would not take the frame
        WriteFailed,  // the output refused a packet
    };

    CodecStream(CodecContextPtr codec, AVStream* stream, bool picture);
    CodecStream(const CodecStream&) = delete;
    CodecStream& operator=(const CodecStream&) = delete;

    AVCodecContext* codec() const { return codec_.get(); }
    bool valid() const { return codec_ && packet_; }
    // One frame, or null for the end of the stream.  An encoder that failed
    // once is given nothing more: a library that ran short of memory half-way
    // through a frame may be left broken inside, and the next frame would
    // crash in it.
    Sent send(const AVFrame* frame, EncoderOutput& output);
    bool failed() const { return refusal_ != 0; }
    // FFmpeg's code for the frame the encoder failed.
    int refusal() const { return refusal_; }

private:
    bool drain(EncoderOutput& output);

    CodecContextPtr codec_;
    AVStream* stream_;  // owned by the output's context
    bool picture_;
    PacketPtr packet_;
    int refusal_ = 0;
};

// H.264 at this bit rate for the source's pictures; null (logged) on a failure.
std::unique_ptr<CodecStream> openPictureStream(EncoderOutput& output, const PictureFeed& source, int bitRate);
// AAC for the device's sound, with the staging set up to convert it; null
// (logged) when the sound cannot be encoded and the file goes on without it.
std::unique_ptr<CodecStream> openSoundStream(EncoderOutput& output, const AudioFormat& source, AudioStaging& staging);

}  // namespace tavrisk
