// Aspects: small objects a file carries on behalf of one subsystem (its page
// cache state, its byte swapper), and the host interface of files that can
// carry them. The host owns its aspects; an aspect's back pointer to its file
// is not counted.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_AspectHost;

class I_Aspect : public I_Unknown {
public:
    // The slot the aspect takes in its host.
    virtual unsigned int get_ID() const = 0;
    // The host's aspect interface, or null when the file answers none.
    virtual smart_ptr<I_AspectHost> get_Host() const = 0;
    // A message from the host; the answer is the aspect's own.
    virtual int OnMessage(unsigned int message, void* data) = 0;
};

// Message a host sends its aspects before the file closes or changes under
// them: an aspect holding state of the file drops it now.
inline constexpr unsigned int kAspectMessageFileClosing = 1;

// Interface id 101: a file that keeps aspects in numbered slots.
class I_AspectHost : public I_Unknown {
public:
    static constexpr unsigned int kIID = 101;

    // Puts the aspect in the slot its get_ID names (slots grow as needed).
    virtual void AddAspect(smart_ptr<I_Aspect> aspect) = 0;
    // Number of slots (filled or not).
    virtual unsigned int get_KnownAspectCount() const = 0;
    // The aspect of slot i; null for an empty slot; 0x98501 past the count.
    virtual smart_ptr<I_Aspect> get_Aspect(unsigned int i) const = 0;
    // Sends the message to every aspect; answers the last non-zero answer.
    virtual int SendMessageToAspects(unsigned int message, void* data) = 0;
};

}  // namespace orx
