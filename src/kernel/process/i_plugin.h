// The plug-in interfaces the library declares for its hosts. Plug-ins
// implement I_Plugin and its kinds; hosts implement I_PluginHost, the side
// a plug-in is offered. The library itself implements none of them, so
// their operations are the plug-ins' and hosts' own.
#pragma once

#include "zshared/system/i_unknown.h"

namespace orx {

class I_Plugin : public I_Unknown {
public:
    ~I_Plugin() override = default;
};

class I_PluginHost : public I_Unknown {
public:
    ~I_PluginHost() override = default;
};

// A value type brought by a plug-in.
class I_Plugin_Value : public I_Plugin {
public:
    ~I_Plugin_Value() override = default;
};

// An index kind brought by a plug-in.
class I_Plugin_Index : public I_Plugin {
public:
    ~I_Plugin_Index() override = default;
};

// A record importer brought by a plug-in.
class I_Plugin_Importer : public I_Plugin {
public:
    ~I_Plugin_Importer() override = default;
};

// A record exporter brought by a plug-in.
class I_Plugin_Exporter : public I_Plugin {
public:
    ~I_Plugin_Exporter() override = default;
};

// A compressor brought by a plug-in.
class I_Plugin_Compressor : public I_Plugin {
public:
    ~I_Plugin_Compressor() override = default;
};

}  // namespace orx
