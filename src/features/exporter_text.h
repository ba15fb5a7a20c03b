// Exporter_Text: the exporter of format 0. Each record becomes one line of
// delimited text, one column per field, texts between double quotes (an
// inner double quote doubled), optionally after a line of column names.
#pragma once

#include <memory>
#include <vector>

#include "features/i_exporter.h"
#include "features/text_encoder.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_FileIterator;
class I_PropertyContainer;
class I_TableEx;
class I_Value;

class Exporter_Text : public I_Exporter {
    ORX_IMPLEMENT_REFCOUNT
public:
    Exporter_Text(smart_ptr<I_TableEx> table, smart_ptr<I_FileIterator> iterator,
                  smart_ptr<I_PropertyContainer const> const& properties);
    ~Exporter_Text() override;

    void* QueryInterface(unsigned int iid) const override;
    void PrepareToExport() override;
    void ExportSingleRecord() override;

private:
    void ProcessProperties(I_PropertyContainer const& properties);
    void WriteColNames();
    void Write();
    void EndLine();

    smart_ptr<I_FileIterator> mIterator;
    smart_ptr<I_TableEx> mTable;
    std::u16string mLine;
    std::unique_ptr<TextEncoder> mEncoder;
    String mFieldDelimiter = String(",");
    String mRecordDelimiter = String("\r\n");
    String mEncoding;
    bool mHasColumnHeader = false;
    std::vector<bool> mQuoted;
};

I_Exporter* CreateTextExporter(smart_ptr<I_TableEx> const& table, smart_ptr<I_FileIterator> const& iterator,
                               smart_ptr<I_PropertyContainer const> const& properties);

}  // namespace orx
