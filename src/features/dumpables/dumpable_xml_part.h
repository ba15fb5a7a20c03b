// Dumpable_XML_Part: an object nested in an XML dump (a table or a link of
// the database, a field, a key-value store, a type, a sequence, one value
// of a record) as the dumpable its parent writes it through. The parent
// makes one for the object and hands it the dumper it writes to
// (I_Dumpable::DumpStructure or DumpData), as the dump's document hands
// the database or the table to theirs: every part of a dump takes part
// through I_Dumper and I_Dumpable. What a part writes is its class's
// writer, named here; a dumper that is no XML dump file gets nothing.
#pragma once

#include "features/dumper_xml.h"
#include "features/loader_xml.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

template <class Object>
class Dumpable_XML_Part : public Dumpable_XML {
public:
    using Writer = void (*)(Dumper_XML_Writer&, Object&);

    // `object` outlives the part; either writer may be none.
    Dumpable_XML_Part(Object& object, Writer structure, Writer data)
        : mObject(object), mStructure(structure), mData(data) {}

    void DumpStructure(smart_ptr<I_Dumper> dumper) override { Write(dumper, mStructure); }
    void DumpData(smart_ptr<I_Dumper> dumper) override { Write(dumper, mData); }

private:
    void Write(smart_ptr<I_Dumper> const& dumper, Writer writer) {
        if (!writer) return;
        if (Dumper_XML* out = TakeXmlDumper(dumper)) writer(*out, mObject);
    }

    Object& mObject;
    Writer mStructure;
    Writer mData;
};

// The object's description, or its data, written by a part made for it
// into `out`, which its caller holds (a dump file is always held).
template <class Object>
void DumpPartStructure(Dumper_XML_Writer& out, Object& object, typename Dumpable_XML_Part<Object>::Writer writer) {
    smart_ptr<I_Dumpable> part(new Dumpable_XML_Part<Object>(object, writer, nullptr));
    part->DumpStructure(smart_ptr<I_Dumper>(&out));
}

template <class Object>
void DumpPartData(Dumper_XML_Writer& out, Object& object, typename Dumpable_XML_Part<Object>::Writer writer) {
    smart_ptr<I_Dumpable> part(new Dumpable_XML_Part<Object>(object, nullptr, writer));
    part->DumpData(smart_ptr<I_Dumper>(&out));
}

}  // namespace orx
