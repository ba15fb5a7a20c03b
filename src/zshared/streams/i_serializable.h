// I_Serializable: an object that writes itself into a stream or a packet
// and reads itself back. The flag is passed on by callers and reserved for
// the implementing classes; values do not use it.
#pragma once

#include "zshared/streams/i_packet.h"
#include "zshared/streams/i_stream.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

inline constexpr unsigned int IID_I_Serializable = 1901;

class I_Serializable : public I_Unknown {
public:
    virtual void From(smart_ptr<I_IStream> inStream, bool inBlock = true) = 0;
    virtual void From(I_PacketRcv* inPacket, bool inBlock = true) = 0;
    virtual void To(smart_ptr<I_OStream> inStream, bool inBlock = true) const = 0;
    virtual void To(I_PacketSnd* inPacket, bool inBlock = true) const = 0;
};

}  // namespace orx
