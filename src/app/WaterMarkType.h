// The kind of watermark drawn on the picture.  SRConfig.json and the command
// line keep it as a number (0 none, 1 text, 2 picture); a number outside that
// set is kept as Unknown, for which no watermark can be built: a recording
// asked for one refuses to start rather than silently drawing nothing.
#pragma once

namespace tavrisk {

enum class WaterMarkType { None = 0, Text = 1, Picture = 2, Unknown = -1 };

inline WaterMarkType waterMarkTypeOf(int stored) {
    switch (stored) {
    case 0: return WaterMarkType::None;
    case 1: return WaterMarkType::Text;
    case 2: return WaterMarkType::Picture;
    default: return WaterMarkType::Unknown;
    }
}

}  // namespace tavrisk
